// Painting a decoded image on the drawing surface.
#include "render/images/zpImagePaint.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace tolvane {

namespace {

// Writes the low byte first, so 0x1234 is written as 34 12, the byte order of BMP headers.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes four bytes, least significant first, as two halves.
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Formats without alpha are opaque; otherwise the scan stops at the first pixel whose alpha is
// below 255.
bool AnyTransparent(const TzpRasterImage& image) {
    if (!image.HasAlpha()) return false;
    for (int y = 0; y < image.Height(); ++y) {
        const TzpPixel* line = image.ConstRow(y);
        for (int x = 0; x < image.Width(); ++x)
            if (PixelAlpha(line[x]) != 255) return true;
    }
    return false;
}

// The stencil's coverage in one colour.
TzpRasterImage Colorized(const TzpRasterImage& mask, TARGB color) {
    // Each pixel takes the fill colour, and the mask's alpha is scaled by the colour's alpha: with
    // a colour alpha of 128, a fully covered pixel gets 128.
    TzpRasterImage out = mask.Converted(TzpRasterFormat::rfARGB32);
    const int r = static_cast<int>(GetRed(color) & 0xFF), g = static_cast<int>(GetGreen(color) & 0xFF),
              b = static_cast<int>(GetBlue(color) & 0xFF), a = static_cast<int>(GetAlpha(color));
    for (int y = 0; y < out.Height(); ++y) {
        TzpPixel* line = out.Row(y);
        for (int x = 0; x < out.Width(); ++x) line[x] = MakePixel(r, g, b, PixelAlpha(line[x]) * a / 255);
    }
    return out;
}

// Largest image enlarged into sharp blocks, in pixels.
constexpr std::int64_t kMaxBlockPixels = std::int64_t{1} << 22;

// The surface smooths the pixels of rotated, skewed and translucent images
// as it resamples them; without /Interpolate each sample should stay a sharp
// block. Enlarging by whole factors (each sample copied) first leaves the
// smoothing only a thin seam between blocks.
TzpRasterImage SharpBlocks(const TzpRasterImage& image, const TGPGraphics& graphics, bool translucent) {
    const TzpAffine t = graphics.WorldToDevice();
    const double ax = t.m11, ay = t.m12, bx = t.m21, by = t.m22;  // the unit square's sides in device pixels
    const double scale = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});
    // Axis-aligned means that either both off-diagonal entries vanish (scaling or mirroring) or
    // both diagonal entries do (a quarter turn), relative to the largest entry.
    const bool axisAligned = (std::fabs(ay) <= 1e-9 * scale && std::fabs(bx) <= 1e-9 * scale) ||
                             (std::fabs(ax) <= 1e-9 * scale && std::fabs(by) <= 1e-9 * scale);
    const bool onBitmap = graphics.RastersDirectly();
    // An upright image is left as it is unless it is translucent and drawn straight onto a bitmap.
    if (axisAligned && !(translucent && onBitmap)) return image;
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0 || !std::isfinite(scale)) return image;
    // The whole number of device pixels each sample covers along each side, at least 1. An image
    // 100 samples wide whose side is 350 device pixels long gets kx 3.
    double kx = std::floor(std::hypot(ax, ay) / w), ky = std::floor(std::hypot(bx, by) / h);
    kx = std::max(kx, 1.0), ky = std::max(ky, 1.0);
    const double pixels = static_cast<double>(w) * kx * static_cast<double>(h) * ky;
    // Both factors shrink by the same ratio to keep within kMaxBlockPixels. With w = h = 1000 and
    // kx = ky = 4 (16 million pixels), shrink is about 0.512, so both factors fall to 2 and the
    // result is 4 million pixels.
    if (pixels > static_cast<double>(kMaxBlockPixels)) {
        const double shrink = std::sqrt(static_cast<double>(kMaxBlockPixels) / pixels);
        kx = std::max(1.0, std::floor(kx * shrink)), ky = std::max(1.0, std::floor(ky * shrink));
    }
    // No side grows by two or more, so enlarging would change nothing.
    if (kx < 2 && ky < 2) return image;
    return image.Scaled(static_cast<int>(w * kx), static_cast<int>(h * ky));
}

// Draws loaded file bytes onto the unit square with the opacity.
TGPStatus DrawFile(TGPGraphics& graphics, const Bytes& file, double alpha) {
    const TGPImage image(file);
    // Bytes the surface cannot load are not drawn, and their status is returned.
    if (image.GetLastStatus() != Ok) return image.GetLastStatus();
    TGPImageAttributes attributes;
    const bool translucent = alpha < 1.0;
    if (translucent) {
        TGPColorMatrix matrix;
        // Only the alpha entry of the matrix is set, to the opacity clamped to 0..1. The
        // attributes are passed only when the opacity is below 1.
        matrix.m[3][3] = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
        attributes.SetColorMatrix(matrix);
    }
    // The whole source image, measured in pixels, is drawn into the unit square of the flipped
    // space, whose top edge is at y = -1.
    return graphics.DrawImage(&image, TGPRect{0, -1, 1, 1}, 0, 0, static_cast<std::int32_t>(image.GetWidth()),
                              static_cast<std::int32_t>(image.GetHeight()), UnitPixel,
                              translucent ? &attributes : nullptr);
}

}  // namespace

Bytes EncodeImageBmp(const TzpRasterImage& image) {
    // 24 bits, rows from the bottom, each padded to four bytes; or 32 bits
    // with bit fields naming the alpha byte (a version 4 header), rows from the top.
    const bool alpha = image.HasAlpha();
    const TzpRasterImage pixels = image.Converted(alpha ? TzpRasterFormat::rfARGB32 : TzpRasterFormat::rfRGB32);
    const auto w = static_cast<std::uint32_t>(pixels.Width()), h = static_cast<std::uint32_t>(pixels.Height());
    const std::uint32_t header = alpha ? 108 : 40, offset = 14 + header;
    // Rows of 24 bits are padded to four bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const std::uint32_t stride = alpha ? 4 * w : (3 * w + 3) / 4 * 4;
    const std::uint32_t bits = stride * h;
    Bytes out;
    out.reserve(offset + bits);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + bits);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, header);
    Put32(out, w);
    // A negative height marks top-down rows in the 32-bit form.
    Put32(out, alpha ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
    Put16(out, 1);
    Put16(out, alpha ? 32 : 24);
    Put32(out, alpha ? 3 : 0);  // bit fields, or plain RGB
    Put32(out, bits);
    // The resolution in pixels per metre, horizontal then vertical, which is 96 dots per inch.
    Put32(out, 3780);
    Put32(out, 3780);
    // The colour counts are zero: no palette follows.
    Put32(out, 0);
    Put32(out, 0);
    if (alpha) {
        // The red, green, blue and alpha masks match the blue, green, red, alpha byte order
        // written for each pixel below.
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(out, mask);
        Put32(out, 0x73524742u);              // sRGB
        out.resize(out.size() + 36 + 12, 0);  // end points and gamma, unused
    }
    const std::size_t start = out.size();
    // Zero filling also supplies the padding bytes at the end of each 24-bit row.
    out.resize(start + bits, 0);
    for (std::uint32_t row = 0; row < h; ++row) {
        // In the 24-bit form, the file's first row is the image's last row.
        const std::uint32_t y = alpha ? row : h - 1 - row;
        const TzpPixel* line = pixels.ConstRow(static_cast<int>(y));
        std::uint8_t* dst = out.data() + start + static_cast<std::size_t>(row) * stride;
        for (std::uint32_t x = 0; x < w; ++x) {
            const TzpPixel p = line[x];
            *dst++ = static_cast<std::uint8_t>(PixelBlue(p));
            *dst++ = static_cast<std::uint8_t>(PixelGreen(p));
            *dst++ = static_cast<std::uint8_t>(PixelRed(p));
            if (alpha) *dst++ = static_cast<std::uint8_t>(PixelAlpha(p));
        }
    }
    return out;
}

bool AddMaskRectangles(const TzpRasterImage& image, int threshold, TGPGraphicsPath& path, std::size_t maxRectangles) {
    struct TRun {
        int X0, X1, Top;
    };
    const TzpRasterImage argb = image.Converted(TzpRasterFormat::rfARGB32);
    const int w = argb.Width(), h = argb.Height();
    // An empty image adds nothing and counts as success.
    if (w <= 0 || h <= 0) return true;
    std::vector<TGPRectF> rects;
    std::vector<TRun> open, next;
    const double sx = 1.0 / w, sy = 1.0 / h;
    auto close = [&](const TRun& run, int bottom) {
        rects.push_back({static_cast<float>(run.X0 * sx), static_cast<float>(-1.0 + run.Top * sy),
                         static_cast<float>((run.X1 - run.X0) * sx), static_cast<float>((bottom - run.Top) * sy)});
    };
    // The extra pass at y = h finds no runs, which closes every run still open.
    for (int y = 0; y <= h; ++y) {
        next.clear();
        if (y < h) {
            const TzpPixel* line = argb.ConstRow(y);
            for (int x = 0; x < w;) {
                if (PixelAlpha(line[x]) < threshold) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < w && PixelAlpha(line[x]) >= threshold) ++x;
                next.push_back({x0, x, y});
            }
        }
        // A run of the same extent as an open one continues it; the others close.
        std::size_t j = 0;
        // Both lists are in ascending X0 order, so one forward index j finds the candidate match
        // for each open run. Runs in next that match nothing start new rectangles at row y.
        for (const TRun& run : open) {
            while (j < next.size() && next[j].X0 < run.X0) ++j;
            if (j < next.size() && next[j].X0 == run.X0 && next[j].X1 == run.X1) {
                next[j].Top = run.Top;
            } else {
                close(run, y);
                // The path is filled only after every rectangle is known, so a false return leaves
                // it unchanged. Exactly maxRectangles rectangles are still accepted.
                if (rects.size() > maxRectangles) return false;
            }
        }
        open.swap(next);
    }
    for (const TGPRectF& r : rects) path.AddRectangle(r);
    return true;
}

TGPStatus PaintImageItem(TGPGraphics& graphics, const TzpPDFImageItem& item, TARGB fillColor, double fillAlpha) {
    // JPEG data goes to the surface as it is stored; kinds other than ikDecoded, and null bitmaps,
    // draw nothing.
    if (item.Kind == TzpImageKind::ikJpeg) return DrawFile(graphics, item.Jpeg, fillAlpha);
    if (item.Kind != TzpImageKind::ikDecoded || item.Bitmap.IsNull()) return Ok;

    if (item.Stencil) {
        TGPGraphicsPath path(FillModeWinding);
        // Pixels with alpha 128 or more count as painted.
        if (AddMaskRectangles(item.Bitmap, 128, path)) {
            if (path.GetPointCount() == 0) return Ok;
            const TGPSolidBrush brush(fillColor);
            return graphics.FillPath(&brush, &path);
        }
        // When there are too many rectangles, the stencil is drawn as a coloured bitmap with
        // opacity 1.0, because the fill colour's alpha is already in its pixels.
        return DrawFile(graphics, EncodeImageBmp(Colorized(item.Bitmap, fillColor)), 1.0);
    }
    const bool transparent = AnyTransparent(item.Bitmap);
    // Translucency counts as true when the image has an alpha below 255 or the fill opacity is
    // below 1; /Interpolate skips the enlargement.
    const TzpRasterImage pixels =
        item.Interpolate ? item.Bitmap : SharpBlocks(item.Bitmap, graphics, transparent || fillAlpha < 1.0);
    // Converting to rfRGB32 makes EncodeImageBmp write the 24-bit form.
    if (!transparent) return DrawFile(graphics, EncodeImageBmp(pixels.Converted(TzpRasterFormat::rfRGB32)), fillAlpha);
    // Blended with what is below it by the surface, on every target.
    return DrawFile(graphics, EncodeImageBmp(pixels), fillAlpha);
}

}  // namespace tolvane
