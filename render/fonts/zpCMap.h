// The reader of CMap programs: the ToUnicode streams of fonts and the
// embedded /Encoding CMaps of composite (Type0) fonts. ParseCMap turns the
// text into its code-space ranges and its mapping entries, in the order
// read; zpToUnicode.h builds the Unicode map from the bf entries, and a
// composite font's encoding reads codes and CIDs with ReadCode and the cid
// entries.
//
// The reader is tolerant: a token that does not fit the entry being read
// is skipped, unknown operators are ignored, an unterminated block ends
// with the data. Hostile input is bounded: at most kMaxCMapEntries entries
// and kMaxCMapArrayValues destinations of array ranges are kept (the rest
// is dropped and Truncated set), destinations are cut at
// kMaxCMapDestinationUnits UTF-16 units, and ranges are stored as ranges,
// never expanded code by code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

inline constexpr std::size_t kMaxCMapEntries = std::size_t{1} << 18;
inline constexpr std::size_t kMaxCMapArrayValues = std::size_t{1} << 18;
inline constexpr std::size_t kMaxCMapDestinationUnits = 64;

// Codes lo to hi of one length (1 to 4 bytes), big-endian.
struct TzpCodeRange {
    std::uint32_t Lo = 0;
    std::uint32_t Hi = 0;
    std::uint8_t Bytes = 1;
};

// bfchar (Lo == Hi) or bfrange: codes to UTF-16 text. A range maps Lo to
// Dest and each further code to Dest with its last unit increased by the
// distance from Lo (16-bit arithmetic); the array form maps Lo + i to Array[i].
struct TzpCMapBfEntry {
    TzpCodeRange Codes;
    std::u16string Dest;
    std::vector<std::u16string> Array;
    bool IsArray = false;
};

// cidchar (Lo == Hi) or cidrange: codes Lo + i to CID Cid + i.
struct TzpCMapCidEntry {
    TzpCodeRange Codes;
    std::uint32_t Cid = 0;
};

struct TzpCMapData {
    std::vector<TzpCodeRange> Codespaces;
    std::vector<TzpCMapBfEntry> BfEntries;
    std::vector<TzpCMapCidEntry> CidEntries;
    std::string UseCMap;      // the name given to usecmap, without its slash
    int WMode = 0;
    bool Truncated = false;   // a limit dropped entries
};

TzpCMapData ParseCMap(std::string_view data);

// A code read from bytes at pos by the code-space ranges: the longest
// prefix (1 to 4 bytes) whose every byte lies inside the byte bounds of a
// range of that length. Without a match, the length of the shortest range
// whose first byte matches, else fallbackBytes; bytes missing at the end
// count as 0 (a two-byte code "AB" cut after one byte reads AB00).
struct TzpReadCode {
    std::uint32_t Code = 0;
    std::uint8_t Bytes = 1;
};
TzpReadCode ReadCode(const std::vector<TzpCodeRange>& codespaces, std::string_view bytes, std::size_t pos,
                     std::uint8_t fallbackBytes);

// Disjoint pieces of the code line, each owned by one entry of a list of
// ranges added in read order, where an earlier range keeps the codes it
// covers (a look-up takes the first entry that names a code). Building is
// O(n log n) whatever the overlaps; look-ups are a binary search.
class TzpCodeIntervals {
public:
    struct TzpPiece {
        std::uint32_t Lo = 0;
        std::uint32_t Hi = 0;
        std::uint32_t Entry = 0;  // index into the ranges given to Build
    };

    static TzpCodeIntervals Build(const std::vector<TzpCodeRange>& ranges);

    // The piece holding the code, or null.
    const TzpPiece* Find(std::uint32_t code) const;
    bool Empty() const { return FPieces.empty(); }
    const std::vector<TzpPiece>& Pieces() const { return FPieces; }

private:
    std::vector<TzpPiece> FPieces;  // sorted by Lo
};

}  // namespace tolvane
