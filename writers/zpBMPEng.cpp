#include "writers/zpBMPEng.h"

#include "platform/vcl/zpBitmap.h"

namespace tolvane {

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
        file = bitmap.SaveToBmp();
    }
    SavePage(file);
}

}  // namespace tolvane
