#include "writers/zpPNGEng.h"

#include <QDate>

namespace tolvane {

TzpPNGEngine::TzpPNGEngine() {
    SetFileExtension("png");
    SetFileDescription("Portable Network Graphics");
}

void TzpPNGEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    Bytes file;
    {
        const QImage picture = RenderOutputImage();
        ClearOutputMetafile();
        TzpPixelBuffer buffer;
        buffer.Width = picture.width();
        buffer.Height = picture.height();
        buffer.Stride = picture.bytesPerLine();
        buffer.Rows = picture.constBits();
        buffer.Layout = TzpPixelLayout::plRGB32;
        const TzpDocInfo& info = DocInfo();
        const TzpPNGTexts texts{info.Title,   info.Author, info.Creator, PNGCopyrightNotice(QDate::currentDate().year()),
                                info.Subject, info.Keywords};
        file = EncodePNG(buffer, FSettings, texts);
    }
    SavePage(file);
}

}  // namespace tolvane
