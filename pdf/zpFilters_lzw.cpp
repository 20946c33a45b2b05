// The LZW decoder: codes of 9 to 12 bits, most significant bit first, with
// the early width change.
//
// The table starts with the 256 single bytes and the clear code 256; every
// code read afterwards appends one entry, so right after a start or a clear
// the first appended entry takes slot 257 (the end code, never looked up) and
// real entries begin at 258. The width grows when the table holds 511, 1023
// and 2047 entries. A full table (4096 entries) takes no more entries and
// codes stay 12 bits wide until the encoder sends a clear code: encoders send
// it as a 12-bit code when the table holds 4093 to 4095 entries.
#include <string>

#include "pdf/zpFilters.h"
#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {
constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kStartSize = 257;
constexpr unsigned kFullSize = 4096;
constexpr int kStartWidth = 9;
}  // namespace

Bytes TzpLZWFilter::DecodeBytes(std::span<const std::uint8_t> data) {
    const std::size_t cap = MaxDecodedSize();
    if (FTable.empty()) {
        FTable.resize(kFullSize);
        for (unsigned i = 0; i < 256; ++i) {
            const auto byte = static_cast<std::uint8_t>(i);
            FTable[i] = {kNoPrefix, 1, byte, byte};
        }
        FTable[kClearCode] = {kNoPrefix, 0, 0, 0};
    }

    unsigned size = kStartSize;
    int width = kStartWidth;
    int previous = -1;  // the previous code, or -1 right after a start or clear

    Bytes out(filters_detail::InitialOutputSize(data.size(), 3, cap));
    std::size_t produced = 0;
    // Makes room for count more bytes at produced.
    const auto reserve = [&](std::size_t count) {
        if (count <= out.size() - produced) return;
        filters_detail::CheckDecodedSize(produced, count, cap);
        out.resize(std::max(produced + count, std::min(out.size() * 2, cap)));
    };
    // Writes the bytes of an entry so that they end just before end.
    const auto writeEntry = [&](unsigned code, std::uint8_t* end) {
        while (code != kNoPrefix) {
            *--end = FTable[code].Last;
            code = FTable[code].Prefix;
        }
    };

    std::uint64_t bitBuffer = 0;
    int bitCount = 0;
    std::size_t next = 0;
    for (;;) {
        while (bitCount <= 56 && next < data.size()) {
            bitBuffer = bitBuffer << 8 | data[next++];
            bitCount += 8;
        }
        // Fewer bits than a code can only be the padding of the last byte.
        if (bitCount < width) break;
        const unsigned code = static_cast<unsigned>(bitBuffer >> (bitCount - width)) & ((1u << width) - 1);
        bitCount -= width;

        if (code == kClearCode) {
            size = kStartSize;
            width = kStartWidth;
            previous = -1;
            continue;
        }
        if (code == kEndCode) break;

        std::uint8_t first;
        if (code < size) {
            const TzpEntry& entry = FTable[code];
            reserve(entry.Length);
            writeEntry(code, out.data() + produced + entry.Length);
            produced += entry.Length;
            first = entry.First;
        } else if (code == size && previous >= 0) {
            // The entry being defined: the previous one followed by its own first byte.
            const TzpEntry& entry = FTable[static_cast<unsigned>(previous)];
            const std::size_t length = std::size_t{entry.Length} + 1;
            reserve(length);
            writeEntry(static_cast<unsigned>(previous), out.data() + produced + entry.Length);
            out[produced + entry.Length] = entry.First;
            produced += length;
            first = entry.First;
        } else {
            throw Exception(FormatMessage("Invalid LZW code (%d)", static_cast<long long>(code)));
        }

        if (size < kFullSize) {
            if (previous >= 0) {
                const TzpEntry& prefix = FTable[static_cast<unsigned>(previous)];
                FTable[size] = {static_cast<std::uint16_t>(previous),
                                static_cast<std::uint16_t>(prefix.Length + 1), first, prefix.First};
            } else {
                FTable[size] = {kNoPrefix, 1, first, first};
            }
            ++size;
            if (size == 511 || size == 1023 || size == 2047) ++width;
        }
        previous = static_cast<int>(code);
    }
    out.resize(produced);
    if (out.capacity() - produced > produced / 4 + 4096) out.shrink_to_fit();
    return out;
}

}  // namespace tolvane
