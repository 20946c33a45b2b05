#include "writers/zpPNGEng.h"

#include "platform/vcl/zpDateTime.h"

namespace tolvane {

TzpPNGEngine::TzpPNGEngine() {
    SetFileExtension("png");
    SetFileDescription("Portable Network Graphics");
}

void TzpPNGEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    Bytes file;
    {
        const TzpRasterImage picture = RenderOutputImage();
        ClearOutputMetafile();
        const TzpPixelBuffer buffer = PixelBufferOf(picture);
        const TzpDocInfo& info = DocInfo();
        const TzpPNGTexts texts{info.Title,   info.Author, info.Creator, PNGCopyrightNotice(CurrentYear()),
                                info.Subject, info.Keywords};
        file = EncodePNG(buffer, FSettings, texts);
    }
    SavePage(file);
}

}  // namespace tolvane
