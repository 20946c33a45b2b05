// Decoders of CCITT facsimile data (the /CCITTFaxDecode filter): Group 3
// one-dimensional Modified Huffman, Group 3 mixed one- and two-dimensional
// coding, and Group 4 two-dimensional coding.
//
// Damaged data never raises: decoding stops at the first code that matches
// nothing, at a row that runs past the width, or where the data ends, and
// keeps every row decoded so far. A row that was begun but not finished is
// kept with its undecoded remainder white. With EndOfLine set, Group 3 data
// resumes at the next end-of-line code after a damaged row instead.
#pragma once

#include <cstdint>
#include <span>

#include "base/zpPDFUtils.h"

namespace tolvane {

// The largest image, in pixels, that a decoder writes: rows beyond it raise
// ELimitExceeded. One bit can encode a whole white row, so a small stream
// could otherwise ask for an unbounded bitmap.
inline constexpr long long kMaxFaxPixels = 1LL << 28;

// The /DecodeParms entries of the filter, with their defaults.
struct TzpFaxParams {
    // Coding: negative for pure two-dimensional (Group 4), 0 for
    // one-dimensional, positive for mixed coding: a tag bit after each
    // end-of-line code tells the next row's coding; without such codes a
    // one-dimensional row is followed by K - 1 two-dimensional ones.
    int K = 0;
    // Pixels in a row. Zero or less gives no rows.
    int Columns = 1728;
    // Rows to decode at most; 0 decodes until the data or an end-of-block
    // code ends.
    int Rows = 0;
    // Group 4: each row begins on a byte. Group 3: each end-of-line code ends
    // on a byte, or each row begins on one when rows have no end-of-line code.
    bool EncodedByteAlign = false;
    // Rows are preceded by end-of-line codes. They are read whether or not
    // this is set; when set, decoding resumes after a damaged row at the next
    // such code.
    bool EndOfLine = false;
    // Data is ended by an end-of-block code (two end-of-line codes in a row,
    // six for Group 3). Such a code ends the data either way.
    bool EndOfBlock = true;
    // Black pixels as 1 bits (255 bytes) and white as 0 instead of the
    // reverse.
    bool BlackIs1 = false;
};

// Decoded rows, from the top.
struct TzpFaxImage {
    Bytes Pixels;
    int Rows = 0;
};

// One byte per pixel: 255 white, 0 black (reversed with BlackIs1), Columns
// bytes a row. Reads the coding that params.K names.
TzpFaxImage DecodeFaxG3(std::span<const std::uint8_t> data, const TzpFaxParams& params);

// One bit per pixel, most significant bit first: 1 white, 0 black (reversed
// with BlackIs1); each row starts on a new byte and its unused low bits are
// 0. Reads the coding that params.K names, Group 4 for the usual K = -1.
TzpFaxImage DecodeFaxG4(std::span<const std::uint8_t> data, const TzpFaxParams& params);

}  // namespace tolvane
