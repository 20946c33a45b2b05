#include "writers/zpJPEGEng.h"

#include <algorithm>

#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpJPEGImage.h"

namespace tolvane {

TzpJPEGEngine::TzpJPEGEngine() {
    SetFileExtension("jpg");
    SetFileDescription("JPEG File Interchange Format");
}

void TzpJPEGEngine::SetQuality(int quality) { FQuality = std::clamp(quality, 1, 100); }

void TzpJPEGEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(FQuality);
    jpeg.SetProgressiveEncoding(FProgressive);
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(Monochrome() ? TPixelFormat::pf1bit : PixelFormat());
        bitmap.SetImage(RenderOutputImage());
        ClearOutputMetafile();
        jpeg.Assign(bitmap);
    }
    SavePage(jpeg.SaveToBytes());
}

}  // namespace tolvane
