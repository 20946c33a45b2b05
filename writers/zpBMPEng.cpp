#include "writers/zpBMPEng.h"

#include <cmath>

#include "platform/vcl/zpBitmap.h"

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
    std::vector<std::uint8_t> file;
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(Monochrome() ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
        bitmap.SetImage(RenderOutputImage());
        ClearOutputMetafile();
        // The file declares the picture's own resolution, so that it prints at the page's size.
        file = bitmap.SaveToBmp(PixelsPerMeter(OutputDpiX()), PixelsPerMeter(OutputDpiY()));
    }
    SavePage(file);
}

}  // namespace tolvane
