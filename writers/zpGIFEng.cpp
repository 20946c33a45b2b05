/*
 * Encodes an indexed picture as a one-image GIF in memory through giflib, and has the GIF engine
 * queue each page for that encoding. At page end the engine plays the output metafile onto a
 * raster image on this thread. A pipeline worker then passes that image through a bitmap of 1 or
 * 24 bits, reads it back as 32-bit pixels, reduces it to a palette and encodes it. Every giflib
 * failure becomes an exception.
 */
#include "writers/zpGIFEng.h"

#include <gif_lib.h>

#include <memory>
#include <span>
#include <string>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "platform/vcl/zpBitmap.h"

namespace tolvane {

namespace {

// giflib's write callback: UserData is the vector given to EGifOpen, so each block is appended and
// its full length is reported as written.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

[[noreturn]] void RaiseGifError(int code) {
    const char* text = GifErrorString(code);
    throw Exception(std::string("GIF encoding failed: ") + (text != nullptr ? text : "unknown error"));
}

// Closes a GIF left open when an error is thrown; the close error is ignored because an exception
// is already under way.
struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};
struct TColorMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The palette in a table of 2, 4, ... 256 entries, the rest black; its bit count.
std::unique_ptr<ColorMapObject, TColorMapFree> ColorTable(const std::vector<TzpPaletteColor>& palette, int& bits) {
    // This is the smallest bit count, at least 1, whose table holds the palette. For example, 3
    // colours give 2 bits and 4 entries, and 1 colour still gives 2 entries.
    bits = 1;
    while ((std::size_t{1} << bits) < palette.size()) ++bits;
    std::vector<GifColorType> colors(std::size_t{1} << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i].R, palette[i].G, palette[i].B};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    if (map == nullptr) RaiseGifError(E_GIF_ERR_NOT_ENOUGH_MEM);
    return std::unique_ptr<ColorMapObject, TColorMapFree>(map);
}

void Check(int result, const GifFileType* gif) {
    if (result == GIF_ERROR) RaiseGifError(gif->Error);
}

}  // namespace

void CheckGIFSize(int width, int height) {
    if (width > kMaxGIFSide || height > kMaxGIFSide) throw ELimitExceeded(LimitMessage("GIF picture side", kMaxGIFSide));
}

std::vector<std::uint8_t> EncodeGIF(const TzpIndexedPicture& picture) {
    CheckGIFSize(picture.Width, picture.Height);
    std::vector<std::uint8_t> out;
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&out, AppendToBytes, &error));
    if (!gif) RaiseGifError(error);
    int bits = 1;
    const auto map = ColorTable(picture.Palette, bits);
    // The screen's colour resolution is the table's bit count, with background index 0 and the
    // table as global map. The image then covers the whole screen, with no local map and no
    // interlacing.
    Check(EGifPutScreenDesc(gif.get(), picture.Width, picture.Height, bits, 0, map.get()), gif.get());
    Check(EGifPutImageDesc(gif.get(), 0, 0, picture.Width, picture.Height, false, nullptr), gif.get());
    std::vector<GifPixelType> row(static_cast<std::size_t>(picture.Width));
    for (int y = 0; y < picture.Height; ++y) {
        const auto first = picture.Indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width;
        std::copy(first, first + picture.Width, row.begin());
        Check(EGifPutLine(gif.get(), row.data(), picture.Width), gif.get());
    }
    // Closing writes the trailer.
    GifFileType* closing = gif.release();
    if (EGifCloseFile(closing, &error) == GIF_ERROR) RaiseGifError(error);
    return out;
}

TzpGIFEngine::TzpGIFEngine() { SetFileExtension("gif"); }

void TzpGIFEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    TzpRasterImage rendered = RenderOutputImage();
    ClearOutputMetafile();
    // The rendered image is moved into the job and Monochrome is read now, because the encode runs
    // on a worker and must not touch the engine.
    QueuePageFile([rendered = std::move(rendered), monochrome = Monochrome()](std::size_t) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(monochrome ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
        bitmap.SetImage(rendered);
        // Whatever format the bitmap holds, its pixels are read back as 32-bit RGB, the form
        // IndexPicture takes.
        const TzpRasterImage picture = bitmap.Raster().Converted(TzpRasterFormat::rfRGB32);
        const int width = picture.Width(), height = picture.Height();
        // Checked before indexing, so an oversized page fails before any palette work is done.
        CheckGIFSize(width, height);
        // Rows of 32-bit pixels follow one another without padding.
        const std::span<const std::uint32_t> pixels(picture.ConstRow(0),
                                                    static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        return EncodeGIF(IndexPicture(pixels, width, height));
    });
}

}  // namespace tolvane
