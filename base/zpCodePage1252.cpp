#include "base/zpCodePage1252.h"

namespace tolvane {

namespace {

// 0x80..0x9F; 0 where the code page has no character (the byte maps to itself).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

char16_t Cp1252ToUnicode(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
    return byte;
}

std::optional<std::uint8_t> UnicodeToCp1252(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<std::uint8_t>(ch);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch && ch != 0) return static_cast<std::uint8_t>(0x80 + i);
        if (kHigh[i] == 0 && ch == 0x80 + i) return static_cast<std::uint8_t>(ch);
    }
    return std::nullopt;
}

}  // namespace tolvane
