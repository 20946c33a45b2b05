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
    TzpRasterImage picture = RenderOutputImage();
    ClearOutputMetafile();
    QueuePageFile([picture = std::move(picture), quality = FQuality, progressive = FProgressive,
                   format = Monochrome() ? TPixelFormat::pf1bit : PixelFormat()](std::size_t) {
        TJPEGImage jpeg;
        jpeg.SetCompressionQuality(quality);
        jpeg.SetProgressiveEncoding(progressive);
        {
            TBitmap bitmap;
            bitmap.SetPixelFormat(format);
            bitmap.SetImage(picture);
            jpeg.Assign(bitmap);
        }
        return jpeg.SaveToBytes();
    });
}

}  // namespace tolvane
