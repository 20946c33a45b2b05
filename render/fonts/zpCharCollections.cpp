/*
 * Maps Unicode characters to the CIDs of the Adobe character collections and back. Each
 * collection's table is parsed once, on first request, from a built-in text resource made of range
 * lines. The parsed ranges, sorted by starting code, answer CidOf by binary search, and a
 * CID-indexed array built from them answers UnicodeOf. The name helpers turn a registry-ordering
 * string or a Unicode CMap name into the collection that Of then loads. Identity holds no data and
 * passes values through.
 */
#include "render/fonts/zpCharCollections.h"

#include <algorithm>
#include <string>

#include "base/zpPDFUtils.h"
#include "resources/zpResources.h"

namespace tolvane {

namespace {

// The highest CID a table may give (CIDs are 16-bit).
constexpr std::uint32_t kMaxCid = 0xFFFF;

// A missing resource gives empty text, which builds a table with no ranges, so every lookup in
// that collection gives 0.
std::string LoadText(std::string_view name) {
    try {
        return LoadResource(name);
    } catch (const EResourceNotFound&) {
        return {};
    }
}

// Reads one "<hex>" code of one to four hex digits at pos and moves pos just past the ">". On
// false the caller skips the whole line. Example: "<4e00>" gives 0x4E00.
bool ParseCode(std::string_view text, std::size_t& pos, std::uint32_t& value) {
    if (pos >= text.size() || text[pos] != '<') return false;
    const std::size_t end = text.find('>', pos);
    if (end == std::string_view::npos || end - pos - 1 > 4 || end == pos + 1) return false;
    value = 0;
    for (std::size_t i = pos + 1; i < end; ++i) {
        const int d = HexDigitValue(static_cast<unsigned char>(text[i]));
        if (d < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    pos = end + 1;
    return true;
}

// Radicals, compatibility ideographs and compatibility forms: characters
// that stand for a glyph another code names too.
bool IsCompatibilityCode(std::uint32_t code) {
    return (code >= 0x2E80 && code <= 0x2FDF) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F);
}

}  // namespace

TzpCharCollection CollectionOfName(std::string_view name) {
    if (name == "AdobeIdentity") return TzpCharCollection::Identity;
    if (name == "AdobeJapan1") return TzpCharCollection::Japan1;
    if (name == "AdobeKorea1") return TzpCharCollection::Korea1;
    if (name == "AdobeCNS1") return TzpCharCollection::CNS1;
    if (name == "AdobeGB1") return TzpCharCollection::GB1;
    return TzpCharCollection::None;
}

// Both a Uni prefix and a UCS2 or UTF16 part are required; any other name gives None before the
// script prefix is looked at.
TzpCharCollection UnicodeCMapCollection(std::string_view cmap) {
    if (!cmap.starts_with("Uni")) return TzpCharCollection::None;
    if (cmap.find("-UCS2-") == std::string_view::npos && cmap.find("-UTF16-") == std::string_view::npos)
        return TzpCharCollection::None;
    if (cmap.starts_with("UniJIS")) return TzpCharCollection::Japan1;
    if (cmap.starts_with("UniKS")) return TzpCharCollection::Korea1;
    if (cmap.starts_with("UniCNS")) return TzpCharCollection::CNS1;
    if (cmap.starts_with("UniGB")) return TzpCharCollection::GB1;
    return TzpCharCollection::None;
}

// Function-local statics build each table once, on first request, and later calls return the same
// pointer. Callers never own it. None gives null.
const TzpCollectionTable* TzpCollectionTable::Of(TzpCharCollection collection) {
    static const TzpCollectionTable identity("", true);
    switch (collection) {
        case TzpCharCollection::Identity: return &identity;
        case TzpCharCollection::Japan1: {
            static const TzpCollectionTable table(LoadText("ADOBEJAPAN1"));
            return &table;
        }
        case TzpCharCollection::Korea1: {
            static const TzpCollectionTable table(LoadText("ADOBEKOREA1"));
            return &table;
        }
        case TzpCharCollection::CNS1: {
            static const TzpCollectionTable table(LoadText("ADOBECNS1"));
            return &table;
        }
        case TzpCharCollection::GB1: {
            static const TzpCollectionTable table(LoadText("ADOBEGB1"));
            return &table;
        }
        case TzpCharCollection::None: break;
    }
    return nullptr;
}

// A line is "<lo> <hi> cid" or "<code> cid". Example: "<0020> <007e> 1" maps codes 0x20..0x7E to
// CIDs 1..95. Lines that fail to parse, run backwards or would pass kMaxCid are skipped, and CRLF
// endings are accepted.
TzpCollectionTable::TzpCollectionTable(std::string_view text, bool identity) : FIdentity(identity) {
    std::uint32_t maxCid = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t pos = 0;
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        if (!ParseCode(line, pos, lo)) continue;
        if (pos < line.size() && line[pos] == ' ' && pos + 1 < line.size() && line[pos + 1] == '<') {
            ++pos;
            if (!ParseCode(line, pos, hi)) continue;
        } else {
            hi = lo;
        }
        // pos + 1 skips the single separator after the last code; a tail that TryStrToInt64 cannot
        // read drops the line.
        const auto cid = TryStrToInt64(line.substr(std::min(pos + 1, line.size())));
        if (!cid || *cid < 0 || hi < lo || *cid + (hi - lo) > kMaxCid) continue;
        FRanges.push_back({lo, hi, static_cast<std::uint32_t>(*cid)});
        maxCid = std::max(maxCid, static_cast<std::uint32_t>(*cid) + (hi - lo));
    }
    // CidOf's binary search relies on this order by Lo.
    std::sort(FRanges.begin(), FRanges.end(), [](const TzpRange& a, const TzpRange& b) { return a.Lo < b.Lo; });
    if (FRanges.empty()) return;
    FCidToUnicode.assign(maxCid + 1, 0);
    // Several codes may reach one CID (U+2F00 KANGXI RADICAL ONE and U+4E00
    // both give the glyph of "one"): the lowest code outside the
    // compatibility blocks, else the lowest code. Ranges ascend by code.
    for (const bool compatibility : {false, true}) {
        for (const TzpRange& range : FRanges) {
            for (std::uint32_t code = range.Lo; code <= range.Hi; ++code) {
                if (IsCompatibilityCode(code) != compatibility) continue;
                char16_t& slot = FCidToUnicode[range.Cid + (code - range.Lo)];
                // Only an empty slot is written, so non-compatibility codes from the first pass
                // keep priority, and within a pass the lowest code wins.
                if (slot == 0) slot = static_cast<char16_t>(code);
            }
        }
    }
}

std::uint32_t TzpCollectionTable::CidOf(char16_t unicode) const {
    if (FIdentity) return unicode;
    // upper_bound finds the first range starting above the code, and only the range before it is
    // checked. Example: with one range 0x20..0x7E at CID 1, 'A' (0x41) gives 1 + 0x21 = 34.
    auto it = std::upper_bound(FRanges.begin(), FRanges.end(), std::uint32_t{unicode},
                               [](std::uint32_t c, const TzpRange& r) { return c < r.Lo; });
    if (it == FRanges.begin()) return 0;
    --it;
    return unicode <= it->Hi ? it->Cid + (unicode - it->Lo) : 0;
}

char16_t TzpCollectionTable::UnicodeOf(std::uint32_t cid) const {
    // For Identity, CIDs above 0xFFFF give 0 because the result is 16-bit.
    if (FIdentity) return cid <= 0xFFFF ? static_cast<char16_t>(cid) : 0;
    return cid < FCidToUnicode.size() ? FCidToUnicode[cid] : 0;
}

}  // namespace tolvane
