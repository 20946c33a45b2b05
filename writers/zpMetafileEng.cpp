#include "writers/zpMetafileEng.h"

#include <algorithm>
#include <string_view>

#include "base/zpCodePage1252.h"
#include "base/zpPDFUtils.h"
#include "platform/gdi/zpWmfWriter.h"

namespace tolvane {

namespace {

bool NamesWmf(std::string_view name) {
    constexpr std::string_view kWmf = ".wmf";
    return name.size() >= kWmf.size() && SameTextAscii(name.substr(name.size() - kWmf.size()), kWmf);
}

}  // namespace

bool TzpMetafileEngine::HoldsText(const TzpTextItem& item) const {
    if (FEnhanced && !SameTextAscii(FileExtension(), "wmf")) return true;
    if (item.Portable) {
        const std::u16string& text = item.Portable->Text;
        return std::all_of(text.begin(), text.end(), [](char16_t c) { return UnicodeToCp1252(c).has_value(); });
    }
    if (item.GlyphIndices || item.Lines.empty()) return item.Lines.empty();
    if (item.Font.Charset() == SYMBOL_CHARSET) return true;
    const std::u16string& text = item.Lines.front();
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return UnicodeToCp1252(c).has_value(); });
}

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
