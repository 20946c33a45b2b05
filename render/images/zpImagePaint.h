// Painting a decoded image on the drawing surface: onto the unit square of
// the surface's world transform, its first row along the square's top edge
// whatever the transform (rotated, mirrored, skewed), with the fill opacity.
//
// The world transform is the content stream's transformation in the flipped
// space of the interpreter, where the PDF point (x, y) is (x, -y): the unit
// square of image space is there the rectangle from (0, -1) to (1, 0), and
// the image's first row is at y = -1, the top of the square in PDF space.
//
// How each kind reaches every target:
//   - opaque images: a 24-bit bitmap (or the stored JPEG data) drawn by the
//     surface, which resamples rotated and skewed ones;
//   - stencil masks: filled as rectangles of the mask's painted runs with
//     the fill colour, so that only the painted pixels cover what is below,
//     in a recorded metafile too;
//   - images with a mask: a 32-bit bitmap with alpha that the surface
//     blends with the target's pixels (on a bitmap device context) or
//     records as an alpha blend.
// Without /Interpolate the samples of an image the surface resamples
// (rotated, skewed, translucent) are first enlarged by whole factors, so
// that each stays a sharp block as it does when drawn upright.
#pragma once

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "render/images/zpPDFImage.h"

namespace tolvane {

// A stencil mask or a masked image with more painted runs than this is
// drawn as an image with an alpha channel instead of rectangles.
inline constexpr std::size_t kMaxMaskRectangles = 200'000;

// A BMP file of the pixels: 24 bits per pixel for an image without alpha,
// else 32 bits with an alpha mask (a version 4 header with bit fields).
Bytes EncodeImageBmp(const TzpRasterImage& image);

// The rectangles of the pixels whose alpha is at least threshold, in the
// unit square of the flipped space (first row at y = -1), runs of equal
// extent in successive rows merged; false (path untouched) when there would
// be more than maxRectangles.
bool AddMaskRectangles(const TzpRasterImage& image, int threshold, TGPGraphicsPath& path,
                       std::size_t maxRectangles = kMaxMaskRectangles);

// Paints the image item with the opacity fillAlpha (0..1); a stencil mask is
// painted in fillColor (its own alpha included). Nothing is drawn for an
// item without a graphic or whose data the surface cannot load.
TGPStatus PaintImageItem(TGPGraphics& graphics, const TzpPDFImageItem& item, TARGB fillColor, double fillAlpha);

}  // namespace tolvane
