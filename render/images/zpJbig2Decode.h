// JBIG2 image data (the /JBIG2Decode filter) through jbig2dec: the embedded
// stream of one page, with the global segments of /JBIG2Globals, decoded to
// the samples of a 1-bit image.
#pragma once

#include <cstdint>
#include <span>

#include "base/zpPDFUtils.h"

namespace tolvane {

// The page of an embedded JBIG2 stream as width × height 1-bit samples, rows
// starting on a byte, 0 black (JBIG2's 1 bits inverted, as DeviceGray reads
// them); rows the data does not reach are white. globals: the decoded data
// of /JBIG2Globals, or empty. Raises EUnsupportedImageError with jbig2dec's
// reason for data it cannot decode, and ELimitExceeded for a page larger
// than kMaxImagePixels or decoding that asks for more memory than a page of
// that size needs.
Bytes DecodeJbig2(std::span<const std::uint8_t> data, std::span<const std::uint8_t> globals, int width, int height);

}  // namespace tolvane
