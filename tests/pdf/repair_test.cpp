// Damaged files that every mainstream reader repairs: cross-reference data
// that cannot be used is rebuilt by scanning the file, and damage inside one
// optional value ends that value only.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "pdf/zpFilters.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::LoadPdf;
using test::PdfBuilder;

// Replaces the first occurrence of `from`, which the case relies on.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Throwing when from is missing keeps a case from testing the undamaged file without notice.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
    return text.replace(at, from.size(), to);
}

// Two pages of different widths with a content stream each, and an outline.
PdfBuilder TwoPageBuilder() {
    // Object numbers 7 and 8 are left unused. Object 9 is reachable only through the catalog's
    // /Outlines.
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 5 0 R >>");
    b.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 6 0 R >>");
    b.Stream(5, "", "0 0 m 1 1 l S");
    b.Stream(6, "", "0 0 m 2 2 l S");
    b.Object(9, "<< /Count 0 >>");
    return b;
}

std::string Contents(TzpPDFDocument& doc, int page) {
    // The page's /Contents is resolved fully and then decoded. Anything that is not a stream shows
    // as "<no stream>", so a test fails on a readable value.
    const TzpPDFObjectPtr contents = doc.ResolveDeep(doc.PageDict(page)->Lookup("/Contents"));
    const auto* stream = Cast<TzpPDFStreamObject>(contents.get());
    return stream ? std::string(doc.DecodeStream(*stream)->View()) : "<no stream>";
}

// The two-page file whose catalog, pages and contents live in an object
// stream, described by a cross-reference stream.
std::string CompressedTwoPages() {
    // ObjectStreamData sets first, and its value is what the object stream's /First entry carries.
    int first = 0;
    const std::string members = test::ObjectStreamData(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 5 0 R >>"},
         {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 6 0 R >>"}},
        first);
    PdfBuilder b;
    b.Stream(5, "", "0 0 m 1 1 l S");
    b.Stream(6, "", "0 0 m 2 2 l S");
    b.Stream(7, "/Type /ObjStm /N 4 /First " + std::to_string(first) + " /Filter /FlateDecode",
             test::Deflate(members));
    // Object 10 is the cross-reference stream. It places objects 1 to 4 in object stream 7 at
    // indexes 0 to 3, so only 5, 6 and 7 appear as plain objects.
    return b.BuildWithXRefStream(10, "/Root 1 0 R", {{1, {7, 0}}, {2, {7, 1}}, {3, {7, 2}}, {4, {7, 3}}});
}

// The cross-reference entry of object `number` (its offset and generation).
std::string EntryOf(const std::string& file, int number) {
    // Adding one skips the newline found before the header. The offset is then padded to ten
    // digits, so 123 becomes "0000000123 00000 n", the leading part of a table entry.
    std::string offset = std::to_string(file.find("\n" + std::to_string(number) + " 0 obj") + 1);
    return std::string(10 - offset.size(), '0') + offset + " 00000 n";
}

struct RepairCase {
    const char* name;
    std::function<std::string()> bytes;
};

// Lets gtest print a case by its name instead of its std::function.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

std::vector<RepairCase> RepairCases() {
    const auto plain = [] { return TwoPageBuilder().Build(); };
    // Each case builds a fresh file and breaks one part of the cross-reference data. It may cut
    // the table or stop 40 bytes in, or shift every offset with an added comment line. It may move
    // startxref past the end, rename it or set it to 12, or damage the xref or trailer keyword.
    // Other cases add an entry numbered 99999999, drop /Root, point one entry at another object,
    // or cut away the cross-reference stream.
    return {
        {"truncated_before_xref", [=] { const std::string f = plain(); return f.substr(0, f.rfind("\nxref\n")); }},
        {"truncated_in_xref", [=] { const std::string f = plain(); return f.substr(0, f.rfind("\nxref\n") + 40); }},
        {"offsets_shifted",
         [=] { return Replaced(plain(), "%PDF-1.4\n", "%PDF-1.4\n% a comment an editor added later\n"); }},
        {"startxref_past_end",
         [=] { std::string f = plain(); return f.replace(f.rfind("startxref") + 10, std::string::npos, "99999999\n%%EOF\n"); }},
        {"startxref_missing", [=] { return Replaced(plain(), "startxref", "startxrex"); }},
        {"xref_keyword_damaged", [=] { return Replaced(plain(), "\nxref\n", "\nxreX\n"); }},
        {"subsection_header_damaged", [=] { return Replaced(plain(), "xref\n0 ", "xref\nA "); }},
        {"entry_past_object_number_limit",
         [=] { return Replaced(plain(), "\ntrailer", "\n99999999 1\n0000000009 00000 n\r\ntrailer"); }},
        {"trailer_without_root", [=] { return Replaced(plain(), "/Root 1 0 R", ""); }},
        {"trailer_keyword_damaged", [=] { return Replaced(plain(), "trailer", "trai1er"); }},
        {"prev_points_nowhere",
         [=] {
             // An update replaces object 9. The number after its "/Prev " is then swapped for 17,
             // and everything from the next space on is kept.
             PdfBuilder update;
             update.Object(9, "<< /Count 0 /Updated true >>");
             const std::string f = update.AppendUpdate(plain());
             const std::size_t prev = f.rfind("/Prev ") + 6;
             return f.substr(0, prev) + "17" + f.substr(f.find(' ', prev));
         }},
        {"one_entry_points_elsewhere",
         [=] { const std::string f = plain(); return Replaced(f, EntryOf(f, 3), EntryOf(f, 4)); }},
        {"entry_offset_off_by_some_bytes",
         [=] {
             const std::string f = plain();
             std::string entry = EntryOf(f, 5);
             entry[9] = static_cast<char>(entry[9] + 1);  // one byte later: inside "5 0 obj"
             return Replaced(f, EntryOf(f, 5), entry);
         }},
        {"junk_before_header", [=] { return std::string(1000, '#') + "\n" + plain(); }},
        {"object_stream_xref_stream_lost",
         [] { const std::string f = CompressedTwoPages(); return f.substr(0, f.rfind("10 0 obj")); }},
        {"object_stream_startxref_wrong",
         [] { std::string f = CompressedTwoPages(); return f.replace(f.rfind("startxref") + 10, std::string::npos, "12\n%%EOF\n"); }},
    };
}

class Repair : public ::testing::TestWithParam<RepairCase> {};

// Every damaged file must load, give both pages with widths 100 and 200 and their content streams,
// and report exactly one warning starting "Cross-reference rebuilt".
TEST_P(Repair, RebuildsTheCrossReferenceAndReadsEveryPage) {
    std::vector<std::string> warnings;
    std::unique_ptr<TzpPDFDocument> doc;
    ASSERT_NO_THROW(doc = LoadPdf(GetParam().bytes(), &warnings));
    ASSERT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[0], 100);
    EXPECT_EQ(doc->GetPageSize(2, TzpMeasurementUnit::muPoints)[0], 200);
    EXPECT_EQ(Contents(*doc, 1), "0 0 m 1 1 l S");
    EXPECT_EQ(Contents(*doc, 2), "0 0 m 2 2 l S");
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.starts_with("Cross-reference rebuilt"); }),
              1);
}

// Cases are named by their name field, so a failure reads like ".../offsets_shifted".
INSTANTIATE_TEST_SUITE_P(Damaged, Repair, ::testing::ValuesIn(RepairCases()),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

// The warnings vector is shared across both loads, so the second check covers both undamaged
// files.
TEST(Repair, WellFormedFilesAreNotRebuilt) {
    std::vector<std::string> warnings;
    const auto doc = LoadPdf(TwoPageBuilder().Build(), &warnings);
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_TRUE(warnings.empty());
    const auto compressed = LoadPdf(CompressedTwoPages(), &warnings);
    EXPECT_EQ(compressed->PageCount(), 2);
    EXPECT_TRUE(warnings.empty());
}

TEST(Repair, TheLastTrailerThatNamesACatalogWins) {
    // An update replaces the catalog with one whose only page is 200 wide;
    // with its cross-reference lost, the update's trailer still decides.
    PdfBuilder update;
    update.Object(11, "<< /Type /Catalog /Pages 12 0 R >>");
    update.Object(12, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    std::string f = update.AppendUpdate(TwoPageBuilder().Build(), "/Root 11 0 R");
    // Pointing startxref at offset 5, inside the header, forces a rebuild. The rebuild must still
    // take the update's trailer, whose catalog 11 lists only page 4.
    f = f.replace(f.rfind("startxref") + 10, std::string::npos, "5\n%%EOF\n");
    const auto doc = LoadPdf(f);
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[0], 200);
}

TEST(Repair, AFileWithoutObjectsStillFails) {
    // A header alone, or one page object with no catalog, leaves nothing to build a document from,
    // so loading throws.
    for (const std::string& bytes : {std::string("%PDF-1.4\n"), std::string("%PDF-1.4\n1 0 obj\n<< /Type /Page >>\nendobj\n")}) {
        EXPECT_THROW(LoadPdf(bytes), Exception) << bytes;
    }
}

TEST(Repair, HeadersInsideStreamDataAreNotObjects) {
    // A content stream that holds text looking like an object header for
    // object 3: the scan passes over stream data.
    PdfBuilder b = TwoPageBuilder();
    b.Stream(5, "", "% 3 0 obj << /Type /Font >> endobj\n0 0 m 1 1 l S");
    std::string f = b.Build();
    // The last "xref" is the one inside "startxref". The cut leaves the table and trailer but no
    // startxref offset, which forces the scan. Page 1 being 100 wide shows the real object 3 was
    // used.
    f = f.substr(0, f.rfind("xref"));
    const auto doc = LoadPdf(f);
    ASSERT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[0], 100);
}

// ---- damage inside values ------------------------------------------------

TEST(LenientValues, AWrongValueEndsThatValueOnly) {
    // Each case damages one value. Loading must still succeed with two pages and the last page 200
    // wide. A stream, a string or a missing object among /Kids is not counted as a page, and a
    // page without /Type still is. A wrong /Outlines is ignored, "12endobj" gives object 9 the
    // value 12, stray values in the page tree are dropped, and an unclosed dictionary ends at
    // endobj.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        int pages;
    } cases[] = {
        {"kid_a_stream", "/Kids [3 0 R 4 0 R]", "/Kids [3 0 R 5 0 R 4 0 R]", 2},
        {"kid_not_a_reference", "/Kids [3 0 R 4 0 R]", "/Kids [3 0 R (x) 4 0 R]", 2},
        {"kid_missing", "/Kids [3 0 R 4 0 R]", "/Kids [3 0 R 77 0 R 4 0 R]", 2},
        {"page_without_type", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50]", "<< /Parent 2 0 R /MediaBox [0 0 100 50]", 2},
        {"outlines_not_a_dictionary", "/Outlines 9 0 R", "/Outlines 5 0 R", 2},
        {"outlines_an_integer", "/Outlines 9 0 R", "/Outlines 7", 2},
        {"number_run_into_endobj", "<< /Count 0 >>\nendobj", "12endobj", 2},
        {"stray_value_in_dictionary", "/Type /Pages /Kids", "/Type /Pages 12 (x) /Kids", 2},
        {"dictionary_never_closed", "<< /Count 0 >>\nendobj", "<< /Count 0\nendobj", 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        std::unique_ptr<TzpPDFDocument> doc;
        ASSERT_NO_THROW(doc = LoadPdf(Replaced(TwoPageBuilder().Build(), c.from, c.to), &warnings)) << c.name;
        EXPECT_EQ(doc->PageCount(), c.pages) << c.name;
        EXPECT_EQ(doc->GetPageSize(doc->PageCount(), TzpMeasurementUnit::muPoints)[0], 200) << c.name;
    }
}

TEST(LenientValues, AStreamWithoutEndstreamEndsAtEndobj) {
    std::string f = TwoPageBuilder().Build();
    // With endstream removed, page 1's data runs on to endobj, so only its first 13 bytes are
    // compared. Page 2's stream is untouched.
    f = Replaced(f, "0 0 m 1 1 l S\nendstream", "0 0 m 1 1 l S\n");
    const auto doc = LoadPdf(f);
    EXPECT_EQ(Contents(*doc, 1).substr(0, 13), "0 0 m 1 1 l S");
    EXPECT_EQ(Contents(*doc, 2), "0 0 m 2 2 l S");
}

}  // namespace
}  // namespace tolvane
