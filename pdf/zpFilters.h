// Stream filters: the /Filter chain of a stream, the five decoders behind it
// (ASCIIHex, ASCII85, Flate, RunLength, LZW) and the PNG row-predictor
// reversal of cross-reference streams. DCT data is left encoded for the image
// decoder and CCITT fax data passes through unchanged.
//
// Every decoder is bounded: when its output would pass the decoded-size cap it
// stops with ELimitExceeded, so a small hostile stream cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "base/zpPDFLimits.h"

namespace tolvane {

class TzpPDFObject;

enum class TzpDecodeFilter : std::uint8_t {
    ftASCIIHexDecode,
    ftASCII85Decode,
    ftFlateDecode,
    ftRunLengthDecode,
    ftLZWDecode,
    ftCCITTFaxDecode,
    ftDCTDecode,
};
using TzpDecodeFilters = std::vector<TzpDecodeFilter>;

// Widest row UndoPNGPredictor accepts; cross-reference rows are a few bytes.
inline constexpr int kMaxPredictorColumns = 1 << 24;

// The kind for a filter name, slash included ("/FlateDecode", "/A85", ...).
// Any other name raises EUnsupportedFilterError "Unsupported filter (%s)".
TzpDecodeFilter FilterKindOf(std::string_view name);

// A name gives one kind, an array one kind per element (a non-name element
// raises EInvalidCast), none an empty list; anything else raises
// EUnexpectedFilterObject "Unexpected filter object, found (%s)".
TzpDecodeFilters FilterListOf(const TzpPDFObject* filterValue);

// Decodes data with one filter after dropping its trailing CR and LF bytes.
// CCITT fax and DCT data come back as they are (less those line ends).
std::unique_ptr<TzpMemoryStream> ApplyFilter(TzpDecodeFilter kind, const TzpMemoryStream& data,
                                             std::size_t maxDecodedSize = kDefaultMaxStreamSize);

// Runs the /Filter chain over raw stream data (DCT steps skipped). No filter
// gives a copy. The input is left as it is; the result belongs to the caller.
std::unique_ptr<TzpMemoryStream> DecodeStreamData(const TzpMemoryStream& raw,
                                                  const TzpPDFObject* filterValue,
                                                  std::size_t maxDecodedSize = kDefaultMaxStreamSize);

// Removes PNG predictors (one byte per pixel) from rows of columns + 1 bytes
// read from data's current position, which ends at the end of data. A short
// last row counts as a whole row whose missing bytes are zero. Columns below 1
// raise Exception, above kMaxPredictorColumns ELimitExceeded; a predictor tag
// above 4 raises EImproperPNGAlgorithm.
std::unique_ptr<TzpMemoryStream> UndoPNGPredictor(TzpMemoryStream& data, int columns);

// A decoder. Decode and DecodeString work on the whole of their input and
// hand back new data; the work is done by DecodeBytes.
class TzpFilter {
public:
    explicit TzpFilter(std::size_t maxDecodedSize = kDefaultMaxStreamSize)
        : FMaxDecodedSize(maxDecodedSize) {}
    virtual ~TzpFilter() = default;
    TzpFilter(const TzpFilter&) = delete;
    TzpFilter& operator=(const TzpFilter&) = delete;

    // Decodes every byte of data, whatever its position.
    std::unique_ptr<TzpMemoryStream> Decode(const TzpMemoryStream& data);
    std::string DecodeString(std::string_view data);
    virtual Bytes DecodeBytes(std::span<const std::uint8_t> data) = 0;

    std::size_t MaxDecodedSize() const { return FMaxDecodedSize; }

private:
    const std::size_t FMaxDecodedSize;
};

// zlib format (header and checksum). Input that ends early gives the output
// so far; a zlib error raises EZlibError with zlib's message.
class TzpFlateFilter final : public TzpFilter {
public:
    using TzpFilter::TzpFilter;
    Bytes DecodeBytes(std::span<const std::uint8_t> data) override;

    // zlib-format compression at a level from 0 to 9 (-1 for zlib's default);
    // another level raises EZlibError.
    static Bytes CompressBytes(std::span<const std::uint8_t> data, int level);
    std::unique_ptr<TzpMemoryStream> Compress(const TzpMemoryStream& data, int level) const;
    std::string CompressString(std::string_view data, int level) const;
};

// Hexadecimal digit pairs ended by ">".
class TzpAsciiHexFilter final : public TzpFilter {
public:
    using TzpFilter::TzpFilter;
    Bytes DecodeBytes(std::span<const std::uint8_t> data) override;
};

// Base-85 groups ended by "~>".
class TzpAscii85Filter final : public TzpFilter {
public:
    using TzpFilter::TzpFilter;
    Bytes DecodeBytes(std::span<const std::uint8_t> data) override;
};

// Literal and repeat runs ended by the byte 128.
class TzpRLEFilter final : public TzpFilter {
public:
    using TzpFilter::TzpFilter;
    Bytes DecodeBytes(std::span<const std::uint8_t> data) override;
};

// Variable-width LZW codes, most significant bit first, with the early width
// change. The table is held for the filter's lifetime and reused by each
// decode; an entry is its prefix entry plus one byte, so decoding is linear.
// A code beyond the next free table slot raises Exception "Invalid LZW code (%d)".
class TzpLZWFilter final : public TzpFilter {
public:
    using TzpFilter::TzpFilter;
    Bytes DecodeBytes(std::span<const std::uint8_t> data) override;

private:
    struct TzpEntry {
        std::uint16_t Prefix;  // entry this one extends, or kNoPrefix
        std::uint16_t Length;  // bytes the entry stands for
        std::uint8_t Last;     // its last byte
        std::uint8_t First;    // its first byte
    };
    static constexpr std::uint16_t kNoPrefix = 0xFFFF;
    std::vector<TzpEntry> FTable;
};

}  // namespace tolvane
