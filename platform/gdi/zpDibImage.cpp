/*
 * Converts device-independent bitmaps (DIBs) to and from Qt images, scales pictures by nearest
 * neighbour, and evaluates ternary raster operations on single pixels. DibToImage decodes the
 * palette and packed bit counts into an opaque RGB32 picture of a clipped source rectangle.
 * PremultipliedDibToImage and AlphaBlendPicture build on it, putting back the 32-bit alpha bytes
 * and a constant opacity. PremultipliedDib writes the reverse layout: bottom-up rows of blue,
 * green, red and alpha. The raster-operation helpers read bits 16 to 23 of an operation code as an
 * eight-entry truth table.
 */
#include "platform/gdi/zpDibImage.h"

#include <algorithm>
#include <utility>

#include <QPainter>

#include "platform/gdi/zpEmfRecords.h"

namespace tolvane {

namespace {

// Bits 16 to 23 of a ternary operation code, the truth table that the helpers below test.
std::uint8_t RopIndex(std::uint32_t rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }

// Palette entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. An index past
// the palette reads as black.
QRgb PaletteColor(const TzpDib& dib, std::size_t index) {
    if (index >= dib.Palette.size()) return qRgb(0, 0, 0);
    const std::uint32_t c = dib.Palette[index];
    return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

}  // namespace

TzpRasterImage DibToImage(const TzpDib& dib, const TzpRect& source, TzpPoint& origin) {
    origin = {};
    const int bpp = dib.BitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    // INT32_MIN is rejected because its negation below would not fit a 32-bit value. Width and
    // height are widened to 64 bits so the area check cannot overflow.
    if (dib.Width <= 0 || dib.Height == 0 || dib.Height == INT32_MIN) return {};
    const std::int64_t width = dib.Width;
    const std::int64_t height = dib.Height < 0 ? -static_cast<std::int64_t>(dib.Height) : dib.Height;
    // A positive height stores the bottom row first. A negative height stores rows top to bottom.
    const bool bottomUp = dib.Height > 0;

    // The picked rectangle, normalised and clipped to the bitmap.
    std::int64_t left = std::min<std::int64_t>(source.left, source.right);
    std::int64_t right = std::max<std::int64_t>(source.left, source.right);
    std::int64_t top = std::min<std::int64_t>(source.top, source.bottom);
    std::int64_t bottom = std::max<std::int64_t>(source.top, source.bottom);
    left = std::clamp<std::int64_t>(left, 0, width);
    right = std::clamp<std::int64_t>(right, 0, width);
    top = std::clamp<std::int64_t>(top, 0, height);
    bottom = std::clamp<std::int64_t>(bottom, 0, height);
    // A rectangle lying wholly outside the bitmap clamps to zero width or height and gives a null
    // image.
    if (right <= left || bottom <= top) return {};
    if ((right - left) * (bottom - top) > kMaxDibPixels) return {};

    // Rows are padded to whole 32-bit words. For example, width 3 at 24 bits gives (72 + 31) / 32
    // = 3 words, so a stride of 12 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    QImage image(static_cast<int>(right - left), static_cast<int>(bottom - top), QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(qRgb(0, 0, 0));

    for (std::int64_t y = top; y < bottom; ++y) {
        // For example, with a height of 10 in bottom-up order, the picture's row 0 is stored row
        // 9.
        const std::int64_t storedRow = bottomUp ? height - 1 - y : y;
        // Rows past the bits stay black (checked before multiplying, which could overflow).
        if (static_cast<std::size_t>(storedRow) >= dib.Bits.size() / stride + 1) continue;
        const std::size_t rowStart = static_cast<std::size_t>(storedRow) * stride;
        if (rowStart >= dib.Bits.size()) continue;
        const std::uint8_t* row = dib.Bits.data() + rowStart;
        const std::size_t available = std::min(stride, dib.Bits.size() - rowStart);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y - top)));
        for (std::int64_t x = left; x < right; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bpp;
            const std::size_t byte = bit / 8;
            // Stops the row at the first pixel whose bytes run past the end of the bits. The rest
            // of that row stays black from the fill.
            if (byte + (bpp >= 8 ? bpp / 8 : 1) > available) break;
            QRgb value = qRgb(0, 0, 0);
            switch (bpp) {
                // The most significant bit is the leftmost pixel.
                case 1: value = PaletteColor(dib, (row[byte] >> (7 - bit % 8)) & 0x01); break;
                // Since bit % 8 is 0 or 4, the shift is 4 or 0, so the high nibble is the left
                // pixel.
                case 4: value = PaletteColor(dib, (row[byte] >> (4 - bit % 8)) & 0x0F); break;
                case 8: value = PaletteColor(dib, row[byte]); break;
                case 16: {  // 5-5-5
                    const unsigned v = row[byte] | (row[byte + 1] << 8);
                    // Repeats the top bits to widen 5 bits to 8, so 31 becomes 248 | 7 = 255 and
                    // 16 becomes 128 | 4 = 132.
                    const auto expand = [](unsigned c) { return static_cast<int>((c << 3) | (c >> 2)); };
                    value = qRgb(expand((v >> 10) & 0x1F), expand((v >> 5) & 0x1F), expand(v & 0x1F));
                    break;
                }
                default:  // 24 and 32: blue, green, red (then a byte the transfer ignores)
                    value = qRgb(row[byte + 2], row[byte + 1], row[byte]);
                    break;
            }
            out[x - left] = value;
        }
    }
    // Reports the clipped corner, so callers know where the picture sits in the bitmap even when
    // the request was clipped.
    origin = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
    return TzpRasterImage(std::move(image));
}

TzpDib PremultipliedDib(const QImage& source) {
    TzpDib dib;
    if (source.isNull()) return dib;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    dib.Width = image.width();
    dib.Height = image.height();
    dib.BitCount = 32;
    const std::size_t stride = dib.Stride();
    // Rows are zero-filled first, so the stride's padding bytes are zero.
    dib.Bits.assign(stride * static_cast<std::size_t>(dib.Height), 0);
    for (int y = 0; y < dib.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Qt rows run from the top; DIB rows are written from the bottom, so image row y goes to
        // stored row height − 1 − y.
        std::uint8_t* dst = dib.Bits.data() + static_cast<std::size_t>(dib.Height - 1 - y) * stride;
        for (int x = 0; x < dib.Width; ++x, dst += 4) {
            const QRgb c = line[x];
            dst[0] = static_cast<std::uint8_t>(qBlue(c));
            dst[1] = static_cast<std::uint8_t>(qGreen(c));
            dst[2] = static_cast<std::uint8_t>(qRed(c));
            dst[3] = static_cast<std::uint8_t>(qAlpha(c));
        }
    }
    return dib;
}

QImage PremultipliedDibToImage(const TzpDib& dib, const TzpRect& source, TzpPoint& origin, bool pixelAlpha) {
    const TzpRasterImage colours = DibToImage(dib, source, origin);
    if (colours.IsNull()) return {};
    QImage image = colours.QtImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only 32-bit bitmaps carry alpha, so other bit counts and callers that ignore pixel alpha
    // keep the opaque conversion.
    if (dib.BitCount != 32 || !pixelAlpha) return image;
    const std::int64_t height = dib.Height < 0 ? -static_cast<std::int64_t>(dib.Height) : dib.Height;
    const std::size_t stride = dib.Stride();
    for (int y = 0; y < image.height(); ++y) {
        // Uses the same row order as DibToImage, shifted by the origin it reported.
        const std::int64_t storedRow = dib.Height > 0 ? height - 1 - (origin.y + y) : origin.y + y;
        const std::size_t rowStart = static_cast<std::size_t>(storedRow) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t at = rowStart + 4 * static_cast<std::size_t>(origin.x + x) + 3;
            // Alpha bytes beyond the bits count as fully transparent.
            const int a = at < dib.Bits.size() ? dib.Bits[at] : 0;
            const QRgb c = out[x];
            // Clamping each channel to alpha keeps the pixel a valid premultiplied value even when
            // the stored colours exceed their alpha.
            out[x] = qRgba(std::min(qRed(c), a), std::min(qGreen(c), a), std::min(qBlue(c), a), a);
        }
    }
    return image;
}

TzpRasterImage AlphaBlendPicture(const TzpDib& dib, const TzpRect& source, std::uint32_t function) {
    TzpPoint origin;
    QImage picture = PremultipliedDibToImage(dib, source, origin, AlphaBlendHasPixelAlpha(function));
    if (picture.isNull()) return {};
    // Applying the constant opacity by painting onto a transparent image scales colour and alpha
    // together. A constant of 255 skips this step.
    if (const std::uint8_t constant = AlphaBlendConstant(function); constant != 255) {
        QImage faded(picture.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(constant / 255.0);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = std::move(faded);
    }
    return TzpRasterImage(picture.convertToFormat(QImage::Format_ARGB32));
}

bool AnyTranslucent(const QImage& source) {
    if (!source.hasAlphaChannel()) return false;
    // Other depths are converted so each scan line can be read as 32-bit QRgb values.
    const QImage image = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return true;
    }
    return false;
}

void MakeOpaque(TzpDib& dib) {
    if (dib.BitCount != 32) return;
    // Byte 3 of each 4-byte pixel is alpha. A trailing partial pixel is left as it is.
    for (std::size_t i = 3; i < dib.Bits.size(); i += 4) dib.Bits[i] = 0xFF;
}

QImage ResampleInto(const QImage& picture, const QTransform& toImage, const QRect& area) {
    bool invertible = false;
    const QTransform back = toImage.inverted(&invertible);
    if (!invertible || area.isEmpty() || picture.isNull()) return {};
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    const double w = picture.width(), h = picture.height();
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            // Maps the centre of each destination pixel back into the picture through the inverse
            // transform. The result does not depend on how large the scale is.
            const QPointF at = back.map(QPointF(area.x() + x + 0.5, area.y() + y + 0.5));
            // The negated test also rejects NaN coordinates.
            if (!(at.x() >= 0 && at.x() < w && at.y() >= 0 && at.y() < h)) {
                line[x] = 0;
                continue;
            }
            // Setting the alpha byte makes every covered sample opaque, whatever alpha the picture
            // had.
            line[x] = picture.pixel(static_cast<int>(at.x()), static_cast<int>(at.y())) | 0xFF000000u;
        }
    }
    return out;
}

bool RopUsesSource(std::uint32_t rop) {
    const std::uint8_t i = RopIndex(rop);
    // Bits 2, 3, 6 and 7 of the index have source 1; shifting by 2 lines them up with their
    // source-0 partners under mask 0x33. If every pair matches, the source is not read. For
    // example, 0xF0 gives 0x30 on both sides (no source), while 0xCC gives 0x33 against 0x00
    // (source used).
    return ((i >> 2) & 0x33) != (i & 0x33);
}

bool RopUsesPattern(std::uint32_t rop) {
    const std::uint8_t i = RopIndex(rop);
    // The high nibble covers pattern 1 and the low nibble pattern 0, so 0xCC (nibbles C and C)
    // ignores the pattern while 0x5A (5 and A) reads it.
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

TzpPixel ApplyRop(std::uint32_t rop, TzpPixel source, TzpPixel destination, TzpPixel pattern) {
    const std::uint8_t index = RopIndex(rop);
    const std::uint32_t s = source & 0xFFFFFF;
    const std::uint32_t d = destination & 0xFFFFFF;
    const std::uint32_t p = pattern & 0xFFFFFF;
    std::uint32_t result = 0;
    // Bit (P·4 + S·2 + D) of the index is the result for those input bits.
    for (int combo = 0; combo < 8; ++combo) {
        if (((index >> combo) & 1) == 0) continue;
        const std::uint32_t mp = (combo & 4) ? p : ~p;
        const std::uint32_t ms = (combo & 2) ? s : ~s;
        const std::uint32_t md = (combo & 1) ? d : ~d;
        // Each set bit adds the channel bits where P, S and D match that combination. For example,
        // 0xCC sets combinations 2, 3, 6 and 7, whose union is exactly S.
        result |= mp & ms & md;
    }
    return 0xFF000000u | (result & 0xFFFFFF);
}

}  // namespace tolvane
