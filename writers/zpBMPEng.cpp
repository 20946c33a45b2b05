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
    std::vector<std::uint8_t> file;
    if (Monochrome()) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(TPixelFormat::pf1bit);
        bitmap.SetImage(RenderOutputImage());
        ClearOutputMetafile();
        file = bitmap.SaveToBmp(ppmX, ppmY);
    } else {
        // Colour pages go from the page picture's rows to the file's in one
        // pass: the same bytes as through a 24-bit TBitmap, without its copies.
        TzpDib dib = ImageToDib(RenderOutputImage(), 24);
        ClearOutputMetafile();
        file = EncodeBmp(dib, ppmX, ppmY);
    }
    SavePage(file);
}

}  // namespace tolvane
