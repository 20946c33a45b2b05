#include "writers/zpPNGEng.h"

#include "platform/vcl/zpDateTime.h"

namespace tolvane {

TzpPNGEngine::TzpPNGEngine() {
    SetFileExtension("png");
    SetFileDescription("Portable Network Graphics");
}

void TzpPNGEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    TzpRasterImage picture = RenderOutputImage();
    ClearOutputMetafile();
    const TzpDocInfo& info = DocInfo();
    TzpPNGTexts texts{info.Title,   info.Author, info.Creator, PNGCopyrightNotice(CurrentYear()),
                      info.Subject, info.Keywords};
    QueuePageFile([this, picture = std::move(picture), texts = std::move(texts),
                   settings = FSettings](std::size_t slot) {
        return EncodePNG(PixelBufferOf(picture), settings, texts, SlotCompressor(slot));
    });
}

}  // namespace tolvane
