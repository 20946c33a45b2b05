// The base of the engines that write pages as plain sheets of markup rather
// than pictures (the SVG engine). It adds its own preferences and a table of
// contents that callers may fill; the page cycle is the framework's.
#pragma once

#include <string>
#include <vector>

#include "engine/zpCstDocEng.h"

namespace tolvane {

class TzpPlainSheetPreferences {
public:
    // Web and mail addresses in text become links.
    bool ActiveHyperLinks = true;
};

// One entry of the table of contents: its title, the page it points at and
// its depth (0 for the top level).
struct TzpTOCItem {
    std::u16string Title;
    int Page = 0;
    int Level = 0;
};

class TzpCustomPlainsheetEngine : public TzpCustomDocumentEngine {
public:
    TzpPlainSheetPreferences& PlainPreferences() { return FPlainPreferences; }
    const TzpPlainSheetPreferences& PlainPreferences() const { return FPlainPreferences; }

    const std::vector<TzpTOCItem>& TOCItems() const { return FTOCItems; }
    // An entry pointing at the current page.
    void AddTOCItem(std::u16string_view title, int level = 0);
    void AddTOCItemAt(std::u16string_view title, int page, int level = 0);

private:
    TzpPlainSheetPreferences FPlainPreferences;
    std::vector<TzpTOCItem> FTOCItems;
};

}  // namespace tolvane
