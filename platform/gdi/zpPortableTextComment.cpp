/*
 * Writes and reads the byte layout of the portable text comment. EncodePortableText appends each
 * field with Put and PutUnits in little-endian order. DecodePortableText walks the same fields in
 * the same order with a TzpReader, checking before every read that enough bytes remain, so a short
 * or malformed comment yields nothing instead of reading past the span. A decoded comment must end
 * exactly where its last field ends.
 */
#include "platform/gdi/zpPortableTextComment.h"

#include <algorithm>

namespace tolvane {

namespace {

// Reads little-endian fields from the front of a span and advances FPos. Its reads do no bounds
// checks, so each read is preceded by a Has call covering its bytes, which keeps FPos within the
// data.
class TzpReader {
public:
    explicit TzpReader(std::span<const std::uint8_t> data) : FData(data) {}
    bool Has(std::size_t n) const { return FData.size() - FPos >= n; }
    std::uint32_t Number(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint32_t{FData[FPos++]} << (8 * i);
        return value;
    }
    std::u16string Units(std::size_t count) {
        std::u16string units;
        units.reserve(count);
        for (std::size_t i = 0; i < count; ++i) units.push_back(static_cast<char16_t>(Number(2)));
        return units;
    }
    // Returns a view into the span itself, not a copy, so it is valid only while the decoded data
    // lives; the family is copied into a std::string for that reason.
    std::string_view Chars(std::size_t count) {
        const auto* start = reinterpret_cast<const char*>(FData.data() + FPos);
        FPos += count;
        return {start, count};
    }
    bool AtEnd() const { return FPos == FData.size(); }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPos = 0;
};

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutUnits(std::vector<std::uint8_t>& out, std::u16string_view units) {
    for (const char16_t c : units) Put(out, c, 2);
}

}  // namespace

// gfSans, and any value outside the enum, reach the Arial fallback below the switch.
std::string_view GenericFaceName(TzpGenericFamily generic) {
    switch (generic) {
        case TzpGenericFamily::gfSerif: return "Times New Roman";
        case TzpGenericFamily::gfMonospace: return "Courier New";
        case TzpGenericFamily::gfSans: break;
    }
    return "Arial";
}

std::optional<std::vector<std::uint8_t>> EncodePortableText(const TzpPortableText& text) {
    // The family length must fit its 16-bit field. Each Unicode entry is cut to kMaxUnicodePerUnit
    // units, so its count byte never exceeds 32: a ligature drawn as one unit standing for "ffi"
    // writes the byte 3, then six bytes.
    if (text.Unicode.size() != text.Drawn.size() || text.Family.size() > 0xFFFF) return std::nullopt;
    std::vector<std::uint8_t> out(kPortableTextTag.begin(), kPortableTextTag.end());
    out.push_back(static_cast<std::uint8_t>(text.Generic));
    Put(out, static_cast<std::uint32_t>(text.Family.size()), 2);
    out.insert(out.end(), text.Family.begin(), text.Family.end());
    Put(out, static_cast<std::uint32_t>(text.Drawn.size()), 4);
    PutUnits(out, text.Drawn);
    for (const std::u16string& unicode : text.Unicode) {
        const std::u16string_view kept = std::u16string_view(unicode).substr(0, kMaxUnicodePerUnit);
        out.push_back(static_cast<std::uint8_t>(kept.size()));
        PutUnits(out, kept);
    }
    return out;
}

std::optional<TzpPortableText> DecodePortableText(std::span<const std::uint8_t> data) {
    if (data.size() < kPortableTextTag.size() ||
        !std::equal(kPortableTextTag.begin(), kPortableTextTag.end(), data.begin()))
        return std::nullopt;
    TzpReader in(data.subspan(kPortableTextTag.size()));
    TzpPortableText text;
    // Three bytes here: the generic-family byte and the 16-bit family length.
    if (!in.Has(3)) return std::nullopt;
    const std::uint32_t generic = in.Number(1);
    if (generic > static_cast<std::uint32_t>(TzpGenericFamily::gfMonospace)) return std::nullopt;
    text.Generic = static_cast<TzpGenericFamily>(generic);
    const std::uint32_t familySize = in.Number(2);
    if (!in.Has(familySize)) return std::nullopt;
    text.Family = std::string(in.Chars(familySize));
    if (!in.Has(4)) return std::nullopt;
    const std::uint32_t count = in.Number(4);
    // Every drawn unit takes at least three bytes: a count never exceeds the data.
    if (!in.Has(std::size_t{count} * 3)) return std::nullopt;
    text.Drawn = in.Units(count);
    // Because of the check above, a count of 1000 needs 3000 bytes left, so this reserve cannot be
    // driven past what the data could hold. After Units takes 2000 of them, at least 1000 remain
    // for the per-unit count bytes.
    text.Unicode.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.Has(1)) return std::nullopt;
        const std::uint32_t units = in.Number(1);
        // Counts over 32 are rejected even when the bytes are present, since encoding never writes
        // them.
        if (units > kMaxUnicodePerUnit || !in.Has(std::size_t{units} * 2)) return std::nullopt;
        text.Unicode.push_back(in.Units(units));
    }
    // Trailing bytes make the comment malformed.
    if (!in.AtEnd()) return std::nullopt;
    return text;
}

}  // namespace tolvane
