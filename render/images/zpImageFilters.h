// The filter chain of an image: the stream filters with the row predictors
// their /DecodeParms ask for (at any bytes per pixel), facsimile data
// decoded to one bit per pixel, and JPEG data kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

class TzpPDFObject;
class TzpPDFDictObject;
class TzpPDFObjectStore;

enum class TzpImageEncoding : std::uint8_t {
    Samples,      // Data holds the image's samples
    Jpeg,         // Data holds a JPEG file (the chain ended with /DCTDecode)
    Jpx,          // Data holds JPEG 2000 data (the chain ended with /JPXDecode)
    Unsupported,  // a filter the decoder does not handle; Problem names it
};

struct TzpImageData {
    TzpImageEncoding Encoding = TzpImageEncoding::Samples;
    Bytes Data;
    std::string Problem;
};

// Row predictor parameters of one filter step (/Predictor, /Colors,
// /BitsPerComponent, /Columns).
struct TzpPredictorParams {
    int Predictor = 1;
    int Colors = 1;
    int BitsPerComponent = 8;
    int Columns = 1;
};

// Reverses a TIFF (2) or PNG (10..15) predictor over whole data; predictor 1
// (and unknown values) leave it unchanged. A short last row is decoded as far
// as it goes. Raises ELimitExceeded for a row wider than the decoder takes.
Bytes UndoImagePredictor(Bytes data, const TzpPredictorParams& params);

// Runs the /Filter chain (a name or an array; the long and the inline-image
// short names) over the stream's stored bytes, with /DecodeParms (a
// dictionary or an array of them, matched by position). References are
// resolved through the store when one is given. Facsimile data is decoded
// with rows of /Columns pixels (width when not given) and at most height rows;
// JBIG2 data to width × height pixels with the segments of /JBIG2Globals.
// Decoding errors of the filters raise as the filters raise them.
TzpImageData DecodeImageFilters(std::span<const std::uint8_t> raw, TzpPDFObject* filter, TzpPDFObject* parms,
                                const TzpPDFObjectStore* store, int width, int height,
                                std::size_t maxDecodedSize = kDefaultMaxStreamSize);

}  // namespace tolvane
