// libFuzzer target for the stream filters. The first byte picks what runs on
// the rest: one filter, the predictor reversal, a two-filter chain, or a
// Flate round trip that must give back its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pdf/zpFilters.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"

namespace {

constexpr std::size_t kCap = std::size_t{16} << 20;

constexpr const char* kNames[] = {"/ASCIIHexDecode", "/ASCII85Decode", "/A85",    "/FlateDecode",
                                  "/RunLengthDecode", "/LZWDecode",    "/DCTDecode", "/CCITTFaxDecode"};

void Run(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
    using namespace tolvane;
    const TzpMemoryStream input(data, size);
    const int high = selector >> 4;
    switch (selector & 15) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6:
            ApplyFilter(static_cast<TzpDecodeFilter>(selector & 15), input, kCap);
            return;
        case 7: {
            // Columns 1 to 16, reading after a first byte skipped like a header.
            TzpMemoryStream rows(data, size);
            rows.Seek(1);
            const auto out = UndoPNGPredictor(rows, high + 1);
            if (rows.Position() != rows.Size()) std::abort();
            return;
        }
        case 8: case 9: {
            TzpPDFArrayObject chain;
            chain.Add(std::make_unique<TzpPDFNameObject>(kNames[high & 7]));
            chain.Add(std::make_unique<TzpPDFNameObject>(kNames[((high >> 1) + (selector & 1) * 3) & 7]));
            DecodeStreamData(input, &chain, kCap);
            return;
        }
        case 10: {
            const Bytes compressed = TzpFlateFilter::CompressBytes(input.Data(), high % 10);
            TzpFlateFilter flate(kCap);
            if (flate.DecodeBytes(compressed) != input.Data()) std::abort();
            return;
        }
        default:
            // The filter objects directly, with a cap just below the input size.
            switch (high % 5) {
                case 0: TzpAsciiHexFilter(size / 2).DecodeBytes(input.Data()); return;
                case 1: TzpAscii85Filter(size).DecodeBytes(input.Data()); return;
                case 2: TzpFlateFilter(size * 4).DecodeBytes(input.Data()); return;
                case 3: TzpRLEFilter(size * 2).DecodeBytes(input.Data()); return;
                default: TzpLZWFilter(size * 3).DecodeBytes(input.Data()); return;
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        Run(data[0], data + 1, size - 1);
    } catch (const tolvane::Exception&) {
        // Refusing bad data is the expected outcome; anything else escapes.
    }
    return 0;
}
