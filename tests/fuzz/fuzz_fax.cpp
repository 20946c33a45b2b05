// libFuzzer target for the facsimile decoders. The first four bytes give the
// parameters (K, width, rows, the flags), the rest is the coded data. Both
// decoders must agree pixel for pixel and give whole rows; ELimitExceeded is
// the only exception allowed. Seeds: tests/fuzz/seeds-fax (the fax fixtures
// behind headers that name their parameters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/zpPDFExceptions.h"
#include "render/images/zpFaxDecode.h"

namespace {

using namespace tolvane;

// Widths from 1 to 4096; powers of two up to 2^20, and one past the pixel
// limit.
int Columns(std::uint8_t high, std::uint8_t low) {
    if (high == 0xFF) return low == 0xFF ? 1 << 29 : 1 << (low % 21);
    return 1 + ((high << 8 | low) & 0xFFF);
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    TzpFaxParams params;
    params.K = static_cast<int>(data[0] & 7) - 2;  // -2 to 5
    params.Columns = Columns(data[1], data[2]);
    params.Rows = (data[3] & 0x80) != 0 ? data[3] & 0x1F : 0;
    params.EncodedByteAlign = (data[3] & 1) != 0;
    params.EndOfLine = (data[3] & 2) != 0;
    params.EndOfBlock = (data[3] & 4) != 0;
    params.BlackIs1 = (data[3] & 8) != 0;
    const std::span<const std::uint8_t> coded(data + 4, size - 4);
    try {
        const TzpFaxImage bits = DecodeFaxG4(coded, params);
        const std::size_t rowBytes = (static_cast<std::size_t>(params.Columns) + 7) / 8;
        Check(bits.Rows >= 0 && bits.Pixels.size() == static_cast<std::size_t>(bits.Rows) * rowBytes);
        Check(params.Rows == 0 || bits.Rows <= params.Rows);
        Check(static_cast<long long>(bits.Rows) * params.Columns <= kMaxFaxPixels);
        // The byte decoder on the same data, when its output stays small.
        if (static_cast<long long>(bits.Rows) * params.Columns > (1 << 20)) return 0;
        const TzpFaxImage bytes = DecodeFaxG3(coded, params);
        Check(bytes.Rows == bits.Rows);
        Check(bytes.Pixels.size() == static_cast<std::size_t>(bytes.Rows) * params.Columns);
        const int spare = static_cast<int>(rowBytes * 8) - params.Columns;
        for (int y = 0; y < bits.Rows; ++y) {
            const std::uint8_t* packed = bits.Pixels.data() + static_cast<std::size_t>(y) * rowBytes;
            const std::uint8_t* wide = bytes.Pixels.data() + static_cast<std::size_t>(y) * params.Columns;
            for (int x = 0; x < params.Columns; ++x) {
                const bool bit = (packed[x >> 3] & (0x80 >> (x & 7))) != 0;
                Check(wide[x] == (bit ? 255 : 0));
            }
            if (spare > 0) Check((packed[rowBytes - 1] & ((1u << spare) - 1)) == 0);
        }
    } catch (const ELimitExceeded&) {
        // A declared or decoded image over the pixel limit is refused.
    }
    return 0;
}
