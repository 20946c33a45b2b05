// The image records of the metafile player: bit-block transfers with and
// without a source, stretched bitmaps, strips, pattern brushes.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gdi/zpEmfPlayerState.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane::emfplay {

// Averages every pixel channel by channel in 64-bit sums, so even the largest bitmap the reader
// accepts cannot overflow them. A bitmap with no pixels yields 0.
TColorRef TzpEmfPlayer::AverageColor(const TzpDib& dib) {
    std::uint64_t sum[3] = {0, 0, 0};
    std::uint64_t n = 0;
    // A negative height marks a top-down bitmap; for an average only the number of rows matters.
    const std::size_t rows = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(dib.Height)));
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = dib.Bits.data() + y * dib.Stride();
        for (std::size_t x = 0; x < static_cast<std::size_t>(dib.Width); ++x) {
            std::uint32_t rgb = 0;
            if (dib.BitCount >= 24) {
                const std::uint8_t* p = row + x * (dib.BitCount / 8);
                // Pixels of 24 and 32 bits are stored blue, green, red, so this packs them as
                // 0xRRGGBB; the fourth byte of a 32-bit pixel is ignored.
                rgb = p[0] | (p[1] << 8) | (p[2] << 16);
            } else {
                const std::size_t bit = x * dib.BitCount;
                // The leftmost pixel sits in the high bits of its byte. At 4 bits, x = 1 gives bit
                // 4 and a shift of 8 - 4 - 4 = 0, the low nibble; at 1 bit, x = 3 gives a shift of
                // 4. An index past the palette counts as black.
                const std::uint32_t index = (row[bit / 8] >> (8 - dib.BitCount - bit % 8)) & ((1u << dib.BitCount) - 1);
                rgb = index < dib.Palette.size() ? dib.Palette[index] : 0;
            }
            sum[0] += (rgb >> 16) & 0xFF;  // red
            sum[1] += (rgb >> 8) & 0xFF;
            sum[2] += rgb & 0xFF;
            ++n;
        }
    }
    if (n == 0) return 0;
    return RGBColor(static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                    static_cast<std::uint8_t>(sum[2] / n));
}

// A raster operation without a source: the destination painted with the
// brush (or black, or white).
void TzpEmfPlayer::PatternFill(const TzpRect& rect, std::uint32_t rop) {
    switch (rop) {
        case PATCOPY: FTarget.FillRect(rect, FTarget.State().Brush); break;
        case BLACKNESS: FTarget.FillRect(rect, StockBrush(BLACK_BRUSH)); break;
        case WHITENESS: FTarget.FillRect(rect, StockBrush(WHITE_BRUSH)); break;
        default: break;  // inverting operations are not drawn
    }
}

void TzpEmfPlayer::BitBlt(const TzpEmrBitmapTransfer& transfer, const TzpEmfRecord& record) {
    // Records of the BitBlt family give the source's top row directly, so no rows are flipped.
    Transfer(record, transfer, false);
}

void TzpEmfPlayer::StretchDIBits(const TzpEmrBitmapTransfer& transfer, const TzpEmfRecord& record) {
    Transfer(record, transfer, true);
}

void TzpEmfPlayer::Transfer(const TzpEmfRecord& record, const TzpEmrBitmapTransfer& t, bool rowsFromBottom) {
    // Without bitmap info the record carries no source, and the raster operation alone paints the
    // destination.
    if (t.InfoSize == 0) {
        PatternFill(t.Dest, t.Rop);
        return;
    }
    const std::optional<TzpDib> dib = ReadTransferDib(record.Data, t);
    // A bitmap the reader refuses draws nothing.
    if (!dib) return;
    // STRETCHDIBITS counts rows from the bottom of a bottom-up bitmap; the others from the top.
    const std::int32_t top = rowsFromBottom && dib->Height > 0
                                 ? ClampToInt32(std::int64_t{dib->Height} - t.YSrc - t.CySrc)
                                 : t.YSrc;
    // For a bottom-up bitmap of height 100 with YSrc 10 and CySrc 20, top is 100 - 10 - 20 = 70,
    // so stored rows 70 to 90 are taken. Right and bottom are summed in 64 bits and clamped.
    const TzpRect source{t.XSrc, top, ClampToInt32(std::int64_t{t.XSrc} + t.CxSrc),
                         ClampToInt32(std::int64_t{top} + t.CySrc)};
    FTarget.StretchDIBits(t.Dest, source, *dib, t.Rop);
}

void TzpEmfPlayer::AlphaBlend(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) {
    // The announced mode is taken and reset before any early return, so it applies to the next
    // alpha-blend record only, whether that record draws or not.
    const TzpBlendMode mode = std::exchange(FNextBlend, TzpBlendMode::Normal);
    std::optional<TzpDib> dib = ReadTransferDib(record.Data, t);
    // Unlike Transfer, a record without a source bitmap draws nothing here.
    if (!dib || t.InfoSize == 0) return;
    if (!AlphaBlendHasPixelAlpha(t.Rop)) MakeOpaque(*dib);  // the constant alpha alone
    // The source extent comes from the record's own source size, so the target stretches it onto
    // the destination.
    const TzpRect source{t.XSrc, t.YSrc, ClampToInt32(std::int64_t{t.XSrc} + t.CxSrc),
                         ClampToInt32(std::int64_t{t.YSrc} + t.CySrc)};
    FTarget.AlphaBlend(t.Dest, source, *dib, AlphaBlendConstant(t.Rop), mode);
}

void TzpEmfPlayer::SetDIBitsToDevice(const TzpEmfRecord& record) {
    const std::optional<TzpDibStrip> strip = ReadSetDibToDevice(record.Data);
    // The strip's rectangles already count rows within the strip alone, and the copy always uses
    // SRCCOPY.
    if (strip) FTarget.StretchDIBits(strip->Dest, strip->Source, strip->Strip, SRCCOPY);
}

}  // namespace tolvane::emfplay
