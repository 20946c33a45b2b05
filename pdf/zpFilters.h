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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "base/zpPDFLimits.h"

namespace tolvane {

class TzpPDFObject;
class TzpPDFDictObject;

enum class TzpDecodeFilter : std::uint8_t {
    ftASCIIHexDecode,
    ftASCII85Decode,
    ftFlateDecode,
    ftRunLengthDecode,
    ftLZWDecode,
    ftCCITTFaxDecode,
    ftDCTDecode,
    ftJBIG2Decode,
    ftJPXDecode,
};
using TzpDecodeFilters = std::vector<TzpDecodeFilter>;

// Widest row UndoPNGPredictor accepts; cross-reference rows are a few bytes.
inline constexpr int kMaxPredictorColumns = 1 << 24;

// The kind for a filter name of a stream's /Filter, slash included: the
// long names and, of the short ones, only "/A85". Any other name raises
// EUnsupportedFilterError "Unsupported filter (%s)".
TzpDecodeFilter FilterKindOf(std::string_view name);

// The kind for a long name or any short name of inline images ("/Fl",
// "/AHx", "/CCF", ...), as image data is read; nothing for another name.
std::optional<TzpDecodeFilter> AnyFilterKindOf(std::string_view name);

// The long name of a filter's short name; any other name as it is.
std::string_view LongFilterName(std::string_view name);

// A name gives one kind, an array one kind per element (a non-name element
// raises EInvalidCast), none an empty list; anything else raises
// EUnexpectedFilterObject "Unexpected filter object, found (%s)".
TzpDecodeFilters FilterListOf(const TzpPDFObject* filterValue);
// The filter that names a stream's own crypt filter; the reader applies it
// and the chain passes over it.
inline constexpr std::string_view kCryptFilterName = "/Crypt";
// The name of a stream's own crypt filter (/Filter [/Crypt ...] with its
// /Name in /DecodeParms, "/Identity" when absent); none when the stream's
// first filter is not /Crypt.
std::optional<std::string> StreamCryptFilterName(const TzpPDFDictObject& streamDict);

// Decodes data with one filter after dropping its trailing CR and LF bytes.
// CCITT fax and DCT data come back as they are (less those line ends);
// JBIG2 and JPEG 2000 data as they are: the image decoder reads them.
std::unique_ptr<TzpMemoryStream> ApplyFilter(TzpDecodeFilter kind, const TzpMemoryStream& data,
                                             std::size_t maxDecodedSize = kDefaultMaxStreamSize);
Bytes ApplyFilter(TzpDecodeFilter kind, std::span<const std::uint8_t> data,
                  std::size_t maxDecodedSize = kDefaultMaxStreamSize);

// Walks a filter chain over raw data: the steps run in order, each on the
// result of the one before, and decode gives one step's result, or nothing
// to end the walk with nothing. No step gives a copy of raw.
template <typename Step, typename Decode>
std::optional<Bytes> WalkFilterChain(std::span<const std::uint8_t> raw, std::span<const Step> steps, Decode&& decode) {
    Bytes current;
    bool decoded = false;
    for (const Step& step : steps) {
        std::optional<Bytes> next = decode(step, decoded ? std::span<const std::uint8_t>(current) : raw);
        if (!next) return std::nullopt;
        current = std::move(*next);
        decoded = true;
    }
    if (!decoded) return Bytes(raw.begin(), raw.end());
    return current;
}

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

// What a PNG row whose tag is none of the five predictors gets.
enum class TzpUnknownPNGTag : std::uint8_t {
    Raise,   // EImproperPNGAlgorithm: cross-reference rows must be exact
    AsNone,  // the bytes as they are: image rows show what they can
};

// Removes PNG predictors from rows of rowBytes bytes, each after its tag
// byte, with the bytes of one pixel for Sub, Average and Paeth to look
// back. A short last row counts as a whole row whose missing bytes are
// zero. The caller bounds rowBytes.
Bytes UndoPNGRows(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t bytesPerPixel,
                  TzpUnknownPNGTag unknown);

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
