// PDF files the window tests make: any objects with their cross-reference
// table, and a document whose pages take a while to draw.
#pragma once

#include <string>
#include <vector>

namespace tolvane::test {

// Objects numbered from 1 (the text between "obj" and "endobj"); object 1
// is the catalog.
void WritePdf(const std::string& path, const std::vector<std::string>& objects);

// Many overlapping filled and stroked curves and a line of text on every page.
void WriteBusyPdf(const std::string& path, int pages);

}  // namespace tolvane::test
