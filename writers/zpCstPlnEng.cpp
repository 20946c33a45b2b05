/*
 * Appends table-of-contents entries in call order, pointing at the current page or at a given
 * page.
 */
#include "writers/zpCstPlnEng.h"

namespace tolvane {

void TzpCustomPlainsheetEngine::AddTOCItem(std::u16string_view title, int level) {
    AddTOCItemAt(title, CurrentPage(), level);
}

void TzpCustomPlainsheetEngine::AddTOCItemAt(std::u16string_view title, int page, int level) {
    // A negative level is stored as 0.
    FTOCItems.push_back({std::u16string(title), page, level < 0 ? 0 : level});
}

}  // namespace tolvane
