#include "writers/zpBMPEng.h"

#include <cmath>

#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpBmpCodec.h"

namespace tolvane {

namespace {

int PixelsPerMeter(double dpi) { return static_cast<int>(std::lround(dpi / 0.0254)); }

}  // namespace

TzpBMPEngine::TzpBMPEngine() {
    SetFileExtension("bmp");
    SetFileDescription("Windows Bitmap");
}

void TzpBMPEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    // The file declares the picture's own resolution, so that it prints at the page's size.
    const int ppmX = PixelsPerMeter(OutputDpiX()), ppmY = PixelsPerMeter(OutputDpiY());
    TzpRasterImage picture = RenderOutputImage();
    ClearOutputMetafile();
    QueuePageFile([picture = std::move(picture), ppmX, ppmY, monochrome = Monochrome()](std::size_t) {
        if (monochrome) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(TPixelFormat::pf1bit);
            bitmap.SetImage(picture);
            return bitmap.SaveToBmp(ppmX, ppmY);
        }
        // Colour pages go from the page picture's rows to the file's in one
        // pass: the same bytes as through a 24-bit TBitmap, without its copies.
        return EncodeBmp(ImageToDib(picture, 24), ppmX, ppmY);
    });
}

}  // namespace tolvane
