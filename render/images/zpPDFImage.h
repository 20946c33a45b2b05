// Image XObjects and inline images turned into something the drawing surface
// can paint: a bitmap of decoded samples (with transparency when a mask
// asks for it), or the JPEG data as stored when nothing needs changing.
//
// Handled: 1, 2, 4, 8 and 16 bits per component; gray, RGB, CMYK (through
// the CMYK profile), CalGray, CalRGB, Lab, ICC-based (through the embedded
// profile), Indexed over any of those, Separation and DeviceN (through their
// tint transforms); /Decode arrays; the stream filters with their
// predictors, facsimile, JPEG, JBIG2 (with /JBIG2Globals) and JPEG 2000
// data (colours from the data without /ColorSpace, /SMaskInData); stencil
// masks (/ImageMask), explicit masks (/Mask stream), colour-key masks
// (/Mask array) and soft masks (/SMask). A JBIG2 or JPEG 2000 image its
// codec cannot decode is told through the context's Warn.
//
// Hostile input: sizes are checked against kMaxImagePixels and for overflow
// before anything is allocated, data that ends early reads as zero samples,
// and every decoding error gives an item without a graphic and a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpRasterImage.h"
#include "render/images/zpImageColorSpace.h"

namespace tolvane {

class TzpPDFDictObject;
class TzpPDFStreamObject;

enum class TzpImageKind : std::uint8_t {
    ikNone = 0,     // no graphic: a form, or nothing could be decoded
    ikDecoded = 1,  // Bitmap holds the decoded samples
    ikJpeg = 2,     // Jpeg holds the JPEG file as stored
};

struct TzpPDFImageItem {
    TzpImageKind Kind = TzpImageKind::ikNone;
    // ikDecoded: rfRGB32, or rfARGB32 when a mask made some
    // pixels transparent. For a stencil mask only the alpha counts.
    TzpRasterImage Bitmap;
    // ikJpeg: the JPEG file.
    Bytes Jpeg;
    // The dictionary's /Width and /Height (the graphic's own size may differ
    // for JPEG data that disagrees with them).
    int Width = 0;
    int Height = 0;
    // The resource name, set when a graphic was made.
    std::string Name;
    // A stencil mask: painted in the fill colour where its alpha is set.
    bool Stencil = false;
    // /Interpolate: smooth when enlarged (else each sample stays a sharp block).
    bool Interpolate = false;
    // Why there is no graphic, for a warning.
    std::string Problem;

    bool HasGraphic() const { return Kind != TzpImageKind::ikNone; }
};

// Decodes an image XObject (a stream whose /Subtype is /Image; any other
// subtype gives no graphic). name is kept in the item when a graphic is made.
TzpPDFImageItem DecodeImageXObject(const TzpPDFStreamObject& image, const TzpImageContext& context,
                                   const std::string& name = {});

// Decodes an image from its dictionary (long keys) and stored bytes,
// whatever its /Subtype.
TzpPDFImageItem DecodeImageDict(const TzpPDFDictObject& dict, std::span<const std::uint8_t> data,
                                const TzpImageContext& context);

// Decodes an inline image: the dictionary between BI and ID (short keys
// such as /W, /H, /BPC, /CS, /F, /DP, /IM, /D and short names such as /G,
// /RGB, /I, /AHx, /Fl are understood, as are the long ones) and the bytes
// between ID and EI.
TzpPDFImageItem DecodeInlineImage(const TzpPDFDictObject& dict, std::span<const std::uint8_t> data,
                                  const TzpImageContext& context);

// An inline image as it stands in a content stream.
struct TzpInlineImage {
    // The dictionary as written between BI and ID (short keys kept).
    std::unique_ptr<TzpPDFDictObject> Dict;
    // The image data: offsets into the bytes given to ReadInlineImage.
    std::size_t DataStart = 0;
    std::size_t DataEnd = 0;
    // Just after the closing "EI" (the end of the bytes when it is missing).
    std::size_t End = 0;
};

// Reads an inline image from content bytes that start just after the BI
// operator: the dictionary up to ID, the single white-space byte after it,
// the data, and EI (see FindInlineImageEnd). nullopt for a dictionary that
// does not parse or has no ID.
std::optional<TzpInlineImage> ReadInlineImage(std::span<const std::uint8_t> bytes, const TzpImageContext& context);

// The dictionary of an inline image with its short keys and names spelt out
// (a new dictionary owned by the caller).
std::unique_ptr<TzpPDFDictObject> ExpandInlineImageDict(const TzpPDFDictObject& dict);

// Where the data of an inline image ends, for a reader that stands just
// after the ID operator and its single white-space byte: the offset of the
// "EI" operator in bytes. Unfiltered data whose size the dictionary gives is
// skipped by that size (then the next "EI" is taken); otherwise the first
// "EI" preceded by white space and followed by white space, a delimiter or
// the end. bytes.size() when there is none.
std::size_t FindInlineImageEnd(const TzpPDFDictObject& dict, std::span<const std::uint8_t> bytes,
                               const TzpImageContext& context);

}  // namespace tolvane
