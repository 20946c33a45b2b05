// The ToUnicode map of a font: character codes to the text they stand for.
// A font's encoding (zpPDFEncoding.h) reads its /ToUnicode stream once with
// ReadToUnicodeCMap and asks the map for each code of the strings it
// decodes.
//
// The map keeps the entries as ranges (a hostile <00000000> <FFFFFFFF>
// range costs one entry) and answers a look-up with a binary search. When
// entries overlap, the first one read wins. Destinations are UTF-16 text of
// any length: several characters (ligatures "ffi") and surrogate pairs
// (characters above U+FFFF) are kept whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/fonts/zpCMap.h"

namespace tolvane {

class TzpToUnicodeMap {
public:
    TzpToUnicodeMap() = default;
    explicit TzpToUnicodeMap(TzpCMapData data);

    bool Empty() const { return FIntervals.Empty(); }
    // Appends the text of the code and returns true, or returns false when
    // no entry names the code (an array range shorter than its code range
    // names only the codes it has values for).
    bool AppendTo(std::uint32_t code, std::u16string& out) const;
    // The text of a code, empty when unmapped.
    std::u16string Lookup(std::uint32_t code) const;

    // The code-space ranges the CMap declares (may be empty).
    const std::vector<TzpCodeRange>& Codespaces() const { return FData.Codespaces; }
    // Whether the last entry read has two-byte source codes.
    bool LastEntryTwoByte() const { return FLastEntryTwoByte; }
    // The number of source-code bytes most entries have (1 when there are none).
    std::uint8_t TypicalCodeBytes() const { return FTypicalBytes; }
    bool Truncated() const { return FData.Truncated; }

private:
    TzpCMapData FData;
    TzpCodeIntervals FIntervals;
    bool FLastEntryTwoByte = false;
    std::uint8_t FTypicalBytes = 1;
};

// Parses a decoded ToUnicode stream.
std::shared_ptr<const TzpToUnicodeMap> ReadToUnicodeCMap(std::string_view data);

}  // namespace tolvane
