// The code words of facsimile coding (ITU-T T.4 and T.6): white and black
// run lengths (terminating codes 0-63, make-up codes 64-1728, the extended
// make-up codes 1792-2560 shared by both colours), the end-of-line word and
// the two-dimensional mode codes; and the lookup tables built from them at
// compile time. A table that would give two codes the same bits does not
// compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::fax {

// One code word: its bits (the last `Length` bits of `Bits`) and its value.
struct TCode {
    std::uint16_t Bits;
    std::uint8_t Length;
    std::int16_t Value;
};

// Values that are not run lengths.
inline constexpr std::int16_t kInvalid = -1;  // no code starts with these bits
inline constexpr std::int16_t kEol = -2;      // 000000000001

// The two-dimensional modes, as values of the mode codes.
enum TMode : std::int16_t {
    mdPass = 0,
    mdHorizontal,
    mdV0,
    mdVR1,
    mdVR2,
    mdVR3,
    mdVL1,
    mdVL2,
    mdVL3,
    mdExtension,
};

// clang-format off
inline constexpr TCode kWhiteCodes[] = {
    // Terminating codes.
    {0b00110101, 8, 0},   {0b000111, 6, 1},    {0b0111, 4, 2},      {0b1000, 4, 3},
    {0b1011, 4, 4},       {0b1100, 4, 5},      {0b1110, 4, 6},      {0b1111, 4, 7},
    {0b10011, 5, 8},      {0b10100, 5, 9},     {0b00111, 5, 10},    {0b01000, 5, 11},
    {0b001000, 6, 12},    {0b000011, 6, 13},   {0b110100, 6, 14},   {0b110101, 6, 15},
    {0b101010, 6, 16},    {0b101011, 6, 17},   {0b0100111, 7, 18},  {0b0001100, 7, 19},
    {0b0001000, 7, 20},   {0b0010111, 7, 21},  {0b0000011, 7, 22},  {0b0000100, 7, 23},
    {0b0101000, 7, 24},   {0b0101011, 7, 25},  {0b0010011, 7, 26},  {0b0100100, 7, 27},
    {0b0011000, 7, 28},   {0b00000010, 8, 29}, {0b00000011, 8, 30}, {0b00011010, 8, 31},
    {0b00011011, 8, 32},  {0b00010010, 8, 33}, {0b00010011, 8, 34}, {0b00010100, 8, 35},
    {0b00010101, 8, 36},  {0b00010110, 8, 37}, {0b00010111, 8, 38}, {0b00101000, 8, 39},
    {0b00101001, 8, 40},  {0b00101010, 8, 41}, {0b00101011, 8, 42}, {0b00101100, 8, 43},
    {0b00101101, 8, 44},  {0b00000100, 8, 45}, {0b00000101, 8, 46}, {0b00001010, 8, 47},
    {0b00001011, 8, 48},  {0b01010010, 8, 49}, {0b01010011, 8, 50}, {0b01010100, 8, 51},
    {0b01010101, 8, 52},  {0b00100100, 8, 53}, {0b00100101, 8, 54}, {0b01011000, 8, 55},
    {0b01011001, 8, 56},  {0b01011010, 8, 57}, {0b01011011, 8, 58}, {0b01001010, 8, 59},
    {0b01001011, 8, 60},  {0b00110010, 8, 61}, {0b00110011, 8, 62}, {0b00110100, 8, 63},
    // Make-up codes.
    {0b11011, 5, 64},       {0b10010, 5, 128},      {0b010111, 6, 192},     {0b0110111, 7, 256},
    {0b00110110, 8, 320},   {0b00110111, 8, 384},   {0b01100100, 8, 448},   {0b01100101, 8, 512},
    {0b01101000, 8, 576},   {0b01100111, 8, 640},   {0b011001100, 9, 704},  {0b011001101, 9, 768},
    {0b011010010, 9, 832},  {0b011010011, 9, 896},  {0b011010100, 9, 960},  {0b011010101, 9, 1024},
    {0b011010110, 9, 1088}, {0b011010111, 9, 1152}, {0b011011000, 9, 1216}, {0b011011001, 9, 1280},
    {0b011011010, 9, 1344}, {0b011011011, 9, 1408}, {0b010011000, 9, 1472}, {0b010011001, 9, 1536},
    {0b010011010, 9, 1600}, {0b011000, 6, 1664},    {0b010011011, 9, 1728},
};

inline constexpr TCode kBlackCodes[] = {
    // Terminating codes.
    {0b0000110111, 10, 0},   {0b010, 3, 1},           {0b11, 2, 2},            {0b10, 2, 3},
    {0b011, 3, 4},           {0b0011, 4, 5},          {0b0010, 4, 6},          {0b00011, 5, 7},
    {0b000101, 6, 8},        {0b000100, 6, 9},        {0b0000100, 7, 10},      {0b0000101, 7, 11},
    {0b0000111, 7, 12},      {0b00000100, 8, 13},     {0b00000111, 8, 14},     {0b000011000, 9, 15},
    {0b0000010111, 10, 16},  {0b0000011000, 10, 17},  {0b0000001000, 10, 18},  {0b00001100111, 11, 19},
    {0b00001101000, 11, 20}, {0b00001101100, 11, 21}, {0b00000110111, 11, 22}, {0b00000101000, 11, 23},
    {0b00000010111, 11, 24}, {0b00000011000, 11, 25}, {0b000011001010, 12, 26}, {0b000011001011, 12, 27},
    {0b000011001100, 12, 28}, {0b000011001101, 12, 29}, {0b000001101000, 12, 30}, {0b000001101001, 12, 31},
    {0b000001101010, 12, 32}, {0b000001101011, 12, 33}, {0b000011010010, 12, 34}, {0b000011010011, 12, 35},
    {0b000011010100, 12, 36}, {0b000011010101, 12, 37}, {0b000011010110, 12, 38}, {0b000011010111, 12, 39},
    {0b000001101100, 12, 40}, {0b000001101101, 12, 41}, {0b000011011010, 12, 42}, {0b000011011011, 12, 43},
    {0b000001010100, 12, 44}, {0b000001010101, 12, 45}, {0b000001010110, 12, 46}, {0b000001010111, 12, 47},
    {0b000001100100, 12, 48}, {0b000001100101, 12, 49}, {0b000001010010, 12, 50}, {0b000001010011, 12, 51},
    {0b000000100100, 12, 52}, {0b000000110111, 12, 53}, {0b000000111000, 12, 54}, {0b000000100111, 12, 55},
    {0b000000101000, 12, 56}, {0b000001011000, 12, 57}, {0b000001011001, 12, 58}, {0b000000101011, 12, 59},
    {0b000000101100, 12, 60}, {0b000001011010, 12, 61}, {0b000001100110, 12, 62}, {0b000001100111, 12, 63},
    // Make-up codes.
    {0b0000001111, 10, 64},     {0b000011001000, 12, 128},  {0b000011001001, 12, 192},  {0b000001011011, 12, 256},
    {0b000000110011, 12, 320},  {0b000000110100, 12, 384},  {0b000000110101, 12, 448},  {0b0000001101100, 13, 512},
    {0b0000001101101, 13, 576}, {0b0000001001010, 13, 640}, {0b0000001001011, 13, 704}, {0b0000001001100, 13, 768},
    {0b0000001001101, 13, 832}, {0b0000001110010, 13, 896}, {0b0000001110011, 13, 960}, {0b0000001110100, 13, 1024},
    {0b0000001110101, 13, 1088}, {0b0000001110110, 13, 1152}, {0b0000001110111, 13, 1216}, {0b0000001010010, 13, 1280},
    {0b0000001010011, 13, 1344}, {0b0000001010100, 13, 1408}, {0b0000001010101, 13, 1472}, {0b0000001011010, 13, 1536},
    {0b0000001011011, 13, 1600}, {0b0000001100100, 13, 1664}, {0b0000001100101, 13, 1728},
};

// Extended make-up codes, the same for both colours, and the end of line.
inline constexpr TCode kSharedCodes[] = {
    {0b00000001000, 11, 1792},  {0b00000001100, 11, 1856},  {0b00000001101, 11, 1920},
    {0b000000010010, 12, 1984}, {0b000000010011, 12, 2048}, {0b000000010100, 12, 2112},
    {0b000000010101, 12, 2176}, {0b000000010110, 12, 2240}, {0b000000010111, 12, 2304},
    {0b000000011100, 12, 2368}, {0b000000011101, 12, 2432}, {0b000000011110, 12, 2496},
    {0b000000011111, 12, 2560}, {0b000000000001, 12, kEol},
};

// Mode codes; the extension code is followed by three bits that name the
// extension (uncompressed mode and others), which this decoder does not read.
inline constexpr TCode kModeCodes[] = {
    {0b0001, 4, mdPass},    {0b001, 3, mdHorizontal}, {0b1, 1, mdV0},
    {0b011, 3, mdVR1},      {0b000011, 6, mdVR2},     {0b0000011, 7, mdVR3},
    {0b010, 3, mdVL1},      {0b000010, 6, mdVL2},     {0b0000010, 7, mdVL3},
    {0b0000001, 7, mdExtension},
};
// clang-format on

// A table entry: the value of the code that begins with the index bits, and
// the code's full length (0 with kInvalid).
struct TEntry {
    std::int16_t Value = kInvalid;
    std::uint8_t Length = 0;
};

template <std::size_t N>
using TTable = std::array<TEntry, N>;

// A table indexed by the `IndexBits` bits that follow a fixed prefix of
// `PrefixLength` bits. It holds every code of `codes` that starts with that
// prefix and is no longer than prefix plus index.
template <int IndexBits>
constexpr void AddCodes(TTable<std::size_t{1} << IndexBits>& table, const TCode* codes, std::size_t count,
                        int prefixLength, unsigned prefix) {
    for (std::size_t i = 0; i < count; ++i) {
        const TCode& code = codes[i];
        const int rest = code.Length - prefixLength;
        if (rest <= 0 || rest > IndexBits) continue;
        if ((static_cast<unsigned>(code.Bits) >> rest) != prefix) continue;
        const unsigned first = (code.Bits & ((1u << rest) - 1)) << (IndexBits - rest);
        const unsigned span = 1u << (IndexBits - rest);
        for (unsigned j = first; j < first + span; ++j) {
            // Two codes on the same bits: not a prefix code, a typing error.
            if (table[j].Length != 0) throw "overlapping fax codes";
            table[j] = TEntry{code.Value, code.Length};
        }
    }
}

template <int IndexBits, std::size_t A, std::size_t B = 0>
constexpr TTable<std::size_t{1} << IndexBits> BuildTable(const TCode (&codes)[A], int prefixLength,
                                                         unsigned prefix, const TCode* more = nullptr) {
    TTable<std::size_t{1} << IndexBits> table{};
    AddCodes<IndexBits>(table, codes, A, prefixLength, prefix);
    if (more != nullptr) AddCodes<IndexBits>(table, more, B, prefixLength, prefix);
    return table;
}

// White codes are at most 9 bits long, except those that start with seven
// zeros (extended make-up, end of line), which are at most 12.
inline constexpr auto kWhiteShort = BuildTable<9, std::size(kWhiteCodes)>(kWhiteCodes, 0, 0);
inline constexpr auto kWhiteLong =
    BuildTable<5, std::size(kWhiteCodes), std::size(kSharedCodes)>(kWhiteCodes, 7, 0, kSharedCodes);
// Black codes that do not start with four zeros are at most 6 bits long; the
// others are at most 13.
inline constexpr auto kBlackShort = BuildTable<6, std::size(kBlackCodes)>(kBlackCodes, 0, 0);
inline constexpr auto kBlackLong =
    BuildTable<9, std::size(kBlackCodes), std::size(kSharedCodes)>(kBlackCodes, 4, 0, kSharedCodes);
// Mode codes are at most 7 bits long.
inline constexpr auto kModes = BuildTable<7, std::size(kModeCodes)>(kModeCodes, 0, 0);

}  // namespace tolvane::fax
