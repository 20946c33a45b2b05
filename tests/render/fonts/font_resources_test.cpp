// Font records read from /Font resources, and embedded programs registered
// from files made by real producers (cairo, LibreOffice, pdfTeX, poppler).
#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fonts/zpFontFace.h"
#include "platform/fonts/zpFontService.h"
#include "render/fonts/zpEmbeddedFonts.h"
#include "render/fonts/zpFontResources.h"
#include "render/text/zpTextDecode.h"
#include "tests/render/text_test_support.h"

namespace tolvane {
namespace {

using test::MakeFontDoc;
using test::Utf8;

// Returns the record by reference and throws when the name has none, so a missing font stops the
// test with its name instead of dereferencing a null pointer in the checks that follow.
const TzpPDFFontObject& Find(const TzpFontResources& fonts, const std::string& name) {
    const TzpPDFFontPtr record = fonts.FontList().Find(name);
    if (!record) throw std::runtime_error("no record " + name);
    return *record;
}

TEST(FontResources, LoadPageFontsReadsEveryEntry) {
    // Nine entries cover indirect and direct dictionaries, a bare number (/F3), a composite font
    // with a descendant, a Type3 font with a /FontMatrix, a real /FirstChar with indirect /Widths,
    // a /Widths array holding a name, and an object that is a string (/F9). Objects 16 and 17 are
    // streams whose data is no font program.
    const auto doc = MakeFontDoc(
        "/F1 4 0 R /F2 5 0 R /F3 12 /F4 << /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold >> /F5 6 0 R "
        "/F6 8 0 R /F7 9 0 R /F8 10 0 R /F9 11 0 R",
        {
            {4, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial,BoldItalic /FirstChar 65 /LastChar 66 "
                "/Widths [500 600.6] /FontDescriptor 13 0 R >>"},
            {5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"},
            {6, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [7 0 R] >>"},
            {7, "<< /Type /Font /Subtype /CIDFontType0 /W [1 [500 600] 5 7 250] /DW 900 /FontDescriptor 14 0 R >>"},
            {8, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.002 0 0 0.002 0 0] /FirstChar 0 /LastChar 1 "
                "/Widths [250 100] >>"},
            {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 33.7 /LastChar 40 /Widths 15 0 R >>"},
            {10, "<< /Type /Font /Subtype /MMType1 /BaseFont /Minion_MM /Widths [300 /Junk 400] >>"},
            {11, "(not a font)"},
            {13, "<< /Type /FontDescriptor /MissingWidth 250 /FontFile2 16 0 R >>"},
            {14, "<< /Type /FontDescriptor /MissingWidth 300 /FontFile3 17 0 R >>"},
            {15, "[ 278 278 ]"},
        },
        {{16, {"", "not a font program"}}, {17, {"/Subtype /OpenType", "neither"}}});
    TzpFontResources fonts(*doc.Doc);
    // On an empty list the index returned for the first record added is zero.
    EXPECT_EQ(fonts.LoadPageFonts(doc.PageFonts()), 0u);
    ASSERT_EQ(fonts.FontList().Count(), 7u);  // /F3 and /F9 are not dictionaries
    const std::vector<std::string> names = {"/F1", "/F2", "/F4", "/F5", "/F6", "/F7", "/F8"};
    // Records follow the order of the /Font entries, and the skipped entries leave no gap, so /F4
    // sits at index 2.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fonts.FontList().Item(i)->FResourceName, names[i]);

    const TzpPDFFontObject& f1 = Find(fonts, "/F1");
    EXPECT_EQ(f1.FSubtype, "/TrueType");
    // The subset tag before "+" and the ",BoldItalic" suffix are removed from the family and
    // turned into the bold and italic flags.
    EXPECT_EQ(f1.FFamilyName, "Arial");
    EXPECT_TRUE(f1.FBold);
    EXPECT_TRUE(f1.FItalic);
    EXPECT_EQ(f1.FFirstChar, 65);
    EXPECT_EQ(f1.FLastChar, 66);
    // The real width 600.6 rounds to 601.
    EXPECT_EQ(f1.FWidths, (std::vector<std::int32_t>{500, 601}));
    // /MissingWidth is read from the descriptor, object 13.
    EXPECT_EQ(f1.FMissingWidth, 250);
    // The six-letter tag marks a subset, and /FontFile2 in the descriptor marks a TrueType
    // program.
    EXPECT_EQ(f1.FEmbedding, TzpFontEmbedding::feSubset);
    EXPECT_EQ(f1.FProgram, TzpFontProgram::fpTrueType);
    EXPECT_FALSE(f1.FInstalled);  // the program does not load: the text draws with a substitute
    EXPECT_TRUE(f1.FInstalledName.empty());

    // A TrueType font without /Widths has none, whatever the font before it had.
    const TzpPDFFontObject& f2 = Find(fonts, "/F2");
    EXPECT_TRUE(f2.FWidths.empty());
    // With no /FirstChar or /LastChar the range is 32 to 255.
    EXPECT_EQ(f2.FFirstChar, 32);
    EXPECT_EQ(f2.FLastChar, 255);
    EXPECT_EQ(f2.FEmbedding, TzpFontEmbedding::feNone);
    // An encoding object is set even though the dictionary has no /Encoding.
    ASSERT_NE(f2.FEncoding, nullptr);

    const TzpPDFFontObject& f4 = Find(fonts, "/F4");
    // The direct dictionary's "/Courier-Bold" gives family Courier, with bold taken from the
    // hyphen suffix.
    EXPECT_EQ(f4.FFamilyName, "Courier");
    EXPECT_TRUE(f4.FBold);

    const TzpPDFFontObject& f5 = Find(fonts, "/F5");
    EXPECT_TRUE(f5.IsType0());
    // The first CID named in /W is 1.
    EXPECT_EQ(f5.FFirstCID, 1);
    ASSERT_NE(f5.FCidWidths, nullptr);
    // The entries are indexed by CID from 0. [1 [500 600]] sets CIDs 1 and 2, and "5 7 250" sets
    // CIDs 5 to 7. CIDs 0, 3 and 4 are never named and hold 0.
    EXPECT_EQ(f5.FCidWidths->Widths, (std::vector<std::int32_t>{0, 500, 600, 0, 0, 250, 250, 250}));
    EXPECT_EQ(f5.FDefaultWidth, 900);
    EXPECT_EQ(f5.FMissingWidth, 300);  // the descendant's descriptor
    // /FontFile3 with /Subtype /OpenType gives the OpenType kind, even though the stream holds no
    // font.
    EXPECT_EQ(f5.FProgram, TzpFontProgram::fpOpenType);
    // /Identity-H gives a composite encoding.
    EXPECT_TRUE(f5.FEncoding->Composite());

    const TzpPDFFontObject& f6 = Find(fonts, "/F6");
    // Type3 widths are in glyph space and are scaled through the matrix: 250 × 0.002 × 1000 = 500
    // and 100 × 0.002 × 1000 = 200.
    EXPECT_EQ(f6.FWidths, (std::vector<std::int32_t>{500, 200}));  // glyph space through /FontMatrix
    // A Type3 font without /BaseFont has an empty family.
    EXPECT_EQ(f6.FFamilyName, "");

    const TzpPDFFontObject& f7 = Find(fonts, "/F7");
    EXPECT_EQ(f7.FFirstChar, 34);  // a real number is rounded
    // The indirect array, object 15, is resolved into the widths.
    EXPECT_EQ(f7.FWidths, (std::vector<std::int32_t>{278, 278}));

    // The name /Junk inside /Widths becomes a zero entry, so 400 keeps its place as the third
    // entry.
    EXPECT_EQ(Find(fonts, "/F8").FWidths, (std::vector<std::int32_t>{300, 0, 400}));
}

// Each case pairs a base font, with or without a subset tag, with the program key in the
// descriptor. Object 6 is a junk stream without /Subtype and object 7 a junk stream with /Subtype
// /Type1C, so only the key and the subtype decide the program kind.
TEST(FontResources, EmbeddingKindsOfTheDescriptor) {
    struct Case {
        std::string BaseFont;
        std::string Descriptor;
        TzpFontEmbedding Embedding;
        TzpFontProgram Program;
    };
    const Case cases[] = {
        {"/ABCDEF+Foo", "/FontFile 6 0 R", TzpFontEmbedding::feSubset, TzpFontProgram::fpType1},
        {"/Foo", "/FontFile 6 0 R", TzpFontEmbedding::feFull, TzpFontProgram::fpType1},
        {"/Foo", "/FontFile2 6 0 R", TzpFontEmbedding::feFull, TzpFontProgram::fpTrueType},
        {"/ABCDEF+Foo", "/FontFile3 7 0 R", TzpFontEmbedding::feSubset, TzpFontProgram::fpCFF},
        {"/Foo", "/FontFile3 6 0 R", TzpFontEmbedding::feFull, TzpFontProgram::fpOther},
        {"/ABCDEF+Foo", "", TzpFontEmbedding::feNone, TzpFontProgram::fpNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BaseFont + " " + c.Descriptor);
        const auto doc = test::OneFontDoc("<< /Type /Font /Subtype /Type1 /BaseFont " + c.BaseFont +
                                              " /FontDescriptor 5 0 R >>",
                                          {{6, {"", "junk"}}, {7, {"/Subtype /Type1C", "junk"}}},
                                          {{5, "<< /Type /FontDescriptor " + c.Descriptor + " >>"}});
        // ReadFontRecord reads one font dictionary directly, without a resource list.
        TzpPDFFontObject record = ReadFontRecord(*doc.Doc, doc.Font("/F1"));
        EXPECT_EQ(record.FEmbedding, c.Embedding);
        EXPECT_EQ(record.FProgram, c.Program);
    }
}

TEST(FontResources, FontsSharedByPagesAreReadOnce) {
    const auto doc = MakeFontDoc("/F1 4 0 R /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                 {{4, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode 5 0 R >>"}},
                                 {{5, {"", "beginbfchar <41> <0042> endbfchar"}}});
    TzpFontResources fonts(*doc.Doc);
    fonts.LoadPageFonts(doc.PageFonts());
    const TzpPDFFontPtr first = fonts.FontList().Find("/F1");
    const TzpPDFFontPtr direct = fonts.FontList().Find("/F2");
    // Clearing empties the list. The shared pointers taken above keep their records alive.
    fonts.ClearFontList();
    EXPECT_EQ(fonts.FontList().Count(), 0u);
    // After clearing, the next load starts again at index 0.
    EXPECT_EQ(fonts.LoadPageFonts(doc.PageFonts()), 0u);
    // A form XObject's fonts follow the page's: the index of its first record is returned.
    EXPECT_EQ(fonts.LoadPageFonts(doc.PageFonts()), 2u);
    const TzpPDFFontPtr again = fonts.FontList().Find("/F1");
    EXPECT_NE(again, first);                        // a record per entry and page
    EXPECT_EQ(again->FEncoding, first->FEncoding);  // the mapping is read once per font object
    EXPECT_EQ(again->FEncoding->TextOf(0x41), u"B");
    EXPECT_EQ(first->FResourceName, "/F1");         // records handed out stay valid after the list is emptied
    EXPECT_NE(fonts.FontList().Find("/F2")->FEncoding, direct->FEncoding);  // direct dictionaries are read again

    // Null font resources add nothing. The count stays 4, and that count is what is returned as
    // the index.
    EXPECT_EQ(fonts.LoadPageFonts(nullptr), 4u);
    EXPECT_EQ(fonts.FontList().Count(), 4u);
}

TEST(FontResources, SymbolFontsDrawTheirCodesWithTheStandIn) {
    const auto doc = MakeFontDoc("/F1 4 0 R /F2 5 0 R /F3 6 0 R",
                                 {{4, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"},
                                  {5, "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT >>"},
                                  {6, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"}});
    TzpFontResources fonts(*doc.Doc);
    fonts.LoadPageFonts(doc.PageFonts());
    for (const std::string name : {"/F1", "/F2"}) {
        SCOPED_TRACE(name);
        // SelectFont looks the record up by resource name at size 10 and chooses a face through
        // the resolver the resources hold.
        const TzpSelectedFont font = SelectFont(fonts.FontList(), name, 10, fonts.FaceResolver());
        EXPECT_EQ(font.FaceName, "Symbol");
        EXPECT_TRUE(font.DrawCodes);
        // Decoding maps the codes a and p through the Symbol encoding to alpha and pi for the
        // text.
        const TzpDecodedText text = DecodeShowOperand(*font.Encoding, "(ap)");
        EXPECT_EQ(text.Text, u"\u03B1\u03C0");
        // With DrawCodes set, the drawn text is the raw codes, so the Symbol face shows its own
        // glyphs for them.
        EXPECT_EQ(DrawnText(font, text), u"ap");
    }
    // ZapfDingbats draws with Wingdings 2, by its Unicode characters, which the stand-in leaves alone.
    const TzpSelectedFont dingbats = SelectFont(fonts.FontList(), "/F3", 10, fonts.FaceResolver());
    EXPECT_EQ(dingbats.FaceName, "Wingdings 2");
    EXPECT_FALSE(dingbats.DrawCodes);
    // Code 4 decodes to U+2714, and because DrawCodes is false that character itself is drawn.
    EXPECT_EQ(DrawnText(dingbats, DecodeShowOperand(*dingbats.Encoding, "(4)")), u"\u2714");
}

// ---- Embedded programs from producer files ----

std::unique_ptr<TzpPDFDocument> LoadFixture(const std::string& name) {
    // Throws with the fixture's name when the file does not load, so no test goes on with an
    // unloaded document.
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath(name)));
    if (!doc->IsLoaded()) throw std::runtime_error("cannot load " + name);
    return doc;
}

const TzpPDFObject* PageFonts(TzpPDFDocument& doc, int page) {
    // Resolves the page's /Resources, which may be indirect, and returns its /Font entry
    // unresolved. The result is null when the page has no resources.
    const TzpPDFDictObject* resources = doc.Store().ResolveDict(doc.PageDict(page)->Lookup("/Resources"));
    return resources ? resources->Lookup("/Font") : nullptr;
}

// The registered program draws the font's codes with the advances the PDF
// gives them: its glyphs are the document's. Producers that give widths
// only to the codes they use (cairo, LibreOffice) have every such glyph in
// the subset; pdfTeX gives widths to codes the subset left out.
// Every code the font gives a width draws the glyph of the program the
// record maps it to: its advance is the width (so the map found the right
// glyph) and Qt draws it from its outline.
void ExpectProgramDrawsTheFont(const TzpPDFFontObject& record, bool everyWidthHasAGlyph) {
    SCOPED_TRACE(record.FBaseFont);
    ASSERT_TRUE(record.FInstalled);
    ASSERT_TRUE(record.FGlyphIds);
    EXPECT_FALSE(record.FDrawCodes);
    // Looks up the registered program through the font service by the name the record was
    // installed under.
    const auto face = TzpFontService::Default().Face(record.FInstalledName, false, false);
    int checked = 0;
    for (std::size_t i = 0; i < record.FWidths.size(); ++i) {
        // The code for entry i is FFirstChar + i. With FFirstChar 32, entry 1 is code 33.
        const std::uint32_t code = static_cast<std::uint32_t>(record.FFirstChar) + static_cast<std::uint32_t>(i);
        // A zero width gives no advance to compare against, so the code is skipped.
        if (record.FWidths[i] == 0) continue;
        const std::u16string text = record.FEncoding->TextOf(code);
        const quint32 glyph = record.FGlyphIds->GlyphOf(code, code);
        // Glyph 0 means the record's map found no glyph for the code. This is allowed only when
        // the producer gives widths to codes outside the subset.
        if (glyph == 0) {
            EXPECT_FALSE(everyWidthHasAGlyph) << "code " << code << " (" << Utf8(text) << ")";
            continue;
        }
        // The advance per em, times 1000, must match the PDF width within 1.5. For a width of 600
        // the scaled advance must lie between 598.5 and 601.5.
        EXPECT_NEAR(face->AdvanceOf(glyph) * 1000, record.FWidths[i], 1.5) << "code " << code << " (" << Utf8(text) << ")";
        // A space has no outline, so an empty path is not a failure for it.
        if (text != u" ") {
            EXPECT_FALSE(face->Reference().pathForGlyph(glyph).isEmpty()) << "code " << code;
        }
        ++checked;
    }
    // At least four codes must reach the glyph checks, so a map that finds nothing cannot pass.
    EXPECT_GT(checked, 3);
}

TEST(FontEmbedded, CairoTrueTypeSubsetsDrawByUnicode) {
    auto doc = LoadFixture("text/cairo_text.pdf");
    std::string registeredName;
    {
        TzpFontResources fonts(*doc);
        fonts.LoadPageFonts(PageFonts(*doc, 1));
        ASSERT_EQ(fonts.FontList().Count(), 3u);

        const TzpPDFFontObject& regular = Find(fonts, "/f-0-0");
        EXPECT_EQ(regular.FEmbedding, TzpFontEmbedding::feSubset);
        EXPECT_EQ(regular.FProgram, TzpFontProgram::fpTrueType);
        EXPECT_EQ(regular.FInstalledName, "HIAZDLDejaVuSans");
        ExpectProgramDrawsTheFont(regular, true);

        const TzpPDFFontObject& bold = Find(fonts, "/f-1-0");
        EXPECT_EQ(bold.FFamilyName, "DejaVuSans");
        EXPECT_TRUE(bold.FBold);
        ExpectProgramDrawsTheFont(bold, true);
        // Two subsets of the same family register under different names.
        EXPECT_NE(bold.FInstalledName, regular.FInstalledName);

        const TzpSelectedFont selected = SelectFont(fonts.FontList(), "/f-0-0", 14, fonts.FaceResolver());
        EXPECT_EQ(selected.FaceName, "HIAZDLDejaVuSans");
        // FaceMatched is set because the chosen face is the registered program.
        EXPECT_TRUE(selected.FaceMatched);
        EXPECT_EQ(DecodeShowOperand(*selected.Encoding, "(Gr\\374\\337e, na\\357ve caf\\351)").Text,
                  u"Grüße, naïve café");

        // The characters outside WinAnsi: a Type0 font with Identity-H and a ToUnicode map.
        TzpSelectedFont greek = SelectFont(fonts.FontList(), "/f-0-1", 14, fonts.FaceResolver());
        EXPECT_TRUE(greek.Record->FInstalled);
        bool perGlyph = false;
        // Each four hex digits form one two-byte code. The five codes give five glyphs, each with
        // its width from the descendant's /W.
        const TzpDecodedText omega = ShowOperand(greek, "<00010002000300040005>", perGlyph);
        EXPECT_EQ(omega.Text, u"Ωμέγα");
        std::vector<std::int32_t> widths;
        for (const TzpShownGlyph& glyph : omega.Glyphs) widths.push_back(glyph.Width);
        EXPECT_EQ(widths, (std::vector<std::int32_t>{764, 636, 540, 591, 659}));
        // Six more codes decode through the ToUnicode map.
        EXPECT_EQ(DecodeShowOperand(*greek.Encoding, "<0006000700080009000a000b>").Text, u"Привет");

        // The name is copied before the block ends, because the record is freed with the
        // resources.
        registeredName = regular.FInstalledName;
        EXPECT_TRUE(TzpFontService::Default().HasFamily(registeredName));
    }
    // The registration ends with the conversion's font resources.
    EXPECT_FALSE(TzpFontService::Default().HasFamily(registeredName));
}

// LibreOffice's subsets map the font's own codes (from 1) in symbol cmaps.
TEST(FontEmbedded, SubsetsMappingTheirCodesDrawTheirGlyphs) {
    auto doc = LoadFixture("lo_pages.pdf");
    TzpFontResources fonts(*doc);
    fonts.LoadPageFonts(PageFonts(*doc, 1));
    ASSERT_GE(fonts.FontList().Count(), 1u);
    // Only the first record of the page is checked.
    const TzpPDFFontObject& record = *fonts.FontList().Item(0);
    EXPECT_EQ(record.FBaseFont, "/BAAAAA+DejaVuSans");
    ExpectProgramDrawsTheFont(record, true);
}

TEST(FontEmbedded, Type1AndCffProgramsRegister) {
    struct Case {
        std::string Fixture;
        TzpFontProgram Program;
        bool EveryWidthHasAGlyph;
    };
    // Each case gives the program kind expected for the first font of page 1, and whether every
    // code with a width must find a glyph. This is false for the two pdfTeX fonts.
    const Case cases[] = {
        {"cairo_pdftocairo.pdf", TzpFontProgram::fpCFF, true},   // /FontFile3 /Type1C (NimbusSans subset)
        {"mutool_incr_tex.pdf", TzpFontProgram::fpType1, false},  // /FontFile (CMR10 subset from pdfTeX)
        {"render/glyphs/gs_type1.pdf", TzpFontProgram::fpCFF, true},  // Times subset, glyphs shown by name
        {"render/glyphs/tex_math.pdf", TzpFontProgram::fpType1, false},  // CMBX10, built-in encoding only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        auto doc = LoadFixture(c.Fixture);
        TzpFontResources fonts(*doc);
        fonts.LoadPageFonts(PageFonts(*doc, 1));
        ASSERT_GE(fonts.FontList().Count(), 1u);
        const TzpPDFFontObject& record = *fonts.FontList().Item(0);
        EXPECT_EQ(record.FProgram, c.Program);
        ExpectProgramDrawsTheFont(record, c.EveryWidthHasAGlyph);
    }
}

TEST(FontEmbedded, RegistrationNamesAreUniqueShortAndShared) {
    auto doc = LoadFixture("text/cairo_text.pdf");
    std::vector<Bytes> programs;
    for (const std::string name : {"/f-0-0", "/f-1-0"}) {
        const TzpPDFDictObject* fontsDict = doc->Store().ResolveDict(const_cast<TzpPDFObject*>(PageFonts(*doc, 1)));
        const TzpPDFDictObject* font = doc->Store().ResolveDict(fontsDict->Lookup(name));
        const TzpPDFDictObject* descriptor = FontDescriptorOf(&doc->Store(), *font);
        // Reads the decoded /FontFile2 data of each font's descriptor, giving two different
        // TrueType programs.
        programs.push_back(doc->DecodeStream(*doc->Store().ResolveStream(descriptor->Lookup("/FontFile2")))->Data());
    }
    TzpEmbeddedFonts embedded(TzpFontService::Default());
    // A new program keeps the stem it asks for.
    EXPECT_EQ(embedded.Register(programs[0], "ABCDEFSample"), "ABCDEFSample");
    // The same bytes register only once. The later stem is ignored and the first name is returned.
    EXPECT_EQ(embedded.Register(programs[0], "Other"), "ABCDEFSample");  // the same program once
    // A different program asking for a name already taken gets "~2" appended.
    EXPECT_EQ(embedded.Register(programs[1], "ABCDEFSample"), "ABCDEFSample~2");
    // Registering the same bytes a second time did not add to the count.
    EXPECT_EQ(embedded.Count(), 2u);

    TzpEmbeddedFonts more(TzpFontService::Default());
    const std::string longStem(60, 'x');
    // Stems are cut to 31 characters. With a suffix the stem is cut to 29, so 29 + "~2" is again
    // 31.
    EXPECT_EQ(more.Register(programs[0], longStem), std::string(31, 'x'));
    EXPECT_EQ(more.Register(programs[1], longStem), std::string(29, 'x') + "~2");
    TzpEmbeddedFonts reserved(TzpFontService::Default());
    EXPECT_EQ(reserved.Register(programs[0], "Arial"), "Arial~2");         // commonly asked-for names stay theirs
    EXPECT_EQ(reserved.Register(programs[1], "Sym/bol\xE9?"), "Sym_bol__");  // only plain characters
    const Bytes junk = {'j', 'u', 'n', 'k'};
    // Data that is no font program, and empty data, register nothing and return nullopt, so the
    // count stays 2.
    EXPECT_EQ(reserved.Register(junk, "Junk"), std::nullopt);
    EXPECT_EQ(reserved.Register({}, "Empty"), std::nullopt);
    EXPECT_EQ(reserved.Count(), 2u);
    // Clear removes the registered families from the font service.
    reserved.Clear();
    EXPECT_FALSE(TzpFontService::Default().HasFamily("Arial~2"));
}

}  // namespace
}  // namespace tolvane
