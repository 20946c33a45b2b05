#include "base/zpPDFUtils.h"

#include <atomic>
#include <charconv>

#include "base/zpCodePage1252.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

std::string FormatMessage(std::string_view format, std::string_view argument) {
    std::string out(format);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '%' && (out[i + 1] == 's' || out[i + 1] == 'd')) {
            out.replace(i, 2, argument);
            break;
        }
    }
    return out;
}

std::string FormatMessage(std::string_view format, long long argument) {
    return FormatMessage(format, std::to_string(argument));
}

std::optional<double> TryStrToFloatDot(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

double StrToFloatDot(std::string_view text) {
    if (auto value = TryStrToFloatDot(text)) return *value;
    throw EConvertError(FormatMessage(msg::NotValidFloat, text));
}

namespace {
template <typename Int>
std::optional<Int> ParseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    Int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}
}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) { return ParseDecimal<std::int32_t>(text); }
std::optional<std::int64_t> TryStrToInt64(std::string_view text) { return ParseDecimal<std::int64_t>(text); }

std::int32_t StrToInt(std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw EConvertError(FormatMessage(msg::NotValidInteger, text));
}

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string HexToBytes(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() / 2 + 1);
    int high = -1;
    for (const unsigned char c : digits) {
        const int v = HexDigitValue(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    return out;
}

std::u16string AnsiToWide(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const unsigned char c : bytes) out.push_back(Cp1252ToUnicode(c));
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A complete surrogate pair is one character outside the code page.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ++i;
        out.push_back(static_cast<char>(UnicodeToCp1252(c).value_or('?')));
    }
    return out;
}

std::u16string TextStringToWide(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::u16string out;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                static_cast<unsigned char>(bytes[i + 1])));
        return out;
    }
    return AnsiToWide(bytes);
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string HexTextToWide(std::string_view digits) {
    if (digits.size() >= 4 && SameTextAscii(digits.substr(0, 4), "FEFF")) {
        std::u16string out;
        const std::string_view body = digits.substr(4, 999);
        std::size_t i = 0;
        while (i < body.size()) {
            if (body[i] == '.') {
                out.push_back(u'.');
                ++i;
                continue;
            }
            if (i + 4 > body.size()) break;
            const std::string_view group = body.substr(i, 4);
            i += 4;
            if (SameTextAscii(group, "FEFF")) continue;
            unsigned unit = 0;
            bool valid = true;
            for (const unsigned char c : group) {
                const int v = HexDigitValue(c);
                if (v < 0) valid = false;
                unit = unit * 16 + static_cast<unsigned>(v < 0 ? 0 : v);
            }
            if (!valid) continue;
            if (unit == 0) break;
            out.push_back(static_cast<char16_t>(unit));
        }
        return out;
    }
    return AnsiToWide(HexToBytes(digits));
}

std::int32_t NextDocumentId() {
    // The counter starts at 100 when the program starts; the first document gets 101.
    static std::atomic<std::int32_t> counter{100};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace tolvane
