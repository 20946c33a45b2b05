// A PDF whose pages take a while to draw: many overlapping filled and
// stroked curves and a line of text on every page.
#pragma once

#include <string>

namespace tolvane::test {

void WriteBusyPdf(const std::string& path, int pages);

}  // namespace tolvane::test
