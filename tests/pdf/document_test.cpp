// Loading: cross-references, object streams, the catalog and the page tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/zpPDFExceptions.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::Dump;
using test::LoadPdf;
using test::PdfBuilder;

// Checks how PDFs built in memory, or edited as raw text, are loaded: cross-reference tables and
// streams, object streams, incremental updates, the page tree with inherited attributes, reference
// resolution, load events, and the Info dictionary, viewer preferences and outlines. TwoLevelTree
// builds a catalog whose page tree lists a nested node before a direct page, with MediaBox,
// Rotate, CropBox and resources set at different levels; several tests reuse it. Most
// cross-reference tests edit a built file by finding keywords with rfind and rewriting offsets.
// Each edit must leave startxref pointing either at a valid section or at a deliberately broken
// spot.
PdfBuilder TwoLevelTree() {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /PageLayout /SinglePage /PageMode /UseOutlines >>");
    b.Object(2, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 /MediaBox [0 0 612 792] /Rotate 180 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /Rotate 90 >>");
    b.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /MediaBox [0 0 595 842] >>");
    b.Object(5, "<< /Type /Page /Parent 4 0 R >>");
    b.Object(6, "<< /Type /Page /Parent 4 0 R /CropBox [10 20 310 420.5] /Resources << /Font 7 0 R >> >>");
    b.Object(7, "<< /F1 << /Type /Font >> >>");
    return b;
}

TEST(PageTree, InheritanceOrderAndBoxes) {
    const auto doc = LoadPdf(TwoLevelTree().Build());
    ASSERT_EQ(doc->PageCount(), 3);
    // Depth-first order: the intermediate node's pages come first.
    EXPECT_EQ(doc->Page(1)->ObjectNumber, 5);
    EXPECT_EQ(doc->Page(3)->ObjectNumber, 3);
    // The nearest ancestor's box wins.
    EXPECT_EQ(doc->GetMediaBox(TzpMeasurementUnit::muPoints, 1), (std::array<double, 4>{0, 0, 595, 842}));
    EXPECT_EQ(doc->GetMediaBox(TzpMeasurementUnit::muPoints, 3), (std::array<double, 4>{0, 0, 612, 792}));
    // A page's own /Rotate is kept; inherited otherwise.
    EXPECT_EQ(doc->GetRotation(3), 90);
    EXPECT_EQ(doc->GetRotation(1), 180);
    // The crop box gives the page size.
    EXPECT_EQ(doc->GetPageSize(2, TzpMeasurementUnit::muPoints), (std::array<double, 2>{300, 400.5}));
    // Pixels are counted at 96 per inch against 72 points per inch, so 595 points become
    // 595*96/72, about 793.3 pixels.
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPixels), (std::array<double, 2>{595 * 96 / 72.0, 842 * 96 / 72.0}));
    // 595 points divided by 72 and multiplied by 25.4 gives about 209.9 mm.
    EXPECT_NEAR(doc->GetPageSize(1, TzpMeasurementUnit::muMM)[0], 209.9, 0.1);
    // Index 2 is the crop box's upper x, 310 points, expressed as 310/72 inches.
    EXPECT_EQ(doc->GetPageBox(2, TzpMeasurementUnit::muInches)[2], 310 / 72.0);
    EXPECT_EQ(doc->PageLayout(), TzpPageLayout::plSinglePage);
    EXPECT_EQ(doc->PageMode(), TzpPageMode::pmUseOutlines);
    // /Parent is dropped, the page's referenced resources are in the store.
    EXPECT_EQ(doc->PageDict(1)->Lookup("/Parent"), nullptr);
    // Object 7 is reached only through page 6's /Resources, yet it is in the store under this
    // document's id.
    EXPECT_NE(doc->Store().Find(TzpObjectKey{doc->DocumentId(), 7, 0}), nullptr);
    try {
        // Page numbers start at 1, and only 1 to 3 exist here. Page 4 throws an error with the
        // number in its message.
        doc->GetRotation(4);
        FAIL();
    } catch (const EInvalidPageError& e) {
        EXPECT_STREQ(e.what(), "Invalid page number (4)");
    }
}

TEST(PageTree, RotationDefaultsAndBadBoxes) {
    // This MediaBox holds a string and has five entries. Rotation still defaults to 0, but reading
    // the box throws.
    const auto doc = LoadPdf(test::OnePageBuilder("/MediaBox [0 0 100 (x) 5]").Build());
    EXPECT_EQ(doc->GetRotation(1), 0);
    EXPECT_THROW(doc->GetMediaBox(TzpMeasurementUnit::muPoints, 1), EUnexpectedObjectError);
}

TEST(PageTree, MissingTypeIsTakenFromTheKids) {
    // A node with /Kids is a page-tree node, one without is a page; each
    // gives a warning.
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Object 2 has no /Type but has /Kids, so it is taken as a node. Object 3 has neither, so it
    // is taken as a page. These two guesses give the two expected warnings.
    b.Object(2, "<< /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Object(3, "<< /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    b.Object(4, "<< /Type /Pages /Kids [5 0 R] >>");
    b.Object(5, "<< /Type /Page /MediaBox [0 0 20 20] >>");
    std::vector<std::string> warnings;
    const auto doc = LoadPdf(b.Build(), &warnings);
    ASSERT_EQ(doc->PageCount(), 2);
    // Page 2 is object 5, reached through node 4, with its own 20-point box.
    EXPECT_EQ(doc->GetPageSize(2, TzpMeasurementUnit::muPoints)[0], 20);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(PageTree, LoopsAndSharedNodesEnd) {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Object 3 appears twice under 2 and again under 4, and 4 points back to 2. Despite the loop
    // and the repeats, only one page results, and warnings are given.
    b.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] >>");
    b.Object(3, "<< /Type /Page /MediaBox [0 0 10 10] >>");
    b.Object(4, "<< /Type /Pages /Kids [2 0 R 3 0 R] >>");
    std::vector<std::string> warnings;
    const auto doc = LoadPdf(b.Build(), &warnings);
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_FALSE(warnings.empty());

    // A thousand-level-deep chain stops at the depth limit.
    PdfBuilder deep;
    deep.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Objects 2 to 999 each hold the next object as their only kid, which makes 998 nested nodes.
    // The walk reaches its depth limit and the load throws ELimitExceeded.
    for (int i = 2; i < 1000; ++i)
        deep.Object(i, "<< /Type /Pages /Kids [" + std::to_string(i + 1) + " 0 R] >>");
    deep.Object(1000, "<< /Type /Page >>");
    EXPECT_THROW(LoadPdf(deep.Build()), ELimitExceeded);
}

TEST(XRef, IncrementalUpdateNewestWins) {
    PdfBuilder base = test::OnePageBuilder("/MediaBox [0 0 100 100] /Contents 5 0 R");
    // Object 5 is a plain string used as /Contents; only its stored value is compared.
    base.Object(5, "(old)");
    const std::string original = base.Build();
    PdfBuilder update;
    update.Object(5, "(new)");
    update.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
    // The appended section redefines objects 5 and 3. The newest definition must win, so the page
    // is 200 wide and object 5 reads (new).
    std::string updated = update.AppendUpdate(original);
    const auto doc = LoadPdf(updated);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[0], 200);
    EXPECT_EQ(Dump(doc->Store().Find(TzpObjectKey{doc->DocumentId(), 5, 0})->Value.get()), "(new)");

    // Free entries never remove an object that an older section lists.
    const std::size_t xrefAt = updated.rfind("\nxref\n") + 1;
    std::string freed = updated.substr(0, xrefAt) + "xref\n5 1\n0000000000 00001 f\r\n" +
                        updated.substr(updated.find("trailer", xrefAt));
    // The number 10 is the length of "startxref" plus its newline. What follows is replaced so
    // that startxref points at the rewritten section.
    freed.replace(freed.rfind("startxref\n") + 10, std::string::npos, std::to_string(xrefAt) + "\n%%EOF\n");
    const auto freedDoc = LoadPdf(freed);
    // The newer free entry does not hide object 5 from the original section, so (old) is read.
    EXPECT_EQ(Dump(freedDoc->Store().Find(TzpObjectKey{freedDoc->DocumentId(), 5, 0})->Value.get()), "(old)");
}

TEST(XRef, SectionQuirks) {
    const std::string file = test::OnePageBuilder().Build();
    // One white-space byte before the keyword at the startxref offset.
    std::string shifted = file;
    const std::size_t xrefAt = shifted.rfind("xref\n0 1");
    // The space goes in at xrefAt, which moves the keyword one byte later. startxref is then set
    // to the old xrefAt, which now points at the space.
    shifted.insert(xrefAt, " ");
    const std::size_t sx = shifted.rfind("startxref\n") + 10;
    shifted.replace(sx, shifted.find('\n', sx) - sx, std::to_string(xrefAt));
    EXPECT_EQ(LoadPdf(shifted)->PageCount(), 1);

    // A subsection header "0 0" ends the section: nothing after it counts,
    // so the catalog is missing and the cross-reference is rebuilt.
    std::string ended = file;
    // Adding 1 skips the newline and adding 5 skips "xref\n", so "0 0\n" becomes the first
    // subsection header.
    ended.replace(ended.rfind("\nxref\n") + 1 + 5, 0, "0 0\n");
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadPdf(ended, &warnings)->PageCount(), 1);
    ASSERT_EQ(warnings.size(), 1u);
    // Checking rfind with start position 0 and comparing the result to 0 tests that the warning
    // begins with this text.
    EXPECT_EQ(warnings[0].rfind("Cross-reference rebuilt (no catalog at object 1)", 0), 0u) << warnings[0];

    // startxref pointing at garbage: rebuilt, the warning names the fault.
    std::string corrupt = file;
    // startxref is set to offset 3, where no cross-reference section starts, so the reader has to
    // rebuild.
    corrupt.replace(corrupt.rfind("startxref\n") + 10, std::string::npos, "3\n%%EOF\n");
    warnings.clear();
    EXPECT_EQ(LoadPdf(corrupt, &warnings)->PageCount(), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Cross-reference rebuilt (File is corrupted)", 0), 0u) << warnings[0];
}

TEST(XRef, HostileCountsDoNotAllocate) {
    const std::string file = test::OnePageBuilder().Build();
    // A subsection that claims two thousand million entries holds three.
    std::string huge = file;
    // The last "1 3" subsection header covers objects 1 to 3. Its count becomes 2000000000 while
    // only three entries follow, and the load must still find the page.
    const std::size_t header = huge.rfind("\n1 3\n");
    huge.replace(header, 5, "\n1 2000000000\n");
    EXPECT_EQ(LoadPdf(huge)->PageCount(), 1);
    // An object number beyond any real file is refused with a clear error,
    // and the cross-reference rebuilt in its place.
    std::string far = file;
    // This time the start number becomes 2000000000, so the three entries claim object numbers
    // beyond the limit. The table is rebuilt and exactly one warning is given.
    far.replace(far.rfind("\n1 3\n"), 5, "\n2000000000 3\n");
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadPdf(far, &warnings)->PageCount(), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Limit exceeded: object number in cross-reference"), std::string::npos) << warnings[0];
}

TEST(XRef, PrevLoopEnds) {
    std::string file = test::OnePageBuilder().Build();
    const std::size_t xrefAt = file.rfind("\nxref\n") + 1;
    // The trailer gets a /Prev that points at its own section, so following /Prev blindly would
    // repeat forever. The reader must stop and warn.
    file.replace(file.rfind(">>\nstartxref"), 2, "/Prev " + std::to_string(xrefAt) + " >>");
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadPdf(file, &warnings)->PageCount(), 1);
    EXPECT_FALSE(warnings.empty());
}

TEST(XRefStream, EntriesAndObjectStreams) {
    PdfBuilder b;
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    int first = 0;
    // ObjectStreamData packs objects 1 and 3 together and sets first to the value used for /First.
    const std::string members = test::ObjectStreamData(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {3, "<< /Type /Page /MediaBox [0 0 300 400] /Contents 6 0 R >>"}},
        first);
    b.Stream(5, "/Type /ObjStm /N 2 /First " + std::to_string(first) + " /Filter /FlateDecode",
             test::Deflate(members));
    b.Stream(6, "", "0 0 m 10 10 l S");
    // Cross-reference stream 9 maps objects 1 and 3 into stream 5 at indexes 0 and 1.
    const auto doc = LoadPdf(b.BuildWithXRefStream(9, "/Root 1 0 R", {{1, {5, 0}}, {3, {5, 1}}}));
    ASSERT_EQ(doc->PageCount(), 1) << "the catalog lies in the object stream";
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[1], 400);
    // Type 2 marks a compressed entry. For type 1 entries, Field2 is the byte offset that
    // LookupOffset returns.
    EXPECT_EQ(doc->XRefStream()[3].Type, 2);
    EXPECT_EQ(doc->LookupOffset(6), static_cast<std::int64_t>(doc->XRefStream()[6].Field2));
    const auto* contents = doc->Store().Find(TzpObjectKey{doc->DocumentId(), 6, 0});
    ASSERT_NE(contents, nullptr);
    // The dump shows /Length set to the stream's 15 data bytes.
    EXPECT_EQ(Dump(contents->Value.get()), "stream<</Length 15>>{0 0 m 10 10 l S}");
}

TEST(XRefStream, UncompressedObjectStreamsLoad) {
    PdfBuilder b;
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /MediaBox [0 0 300 400] >>");
    int first = 0;
    const std::string members = test::ObjectStreamData({{1, "<< /Type /Catalog /Pages 2 0 R >>"}}, first);
    // With no /Filter, the member data is read exactly as written.
    b.Stream(5, "/Type /ObjStm /N 1 /First " + std::to_string(first), members);
    EXPECT_EQ(LoadPdf(b.BuildWithXRefStream(9, "/Root 1 0 R", {{1, {5, 0}}}))->PageCount(), 1);
}

// A cross-reference stream with hand-made entries: /W [1 2 1] and /Index.
TEST(XRefStream, WidthsAndIndex) {
    PdfBuilder b = test::OnePageBuilder();
    std::string file = b.Build();
    const std::size_t xrefAt = file.rfind("\nxref\n") + 1;
    std::string body = file.substr(0, xrefAt);
    // Gives the byte offset of "n 0 obj", just past the newline in front of it.
    auto offsetOf = [&](int n) { return body.find("\n" + std::to_string(n) + " 0 obj") + 1; };
    std::string data;
    for (int n = 1; n <= 3; ++n) {
        const std::size_t off = offsetOf(n);
        // With /W [1 2 1], each entry is a type byte of 1, a two-byte big-endian offset (so
        // offsets below 65536) and generation 0. For example, offset 300 gives the bytes 01 01 2C
        // 00.
        data += {char(1), char(off >> 8), char(off & 0xFF), char(0)};
    }
    data += {char(0), char(0), char(0), char(0)};  // object 11: free
    const std::size_t streamAt = body.size();
    // /Index [1 3 11 1] makes two runs, objects 1 to 3 and then object 11, which is four entries
    // matching the 16 data bytes. The classic table is dropped and startxref points at this
    // stream.
    body += "20 0 obj\n<< /Type /XRef /Size 21 /W [1 2 1] /Index [1 3 11 1] /Root 1 0 R /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
            std::to_string(streamAt) + "\n%%EOF\n";
    const auto doc = LoadPdf(body);
    EXPECT_EQ(doc->PageCount(), 1);
    // Object 11 is listed even though it is free. Object 4 falls in no /Index run, so it is not
    // present.
    EXPECT_TRUE(doc->XRefStream()[11].Present);
    EXPECT_EQ(doc->XRefStream()[11].Type, 0);
    EXPECT_FALSE(doc->XRefStream()[4].Present);

    // With /W [0 2 1] every entry is in use (type 1).
    std::string typeless = body;
    // These are the same offsets without the type byte, three bytes per entry.
    std::string data2;
    for (int n = 1; n <= 3; ++n) {
        const std::size_t off = offsetOf(n);
        data2 += {char(off >> 8), char(off & 0xFF), char(0)};
    }
    // 28 is the length of the replaced text. /Index [1 3] leaves object 11 out, matching the three
    // new entries.
    typeless.replace(typeless.find("/W [1 2 1] /Index [1 3 11 1]"), 28, "/W [0 2 1] /Index [1 3]");
    // Adding 7 skips "stream\n" to reach the first data byte.
    const std::size_t ds = typeless.find("stream\n", typeless.find("20 0 obj")) + 7;
    typeless.replace(ds, data.size(), data2);
    typeless.replace(typeless.find("/Length " + std::to_string(data.size())), 9 + std::to_string(data.size()).size(),
                     "/Length " + std::to_string(data2.size()));
    const auto typelessDoc = LoadPdf(typeless);
    EXPECT_EQ(typelessDoc->PageCount(), 1);
    // With a zero-width type field, every entry is taken as type 1.
    EXPECT_EQ(typelessDoc->XRefStream()[2].Type, 1);
}

TEST(XRefStream, HybridFileUsesXRefStm) {
    // The catalog lives only in an object stream that the /XRefStm stream
    // describes; the classic section lists the rest.
    PdfBuilder b;
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /MediaBox [0 0 50 60] >>");
    int first = 0;
    const std::string members = test::ObjectStreamData({{1, "<< /Type /Catalog /Pages 2 0 R >>"}}, first);
    b.Stream(5, "/Type /ObjStm /N 1 /First " + std::to_string(first) + " /Filter /FlateDecode", test::Deflate(members));
    const std::string classic = b.Build();
    const std::size_t xrefAt = classic.rfind("\nxref\n") + 1;
    std::string body = classic.substr(0, xrefAt);
    const std::string entry{char(2), char(0), char(5), char(0)};  // object 1 in stream 5, index 0
    const std::size_t streamAt = body.size();
    // Stream 9 has no /Root of its own; it only adds object 1 through /Index [1 1].
    body += "9 0 obj\n<< /Type /XRef /Size 10 /W [1 2 1] /Index [1 1] /Length 4 >>\nstream\n" + entry +
            "\nendstream\nendobj\n";
    const std::string section = classic.substr(xrefAt, classic.find("trailer", xrefAt) - xrefAt);
    const std::size_t newXref = body.size();
    // The copied classic section keeps valid offsets because the body before it is unchanged. The
    // new trailer names stream 9 through /XRefStm, and startxref points at the copy.
    body += section + "trailer\n<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>\nstartxref\n" +
            std::to_string(newXref) + "\n%%EOF\n";
    const auto doc = LoadPdf(body);
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[1], 60);
}

TEST(XRefStream, StaleObjectStreamMembersAreIgnored) {
    // Object 3 was compressed; an incremental update rewrote it uncompressed.
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    int first = 0;
    const std::string members = test::ObjectStreamData({{3, "<< /Type /Page /MediaBox [0 0 1 1] >>"}}, first);
    b.Stream(5, "/Type /ObjStm /N 1 /First " + std::to_string(first) + " /Filter /FlateDecode", test::Deflate(members));
    // In the base file, the cross-reference stream puts object 3 in stream 5 at index 0.
    const std::string base = b.BuildWithXRefStream(9, "/Root 1 0 R", {{3, {5, 0}}});
    PdfBuilder update;
    update.Object(3, "<< /Type /Page /MediaBox [0 0 70 80] >>");
    // The update's uncompressed entry for object 3 must override the compressed one, so the
    // 70-wide page wins.
    const auto doc = LoadPdf(update.AppendUpdate(base));
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->GetPageSize(1, TzpMeasurementUnit::muPoints)[0], 70);
}

TEST(Streams, IndirectLengthIsLoadedFirst) {
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
    // /Length refers to object 5, which comes later in the file, so the reader must load it to
    // know where the data ends. "BT ET" is 5 bytes long.
    b.Object(4, "<< /Length 5 0 R >>\nstream\nBT ET\nendstream");
    b.Object(5, "5");
    const auto doc = LoadPdf(b.Build());
    const auto* contents = doc->Store().Find(TzpObjectKey{doc->DocumentId(), 4, 0});
    ASSERT_NE(contents, nullptr);
    const auto* stream = static_cast<const TzpPDFStreamObject*>(contents->Value.get());
    EXPECT_EQ(stream->Data->View(), "BT ET");
}

TEST(Preload, WarningsAndNamedDestinations) {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests 8 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /MediaBox [0 0 10 10] /Annots [4 0 R] >>");
    // /P 0 0 R names object 0, which must give a warning without stopping the load. /Dest /chap1
    // is a name that the catalog's /Dests maps to an array.
    b.Object(4, "<< /Type /Annot /Subtype /Link /P 0 0 R /Dest /chap1 /A << /S /GoTo /D (chap1) >> >>");
    b.Object(8, "<< /chap1 [3 0 R /XYZ 0 0 0] >>");
    std::vector<std::string> warnings;
    const auto doc = LoadPdf(b.Build(), &warnings);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Invalid Object number in PDF (0)"), warnings.end());
    ASSERT_EQ(doc->NamedDests().size(), 1u);
    const auto* annot = static_cast<TzpPDFDictObject*>(doc->Store().Find(TzpObjectKey{doc->DocumentId(), 4, 0})->Value.get());
    // After loading, the annotation's /Dest holds the resolved array in place of the name.
    EXPECT_EQ(Dump(annot->Lookup("/Dest")), "[3 0 R /XYZ 0 0 0]");
}

TEST(Resolution, ValueChainsAndDeepCopies) {
    PdfBuilder b = test::OnePageBuilder("/X [10 0 R 20 0 R 30 0 R]");
    // Object 10 points to 11, a dictionary that refers to 12 three times. Objects 20 and 21 refer
    // to each other, and object 30 refers to itself.
    b.Object(10, "11 0 R");
    b.Object(11, "<< /A 12 0 R /B [12 0 R 12 0 R] >>");
    b.Object(12, "(leaf)");
    b.Object(20, "21 0 R");
    b.Object(21, "20 0 R");
    b.Object(30, "<< /Self 30 0 R >>");
    // After loading, resolution reads the store alone: the page refers to
    // every object, so the load preloaded them.
    const auto doc = LoadPdf(b.Build());
    TzpPDFIndirectReference r10(doc->DocumentId(), 10, 0);
    // ResolveValue follows the chain from 10 to 11 but leaves the references inside the dictionary
    // alone.
    EXPECT_EQ(Dump(doc->ResolveValue(r10).get()), "<</A 12 0 R /B [12 0 R 12 0 R]>>");
    // ResolveDeep replaces every nested reference, including each repeat of 12.
    EXPECT_EQ(Dump(doc->ResolveDeep(&r10).get()), "<</A (leaf) /B [(leaf) (leaf)]>>");
    TzpPDFIndirectReference r20(doc->DocumentId(), 20, 0);
    // The reference loop from 20 to 21 and back reaches the limit and throws.
    EXPECT_THROW(doc->ResolveValue(r20), ELimitExceeded);
    TzpPDFIndirectReference r30(doc->DocumentId(), 30, 0);
    // A dictionary that contains a reference to itself also reaches the limit under deep
    // resolution.
    EXPECT_THROW(doc->ResolveDeep(&r30), ELimitExceeded);
    TzpPDFIndirectReference missing(doc->DocumentId(), 99, 0);
    // A missing object gives null rather than an exception, and ResolveDict returns false for it.
    EXPECT_EQ(doc->ResolveValue(missing), nullptr);
    EXPECT_FALSE(doc->ResolveDict(&missing));
    // ResolveString throws when the resolved value is a dictionary rather than a string.
    EXPECT_THROW(doc->ResolveString(&r10), EUnexpectedObjectError);
    TzpPDFIndirectReference r12(doc->DocumentId(), 12, 0);
    EXPECT_EQ(doc->ResolveString(&r12)->GetText(), "leaf");
}

TEST(Loading, EventsInOrder) {
    auto doc = std::make_unique<TzpPDFDocument>();
    std::vector<std::string> events;
    // Progress numbers and status messages go into one list, so their relative order is checked
    // too.
    doc->OnIOProgress = [&](TzpCustomPDFDocument&, int p) { events.push_back(std::to_string(p)); };
    doc->OnStatusMessage = [&](TzpCustomPDFDocument&, const std::string& m) { events.push_back(m); };
    doc->OnBeginRead = [&](TzpCustomPDFDocument&) { events.push_back("begin"); };
    doc->OnEndRead = [&](TzpCustomPDFDocument&) { events.push_back("end"); };
    doc->LoadFromData(test::MemoryStream(TwoLevelTree().Build()));
    // The progress values are not monotonic (75 then 30, 90 then 60). The list fixes the exact
    // sequence, including begin after the cross-reference message.
    const std::vector<std::string> expected = {
        "Reading Cross-Reference Table", "begin", "10", "Traversing Pages...", "75", "30",
        "Processing Annotations...", "90", "60", "Reading Outlines...", "100",
        "Document read complete. Pages read = 3", "end"};
    EXPECT_EQ(events, expected);
}

TEST(Loading, FilesByName) {
    // A directory named after the process id keeps concurrent runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("tolvane_doc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "report.pdf", std::ios::binary) << TwoLevelTree().Build();
        std::ofstream(dir / "one.pdf", std::ios::binary) << test::OnePageBuilder().Build();
    }
    TzpPDFDocument doc;
    EXPECT_TRUE(doc.LoadFromFile((dir / "report").string())) << "the extension .pdf is added";
    EXPECT_EQ(doc.WorkFileName(), (dir / "report.pdf").string());
    const std::int32_t firstId = doc.DocumentId();
    EXPECT_EQ(doc.PageCount(), 3);
    EXPECT_TRUE(doc.LoadFromFile((dir / "one.pdf").string()));
    EXPECT_EQ(doc.PageCount(), 1);
    // Each load gets a new document id, and the pages carry the current one.
    EXPECT_NE(doc.DocumentId(), firstId);
    EXPECT_EQ(doc.Page(1)->DocumentId, doc.DocumentId());
    try {
        doc.LoadFromFile((dir / "missing.pdf").string());
        FAIL();
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(std::string(e.what()), (dir / "missing.pdf").string() + " File Not Found");
    }
    std::filesystem::remove_all(dir);
}

TEST(Loading, InfoDictionaryAndOutlines) {
    PdfBuilder b = test::OnePageBuilder();
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /ViewerPreferences << /FitWindow true >> >>");
    // /Author is a UTF-16BE string with a byte-order mark, decoded to J followed by a u with
    // diaeresis.
    b.Object(9, "<< /Title (Report) /Author <FEFF004A00FC> /CreationDate (D:2020) >>");
    b.Object(10, "<< /First 11 0 R /Last 12 0 R >>");
    b.Object(11, "<< /Title (One) /Next 12 0 R /First 13 0 R >>");
    b.Object(12, "<< /Title (Two) /Next 11 0 R >>");  // loops back
    b.Object(13, "<< /Title (One.a) >>");
    const auto doc = LoadPdf(b.Build("/Root 1 0 R /Info 9 0 R"));
    EXPECT_EQ(doc->Info().Title(), u"Report");
    EXPECT_EQ(doc->Info().Author(), u"J\u00FC");
    EXPECT_EQ(doc->Info().CreationDate(), "D:2020");
    EXPECT_TRUE(doc->ViewerPreferences().FitWindow());
    EXPECT_FALSE(doc->ViewerPreferences().HideToolbar());
    // Only One and Two are at the top level: One.a is a child of One, and Two's /Next back to One
    // ends the walk instead of repeating it.
    ASSERT_EQ(doc->Outlines().size(), 2u);
    EXPECT_EQ(doc->Outlines()[0].Title, u"One");
    ASSERT_EQ(doc->Outlines()[0].Children.size(), 1u);
    EXPECT_EQ(doc->Outlines()[1].Title, u"Two");
}

}  // namespace
}  // namespace tolvane
