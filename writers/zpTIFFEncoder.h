// The pieces of a baseline TIFF file as the TIFF engine writes it, little-
// endian throughout: the 8-byte header, one strip per page (the page's rows
// as RGB or grey bytes, raw, PackBits or zlib), and the directories of all
// pages back to back followed by the extra-data area of the values that do
// not fit in an entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpRasterImage.h"

namespace tolvane {

class TzpZlibCompressor;

enum class TzpTIFFCompressionType : std::uint8_t { ctNone, ctPackBits, ctZip };

// Directory tags and field types the writer uses.
namespace tifftag {
inline constexpr std::uint16_t ImageWidth = 256, ImageLength = 257, BitsPerSample = 258, Compression = 259,
                               Photometric = 262, ImageDescription = 270, StripOffsets = 273,
                               SamplesPerPixel = 277, RowsPerStrip = 278, StripByteCounts = 279,
                               XResolution = 282, YResolution = 283, Software = 305, Artist = 315;
}
namespace tifftype {
inline constexpr std::uint16_t Ascii = 2, Short = 3, Long = 4, Rational = 5;
}

inline constexpr std::size_t kTIFFHeaderSize = 8;

// The header: "II", 42, and the offset of the first directory.
Bytes TIFFHeader(std::uint32_t firstDirectory);

// Appends one row encoded with PackBits (literal runs and runs of three or
// more equal bytes, at most 128 bytes each) and the no-operation byte 128.
void AppendPackBitsRow(std::span<const std::uint8_t> row, Bytes& out);

// The strip of a page: its rows top to bottom, each pixel as red, green,
// blue or, with grayscale, (red + green + blue) div 3; PackBits row by row,
// or the whole strip as one zlib stream at level 9.
Bytes EncodeTIFFStrip(const TzpRasterImage& picture, TzpTIFFCompressionType compression, bool grayscale);
Bytes EncodeTIFFStrip(const TzpRasterImage& picture, TzpTIFFCompressionType compression, bool grayscale,
                      TzpZlibCompressor& compressor);

struct TzpTIFFRational {
    std::uint32_t Numerator = 96;
    std::uint32_t Denominator = 1;
};
// Pixels per inch as a rational (hundredths kept, the fraction reduced).
TzpTIFFRational TIFFResolution(double pixelsPerInch);

// What every page's directory shares. The texts are in the ANSI code page;
// an empty one is left out.
struct TzpTIFFDocument {
    TzpTIFFCompressionType Compression = TzpTIFFCompressionType::ctZip;
    bool Grayscale = false;
    std::string Description;  // ImageDescription
    std::string Software;
    std::string Artist;
    TzpTIFFRational XResolution;
    TzpTIFFRational YResolution;
};

struct TzpTIFFPage {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t StripBytes = 0;
};

// The offset as the 4 bytes a TIFF has for it; beyond them ELimitExceeded.
std::uint32_t TIFFOffset(std::uint64_t offset);

// The directories of the pages, whose strips follow one another from offset
// 8, written to start at offset start, then the extra-data area. Offsets
// beyond 4 GiB raise ELimitExceeded.
Bytes EncodeTIFFDirectories(std::span<const TzpTIFFPage> pages, const TzpTIFFDocument& document,
                            std::uint64_t start);

}  // namespace tolvane
