// The character collections of composite fonts (Adobe-Identity, -Japan1,
// -Korea1, -CNS1, -GB1): Unicode to CID and back. A composite font's
// encoding (zpPDFEncoding.h) uses them for the CIDs of fonts encoded by a
// predefined Unicode CMap (UniJIS-UCS2-H and the like) and for the text of
// fonts without a ToUnicode map.
//
// The tables are the built-in resources of the same names (ADOBEJAPAN1 ...),
// read on first use and immutable afterwards. Identity is answered without
// a table: every code is its own CID.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvane {

enum class TzpCharCollection : std::uint8_t { None, Identity, Japan1, Korea1, CNS1, GB1 };

// The collection of a registry and ordering joined ("AdobeJapan1"), or None.
TzpCharCollection CollectionOfName(std::string_view registryOrdering);
// The collection of a predefined CMap name ("UniJIS-UCS2-H", "UniGB-UTF16-V",
// ...) whose codes are Unicode (UCS-2 or UTF-16), or None.
TzpCharCollection UnicodeCMapCollection(std::string_view cmapName);

class TzpCollectionTable {
public:
    // The table of a collection; null for None or when the resource is missing.
    static const TzpCollectionTable* Of(TzpCharCollection collection);

    // Builds from the resource text ("<hhhh> <hhhh> cid" lines).
    explicit TzpCollectionTable(std::string_view text, bool identity = false);

    // The CID of a Unicode character (BMP); 0 (.notdef) when the table has none.
    std::uint32_t CidOf(char16_t unicode) const;
    // The Unicode character of a CID: the lowest code the table gives it; 0 when none.
    char16_t UnicodeOf(std::uint32_t cid) const;

private:
    struct TzpRange {
        std::uint32_t Lo;
        std::uint32_t Hi;
        std::uint32_t Cid;
    };
    std::vector<TzpRange> FRanges;        // sorted by Lo
    std::vector<char16_t> FCidToUnicode;  // by CID
    bool FIdentity = false;
};

}  // namespace tolvane
