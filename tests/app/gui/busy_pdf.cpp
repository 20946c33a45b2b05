/*
 * Writes PDF files for the window tests. WritePdf numbers the given objects from 1, records the
 * byte offset of each and appends the cross-reference table and a trailer rooted at object 1.
 * WriteBusyPdf lists the catalog, the page tree and a Helvetica font, then a page object and a
 * content stream per page, and hands the list to WritePdf.
 */
#include "busy_pdf.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tolvane::test {

namespace {

// Curves per page, which sets how long each page takes to draw.
constexpr int kCurvesPerPage = 3000;

std::string PageContent(int page) {
    std::string content = "BT /F1 24 Tf 72 740 Td (Busy page " + std::to_string(page) + ") Tj ET\n";
    char operation[160];
    for (int i = 0; i < kCurvesPerPage; ++i) {
        // Positions shift with the curve and the page and stay within 0..519 and 0..679.
        const int x = (i * 37 + page * 11) % 520;
        const int y = (i * 53 + page * 7) % 680;
        std::snprintf(operation, sizeof operation, "%.2f %.2f %.2f rg %d %d m %d %d %d %d %d %d c h B\n",
                      (i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, x + 20, y + 20, x + 90, y + 110, x - 40,
                      y + 60, x + 70, y);
        content += operation;
    }
    return content;
}

}  // namespace

void WriteBusyPdf(const std::string& path, int pages) {
    std::vector<std::string> objects;
    std::string kids;
    // Page n (from 0) is object 4 + 2n and its content is 5 + 2n; with two pages the list is "4 0
    // R 6 0 R ".
    for (int page = 0; page < pages; ++page) kids += std::to_string(4 + 2 * page) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 0; page < pages; ++page) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(5 + 2 * page) + " 0 R >>");
        const std::string content = PageContent(page + 1);
        // Length counts only the content; the newline added before endstream lies outside it.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    WritePdf(path, objects);
}

void WritePdf(const std::string& path, const std::vector<std::string>& objects) {
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (const std::size_t offset : offsets) {
        // Each entry is 20 bytes: a 10-digit offset, generation 00000, n, a space and a newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    std::ofstream out(path, std::ios::binary);
    out << file;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tolvane::test
