// The ASCIIHex and ASCII85 decoders.
#include <array>
#include <string>

#include "pdf/zpFilters.h"
#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

constexpr std::string_view kWrongEndMarker = "EndOfData marker is wrong";
constexpr std::string_view kIllegalCharacter = "Illeagal character within stream";

// Byte classes of the hexadecimal decoder: a digit's value, or one of these.
constexpr std::uint8_t kHexSkip = 16;
constexpr std::uint8_t kHexEnd = 17;
constexpr std::uint8_t kHexIllegal = 18;

constexpr std::array<std::uint8_t, 256> MakeHexClasses() {
    std::array<std::uint8_t, 256> classes{};
    classes.fill(kHexIllegal);
    for (int c = '0'; c <= '9'; ++c) classes[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) classes[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) classes[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    classes[' '] = classes['\n'] = classes['\r'] = classes['\t'] = kHexSkip;
    classes['>'] = kHexEnd;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kHexClasses = MakeHexClasses();

bool IsAscii85Space(std::uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Writes the count most significant bytes of value, highest first.
void PutWord(std::uint8_t* at, std::uint32_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

Bytes filters_detail::DecodeHexDigits(std::span<const std::uint8_t> body, std::size_t cap) {
    // body.size() / 2 + 1 bytes is the most the digits can give.
    Bytes out(std::min(body.size() / 2 + 1, cap));
    std::size_t produced = 0;
    const auto put = [&](std::uint8_t byte) {
        if (produced == out.size()) ThrowDecodedSizeLimit(cap);
        out[produced++] = byte;
    };
    int high = -1;  // the pending first digit of a pair
    for (const std::uint8_t c : body) {
        const std::uint8_t value = kHexClasses[c];
        if (value < 16) {
            if (high < 0) {
                high = value;
            } else {
                put(static_cast<std::uint8_t>(high << 4 | value));
                high = -1;
            }
        } else if (value == kHexEnd) {
            break;
        } else if (value == kHexIllegal) {
            throw Exception(std::string(kIllegalCharacter));
        }
    }
    if (high >= 0) put(static_cast<std::uint8_t>(high << 4));
    out.resize(produced);
    return out;
}

Bytes TzpAsciiHexFilter::DecodeBytes(std::span<const std::uint8_t> data) {
    if (data.empty() || data.back() != '>') throw Exception(std::string(kWrongEndMarker));
    return filters_detail::DecodeHexDigits(data.first(data.size() - 1), MaxDecodedSize());
}

Bytes TzpAscii85Filter::DecodeBytes(std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[data.size() - 2] != '~' || data.back() != '>') {
        throw Exception(std::string(kWrongEndMarker));
    }
    const std::span<const std::uint8_t> body = data.first(data.size() - 2);
    const std::size_t cap = MaxDecodedSize();
    // Groups of five digits give four bytes; only "z" gives more, so the
    // output grows beyond that first guess on demand.
    Bytes out(std::min(body.size() / 5 * 4 + 4, cap));
    std::size_t produced = 0;
    const auto room = [&](std::size_t count) -> std::uint8_t* {
        if (count > out.size() - produced) {
            filters_detail::CheckDecodedSize(produced, count, cap);
            out.resize(std::max(produced + count, std::min(out.size() * 2, cap)));
        }
        std::uint8_t* at = out.data() + produced;
        produced += count;
        return at;
    };

    // Five digits can exceed 32 bits; like the 32-bit arithmetic of the
    // format, such a group keeps its low 32 bits.
    std::uint64_t value = 0;
    int digits = 0;
    for (const std::uint8_t c : body) {
        if (c >= '!' && c <= 'u') {
            value = value * 85 + (c - '!');
            if (++digits == 5) {
                PutWord(room(4), static_cast<std::uint32_t>(value), 4);
                value = 0;
                digits = 0;
            }
        } else if (c == 'z') {
            if (digits != 0) throw Exception("\"z\" found at inappropriate position");
            PutWord(room(4), 0, 4);
        } else if (!IsAscii85Space(c)) {
            throw Exception(std::string(kIllegalCharacter));
        }
    }

    if (digits == 1) throw Exception("Single Final Character");
    if (digits > 1) {
        // A final group of n digits stands for n - 1 bytes. The missing digits
        // count as 0, which can only make the value smaller than the encoded
        // bytes: when any dropped byte is not zero the kept bytes are rounded
        // up by one unit of the last kept byte, carrying into the others.
        for (int i = digits; i < 5; ++i) value *= 85;
        const int kept = digits - 1;
        const std::uint64_t unit = std::uint64_t{1} << (8 * (4 - kept));
        if (value % unit != 0) value += unit - value % unit;
        PutWord(room(static_cast<std::size_t>(kept)), static_cast<std::uint32_t>(value), static_cast<std::size_t>(kept));
    }
    out.resize(produced);
    return out;
}

}  // namespace tolvane
