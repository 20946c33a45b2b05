#include "writers/zpMetafileEng.h"

#include <string_view>

#include "base/zpPDFUtils.h"
#include "platform/gdi/zpWmfWriter.h"

namespace tolvane {

namespace {

bool NamesWmf(std::string_view name) {
    constexpr std::string_view kWmf = ".wmf";
    return name.size() >= kWmf.size() && SameTextAscii(name.substr(name.size() - kWmf.size()), kWmf);
}

}  // namespace

void TzpMetafileEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    const TMetafile* metafile = OutputMetafile();
    if (metafile == nullptr || !metafile->HasRecording()) return;
    if (Preferences().OutputToUserStream) {
        AppendToUserStream(metafile->SaveToBytes());
    } else {
        const std::string name = PageFileName();
        if (NamesWmf(name))
            SaveOutputFile(name, ConvertToPlaceableWmf(metafile->Recording()));
        else
            SaveOutputFile(name, metafile->SaveToBytes());
    }
    ClearOutputMetafile();
}

TzpEMFEngine::TzpEMFEngine() : TzpMetafileEngine(true) {
    SetFileExtension("emf");
    SetFileDescription("Enhanced Metafiles");
}

TzpWMFEngine::TzpWMFEngine() : TzpMetafileEngine(false) {
    SetFileExtension("wmf");
    SetFileDescription("Windows Metafiles");
}

}  // namespace tolvane
