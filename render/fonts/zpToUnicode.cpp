/*
 * Builds a ToUnicode look-up from parsed CMap data. The constructor indexes each bf entry's code
 * range in TzpCodeIntervals and counts code lengths, and AppendTo finds the entry holding a code
 * and appends its text.
 */
#include "render/fonts/zpToUnicode.h"

#include <array>

namespace tolvane {

TzpToUnicodeMap::TzpToUnicodeMap(TzpCMapData data) : FData(std::move(data)) {
    std::vector<TzpCodeRange> ranges;
    ranges.reserve(FData.BfEntries.size());
    std::array<std::size_t, 5> byLength{};
    for (const TzpCMapBfEntry& entry : FData.BfEntries) {
        ranges.push_back(entry.Codes);
        // Codes.Bytes indexes a five-slot array, so it must be 0 to 4. The loop below keeps the
        // most frequent length from 1 to 4, and the shorter length wins a tie.
        ++byLength[entry.Codes.Bytes];
    }
    FIntervals = TzpCodeIntervals::Build(ranges);
    if (!FData.BfEntries.empty()) FLastEntryTwoByte = FData.BfEntries.back().Codes.Bytes == 2;
    std::size_t best = 0;
    for (std::uint8_t n = 1; n <= 4; ++n) {
        if (byLength[n] > best) {
            best = byLength[n];
            FTypicalBytes = n;
        }
    }
}

bool TzpToUnicodeMap::AppendTo(std::uint32_t code, std::u16string& out) const {
    const TzpCodeIntervals::TzpPiece* piece = FIntervals.Find(code);
    if (!piece) return false;
    const TzpCMapBfEntry& entry = FData.BfEntries[piece->Entry];
    const std::uint32_t offset = code - entry.Codes.Lo;
    if (entry.IsArray) {
        if (offset >= entry.Array.size()) return false;
        out += entry.Array[offset];
        return true;
    }
    if (entry.Dest.empty()) return true;  // mapped to nothing
    out += entry.Dest;
    // A range destination counts up in its last UTF-16 unit: with <20> <22> <0041>, code 0x22 has
    // offset 2 and gives 'C'.
    if (offset != 0) out.back() = static_cast<char16_t>(out.back() + offset);
    return true;
}

std::u16string TzpToUnicodeMap::Lookup(std::uint32_t code) const {
    std::u16string out;
    AppendTo(code, out);
    return out;
}

std::shared_ptr<const TzpToUnicodeMap> ReadToUnicodeCMap(std::string_view data) {
    return std::make_shared<const TzpToUnicodeMap>(ParseCMap(data));
}

}  // namespace tolvane
