// Text extraction of whole pages: the show operators recorded where the
// text line starts, the other operators run as in rendering, the elements
// handed to the caller, errors, and files made by real producers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/content/zpContentParser.h"
#include "render/fonts/zpFontResources.h"
#include "render/text/zpTextExtraction.h"
#include "render/text/zpTextLayout.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::LoadPdf;
using test::PdfBuilder;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// A US Letter page (792 points high) with the fonts below, a form XObject
// /X1 (object 20) and the given content.
//   /F1 Helvetica, /FB Helvetica-Bold, both WinAnsi
//   /FD a Helvetica whose /Differences give codes 65 to 67 glyphs outside
//       WinAnsi: Lslash, afii10017 (Cyrillic A) and uni65E5
//   /FL a Helvetica whose codes 65 and 66 are the ligatures fi and ffl
// pageEntries go into the page dictionary (a /Rotate).
std::unique_ptr<TzpPDFDocument> PageDoc(const std::string& content, const std::string& formContent = "",
                                        const std::string& pageEntries = "") {
    PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R /FB 11 0 R /FD 12 0 R /FL 13 0 R >> "
        "/XObject << /X1 20 0 R >> >> /Contents 4 0 R " + pageEntries);
    b.Stream(4, "", content);
    b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.Object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    b.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding << /Differences [65 /Lslash /afii10017 /uni65E5] >> >>");
    b.Object(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /fi /ffl] >> >>");
    b.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> >>",
             formContent);
    auto doc = LoadPdf(b.Build());
    if (!doc->IsLoaded()) throw std::runtime_error("test document did not load");
    return doc;
}

std::vector<std::string> Texts(const TzpPageText& lines) {
    std::vector<std::string> texts;
    for (const TzpTextLine& line : lines) texts.push_back(line.Text);
    return texts;
}

std::vector<std::string> PageLines(const std::string& content, const std::string& formContent = "") {
    auto doc = PageDoc(content, formContent);
    return Texts(ExtractPageText(*doc, 1));
}

TEST(TextExtraction, ShowsAreRecordedWhereTheirStringStarts) {
    struct Case {
        const char* Name;
        std::string Content;
        std::vector<std::string> Expected;
    };
    std::vector<std::string> sevenEmpty(7, "");
    sevenEmpty.push_back(Blanks(10) + "Hello");
    const Case cases[] = {
        {"x 72 and 100 points from the top", "BT /F1 12 Tf 72 692 Td (Hello) Tj ET", sevenEmpty},
        {"two Tj without positioning follow one another", "BT /F1 12 Tf 0 792 Td (Hello) Tj (World) Tj ET",
         {"HelloWorld"}},
        // gropdf moves each string from the start of its line; one shown
        // after them is placed after them, not at the line's start.
        {"a string after others starts where they end",
         "BT /F1 12 Tf 0 792 Td (the ) Tj (gr) Tj 30.684 0 Td (off) Tj ET", {"the groff"}},
        {"a TJ number after the last glyph is room before the next string",
         "BT /F1 12 Tf 0 792 Td [(the) -300] TJ (groff) Tj ET", {"the groff"}},
        // Letter-spaced text (Tc) with TJ numbers taking the spacing back:
        // the room the glyphs leave decides the blanks.
        {"character spacing that is not taken back is a blank",
         "BT /F1 10 Tf 0 792 Td 3 Tc [(1D) 500 (e) 500 (s)] TJ ET", {"1 Des"}},
        {"Td moves from the start of the line", "BT /F1 12 Tf 0 792 Td (Hello) Tj 70 0 Td (World) Tj ET",
         {"Hello" + Blanks(5) + "World"}},
        {"a large TJ number is a blank", "BT /F1 12 Tf 0 792 Td [(AB) -200 (C)] TJ ET", {"AB C"}},
        {"a small TJ number is none", "BT /F1 12 Tf 0 792 Td [(AB) -150 (C)] TJ ET", {"ABC"}},
        {"' moves to the next line first", "BT /F1 12 Tf 14 TL 0 792 Td (A) Tj (B) ' ET", {"A", "", "B"}},
        {"\" moves to the next line first", "BT /F1 12 Tf 14 TL 0 792 Td (A) Tj 3 1 (B) \" ET", {"A", "", "B"}},
        {"TD sets the leading that ' uses", "BT /F1 12 Tf 0 792 Td 0 -28 TD (A) Tj (B) ' ET",
         {"", "", "A", "", "", "B"}},
        {"\" with too few operands stays an operand", "BT /F1 12 Tf 0 792 Td (A) \" (B) Tj ET", {"B"}},
        {"Tm after cm starts from the cm", "1 0 0 1 70 0 cm BT /F1 12 Tf 1 0 0 1 0 792 Tm (X) Tj ET",
         {Blanks(10) + "X"}},
        {"a later Tm replaces the text matrix", "BT /F1 12 Tf 1 0 0 1 300 300 Tm 1 0 0 1 0 792 Tm (X) Tj ET", {"X"}},
        {"a scaled text matrix scales the offsets", "BT /F1 1 Tf 2 0 0 2 0 0 Tm 35 396 Td (X) Tj ET",
         {Blanks(10) + "X"}},
        {"ET resets the position to the last cm", "BT /F1 12 Tf 300 300 Td ET BT 0 792 Td (X) Tj ET", {"X"}},
        {"y 0.01 apart: two lines, by y",
         "BT /F1 12 Tf 0 791.99 Td (B) Tj ET BT /F1 12 Tf 0 792 Td (A) Tj ET", {"A", "B"}},
        {"invisible text (3 Tr) is extracted", "BT /F1 12 Tf 3 Tr 0 792 Td (Hidden) Tj ET", {"Hidden"}},
        {"glyphs outside WinAnsi come through whole", "BT /FD 12 Tf 0 792 Td (ABC) Tj ET", {"ŁА日"}},
        {"escapes and hexadecimal strings", "BT /F1 12 Tf 0 792 Td (a\\(b\\)\\101) Tj 70 0 Td <48692E> Tj ET",
         {"a(b)A" + Blanks(5) + "Hi."}},
        {"text before any Tf decodes as WinAnsi", "BT 0 792 Td (caf\\351) Tj ET", {"café"}},
        {"no text", "0 0 1 rg 10 10 100 100 re f", {}},
        {"words in small type keep their break", "BT /F1 6 Tf 0 792 Td (the) Tj 12 0 Td (alpha) Tj ET",
         {"the alpha"}},
        {"a word split in large type stays whole", "BT /F1 30 Tf 0 792 Td (CAN) Tj 60.03 0 Td (ADA) Tj ET",
         {"CANADA"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PageLines(c.Content), c.Expected) << c.Name;
}

// A literal string through /Differences over WinAnsi in a font with
// /Widths is drawn as a whole, without its TJ numbers; the text position
// still moves by them, so the next string starts where the PDF puts it.
TEST(TextExtraction, TJNumbersOfAStringDrawnAsAWholeMoveTheNextOne) {
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << /FW 10 0 R >> >> "
                                        "/Contents 4 0 R");
    b.Stream(4, "", "BT /FW 10 Tf 0 792 Td [(the) -3000 (end)] TJ (groff) Tj ET");
    std::string widths;
    for (int code = 32; code <= 126; ++code) widths += " 500";
    b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" +
                     widths + "] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /dotlessi] >> >>");
    auto doc = LoadPdf(b.Build());
    ASSERT_TRUE(doc->IsLoaded());
    const TzpPDFPageElementList elements = TzpTextExtractor(*doc).BuildPageElements(1);
    ASSERT_EQ(elements.Count(), 2u);
    // "the", 30 points of TJ number, "end": 15 + 30 + 15 points.
    EXPECT_NEAR(elements.Item(0).FAdvance, 60, 1e-3);
    EXPECT_NEAR(elements.Item(1).FX, 60, 1e-3);
    EXPECT_EQ(Texts(ExtractPageText(*doc, 1)), (std::vector<std::string>{"the" + Blanks(17) + "endgroff"}));
}

TEST(TextExtraction, LigaturesAreSpelledOutAndCountedByLetters) {
    // "fi" takes two columns: one blank before Z at column 3 (two if it took one).
    EXPECT_EQ(PageLines("BT /FL 12 Tf 0 792 Td (A) Tj 21 0 Td (Z) Tj ET"), (std::vector<std::string>{"fi Z"}));
    // The adjustment after a ligature follows its last letter.
    EXPECT_EQ(PageLines("BT /FL 12 Tf 0 792 Td [(AB) -200 (A)] TJ ET"), (std::vector<std::string>{"fiffl fi"}));
    // The element keeps the decoded text.
    auto doc = PageDoc("BT /FL 12 Tf 0 792 Td (A) Tj ET");
    EXPECT_EQ(TzpTextExtractor(*doc).BuildPageElements(1).Item(0).FText, u"\uFB01");
}

TEST(TextExtraction, PagesReadInTheDirectionTheirTextRuns) {
    const std::string lines = "BT /F1 12 Tf 0 792 Td (Hello) Tj 70 0 Td (World) Tj 0 -28 Td (Next) Tj ET";
    const std::vector<std::string> upright{"Hello" + Blanks(5) + "World", "", "", Blanks(10) + "Next"};
    for (const char* rotate : {"", "/Rotate 90", "/Rotate 180", "/Rotate 270", "/Rotate -90"})
        EXPECT_EQ(Texts(ExtractPageText(*PageDoc(lines, "", rotate), 1)), upright) << rotate;

    // Landscape content drawn turned on a portrait page: read as it runs,
    // whether /Rotate turns the page upright for viewing or not.
    const std::string turned = "0 1 -1 0 612 0 cm BT /F1 12 Tf 0 612 Td (Hello) Tj 70 0 Td (World) Tj "
                               "0 -28 Td (Next) Tj ET";
    for (const char* rotate : {"", "/Rotate 90"})
        EXPECT_EQ(Texts(ExtractPageText(*PageDoc(turned, "", rotate), 1)), upright) << rotate;

    // A short label turned on its side does not turn a page of level text.
    const std::string label = lines + " q 0 1 -1 0 300 400 cm BT /F1 12 Tf 0 0 Td (Up) Tj ET Q";
    const std::vector<std::string> withLabel = Texts(ExtractPageText(*PageDoc(label), 1));
    ASSERT_FALSE(withLabel.empty());
    EXPECT_EQ(withLabel.front(), upright.front());
}

TEST(TextExtraction, FontsAreReadByNameWhileExtracting) {
    auto doc = PageDoc("BT /F1 12 Tf 0 792 Td (A) Tj ET");
    {
        TzpTextExtractor extractor(*doc);
        EXPECT_EQ(extractor.ExtractPageText(1).size(), 1u);
        EXPECT_EQ(doc->FontFaces(), TzpFontFaces::ffNamesOnly);
        EXPECT_EQ(doc->FontResources().EmbeddedFonts(), nullptr);  // no program is registered
    }
    // Drawing after extraction gets the platform's faces again.
    EXPECT_EQ(doc->FontFaces(), TzpFontFaces::ffPlatform);
    EXPECT_NE(doc->FontResources().EmbeddedFonts(), nullptr);
}

// Text drawn by forms, nested ones too, is text of the page, placed by the
// forms' matrices; a form that invokes itself is run once.
TEST(TextExtraction, TextOfFormXObjectsIsTextOfThePage) {
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> "
                                        "/XObject << /X1 20 0 R >> >> /Contents 4 0 R");
    b.Stream(4, "", "BT /F1 12 Tf 0 792 Td (Page) Tj ET /X1 Do BT /F1 12 Tf 0 708 Td (After) Tj ET");
    b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::string fonts = "/Font << /F1 10 0 R >>";
    b.Stream(20, "/Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 70 -28] /Resources << " + fonts +
                     " /XObject << /X2 21 0 R >> >>",
             "BT /F1 12 Tf 0 792 Td (Outer) Tj ET /X2 Do");
    // Twice the size and 28 points lower again, inside the first form; its
    // Do of the first form is refused (that form is running).
    b.Stream(21, "/Subtype /Form /BBox [0 0 612 792] /Matrix [2 0 0 2 0 -28] /Resources << " + fonts +
                     " /XObject << /X1 20 0 R >> >>",
             "BT /F1 12 Tf 0 396 Td (Inner) Tj ET /X1 Do");
    auto doc = LoadPdf(b.Build());
    ASSERT_TRUE(doc->IsLoaded());
    const TzpPageText lines = ExtractPageText(*doc, 1);
    // From the top: Page at 0, Outer at 28, Inner at 792 - (2 * 396 - 28 - 28) = 56, After at 84.
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"Page", "", "", Blanks(10) + "Outer", "", "",
                                                      Blanks(10) + "Inner", "", "", "After"}));
    ASSERT_NE(lines[6].Element, nullptr);
    EXPECT_EQ(lines[6].Element->FEmHeight, 24);  // 12 points under a form scaled twice
}

TEST(TextExtraction, ElementsCarryTheStateOfTheirShow) {
    auto doc = PageDoc(
        "1 0 0 rg BT /F1 12 Tf 2 Tc 3 Tw 0 792 Td (A) Tj ET "
        "0 0 1 rg BT /FB 9.6 Tf 0 770 Td [(xy) -300 (z)] TJ ET "
        "BT /F1 10 Tf q /FB 20 Tf Q 0 750 Td (after Q) Tj ET");
    TzpTextExtractor extractor(*doc);
    const TzpPDFPageElementList list = extractor.BuildPageElements(1);
    ASSERT_EQ(list.Count(), 3u);

    const TzpPDFTextElement& a = list.Item(0);
    EXPECT_EQ(a.FText, u"A");
    EXPECT_EQ(a.FLength, 1);
    EXPECT_EQ(a.FX, 0);
    EXPECT_EQ(a.FY, 0);
    EXPECT_EQ(a.FCharSpacing, 2);
    EXPECT_EQ(a.FWordSpacing, 3);
    EXPECT_EQ(a.FColor, 0x0000FF);  // red as a colour value ($00BBGGRR)
    EXPECT_EQ(a.FFontResource, "/F1");
    EXPECT_EQ(a.FPageNumber, 1);
    EXPECT_TRUE(a.FAdjustments.empty());
    EXPECT_NEAR(a.FAdvance, 0.667 * 12 + 2, 1e-3);  // Helvetica's A at 12 points and Tc
    EXPECT_NEAR(a.FEmHeight, 12, 1e-9);
    ASSERT_TRUE(a.FTextFont);
    EXPECT_EQ(a.FTextFont->Name(), "Arial");  // Helvetica's face
    EXPECT_EQ(a.FTextFont->Size(), 12);
    EXPECT_FALSE(a.FTextFont->Bold());
    EXPECT_EQ(a.FTextFont->Color(), 0x0000FF);

    const TzpPDFTextElement& b = list.Item(1);
    EXPECT_EQ(b.FText, u"xyz");
    EXPECT_EQ(b.FY, 22);
    EXPECT_EQ(b.FColor, 0xFF0000);
    EXPECT_EQ(b.FCharSpacing, 2);  // the text state outlasts ET
    EXPECT_EQ(b.FAdjustments, (std::vector<double>{0, 0, -300, 0}));
    EXPECT_EQ(BuildPieceText(b), "xy z");  // 300 / 25 = 12, 12 div 7 = 1 blank after "y"
    EXPECT_NEAR(b.FAdvance, (0.556 + 0.556 + 0.300 + 0.500) * 9.6 + 3 * 2, 1e-3);  // the TJ number moves too
    ASSERT_TRUE(b.FTextFont);
    EXPECT_TRUE(b.FTextFont->Bold());
    EXPECT_EQ(b.FTextFont->Size(), 10);  // 9.6 rounded

    // Q brings back the whole font of q: its resource, encoding and
    // drawing font (size 10, not bold).
    const TzpPDFTextElement& c = list.Item(2);
    EXPECT_EQ(c.FFontResource, "/F1");
    ASSERT_TRUE(c.FTextFont);
    EXPECT_EQ(c.FTextFont->Size(), 10);
    EXPECT_FALSE(c.FTextFont->Bold());
}

TEST(TextExtraction, QuotesAreRecordedWithTheirLineAndSpacing) {
    // ' and " move to the next line before their string; " sets Tw and Tc
    // first, and they stay set for the shows after it.
    auto doc = PageDoc("BT /F1 10 Tf 14 TL 0 792 Td 2 Tc (A) ' 5 1 (B) \" (C) Tj ET");
    TzpTextExtractor extractor(*doc);
    const TzpPDFPageElementList list = extractor.BuildPageElements(1);
    ASSERT_EQ(list.Count(), 3u);
    struct Expected {
        std::u16string Text;
        double Y, CharSpacing, WordSpacing;
    };
    const Expected expected[] = {{u"A", 14, 2, 0}, {u"B", 28, 1, 5}, {u"C", 28, 1, 5}};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const TzpPDFTextElement& element = list.Item(k);
        EXPECT_EQ(element.FText, expected[k].Text);
        EXPECT_EQ(element.FY, expected[k].Y) << k;
        EXPECT_EQ(element.FCharSpacing, expected[k].CharSpacing) << k;
        EXPECT_EQ(element.FWordSpacing, expected[k].WordSpacing) << k;
    }
    EXPECT_NEAR(list.Item(1).FAdvance, 0.667 * 10 + 1, 1e-3);  // Helvetica's B at 10 points and the new Tc
}

TEST(TextExtraction, EachTextLineCarriesACopyOfItsFirstElement) {
    // "right" comes first in the content but second on its line.
    auto doc = PageDoc("BT /F1 12 Tf 100 778 Td (right) Tj -100 0 Td (left) Tj ET "
                       "BT /FB 12 Tf 0 750 Td (below) Tj ET");
    const TzpPageText lines = ExtractPageText(*doc, 1);
    ASSERT_EQ(Texts(lines), (std::vector<std::string>{"", "left" + Blanks(10) + "right", "", "", "below"}));
    EXPECT_EQ(lines[0].Element, nullptr);
    ASSERT_NE(lines[1].Element, nullptr);
    EXPECT_EQ(lines[1].Element->FText, u"left");
    EXPECT_EQ(lines[1].Element->FX, 0);
    EXPECT_EQ(lines[1].Element->FY, 14);
    EXPECT_EQ(lines[2].Element, nullptr);
    EXPECT_EQ(lines[3].Element, nullptr);
    ASSERT_NE(lines[4].Element, nullptr);
    EXPECT_EQ(lines[4].Element->FText, u"below");
    EXPECT_TRUE(lines[4].Element->FTextFont->Bold());
}

// The words of a page, in order.
std::vector<std::string> Words(const TzpPageText& lines) {
    std::vector<std::string> words;
    for (const TzpTextLine& line : lines) {
        std::size_t pos = 0;
        while ((pos = line.Text.find_first_not_of(' ', pos)) != std::string::npos) {
            const std::size_t end = std::min(line.Text.find(' ', pos), line.Text.size());
            words.push_back(line.Text.substr(pos, end - pos));
            pos = end;
        }
    }
    return words;
}

// A content error costs only its operator, or the stream that cannot be
// decoded (a part of /Contents, a form): the rest of the page is extracted
// and the error told as a warning, once a page.
TEST(TextExtraction, ContentErrorsCostTheirOperatorOrStream) {
    const std::string one = "BT /F1 12 Tf 0 792 Td (one) Tj ET ";
    const std::string two = " BT /F1 12 Tf 0 764 Td (two) Tj ET";
    const std::string three = " BT /F1 12 Tf 0 736 Td (three) Tj ET";
    struct Case {
        const char* Name;
        std::string Content;        // the middle part of /Contents, between one and three
        std::string ContentFilter;  // its /Filter entry
        std::string FormFilter;     // /X1 Do in the middle part runs a form showing "form"
        std::string Warning;
        std::vector<std::string> Words;
    };
    const std::string damagedZlib = "x\x9c\xff\xff\xff\xff";  // a zlib header, then no sound block
    const Case cases[] = {
        {"Q without q", "Q" + two, "", "", "Content stream: Q without a saved state", {"one", "two", "three"}},
        {"Q twice after q", "q Q Q" + two, "", "", "Q without a saved state", {"one", "two", "three"}},
        {"show without its operand", "BT /F1 12 Tf Tj ET" + two, "", "", "too few operands for the operator Tj",
         {"one", "two", "three"}},
        {"colour without operands", "/DeviceRGB cs sc" + two, "", "", "an operator lacks operands", {"one", "two", "three"}},
        {"malformed number", "BT 0.1.2 0 Td ET" + two, "", "", "'0.1.2' is not a valid floating point value",
         {"one", "two", "three"}},
        {"unknown filter on one stream", two, "/Filter /NoSuchDecode", "", "Unsupported filter (/NoSuchDecode)",
         {"one", "three"}},
        {"damaged zlib stream", damagedZlib, "/Filter /FlateDecode", "", "a content stream is left out",
         {"one", "three"}},
        {"form with an unknown filter", "/X1 Do" + two, "", "/Filter /NoSuchDecode", "Unsupported filter",
         {"one", "two", "three"}},
        {"sound content", "/X1 Do" + two, "", "", "", {"one", "form", "two", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> "
                                            "/XObject << /X1 20 0 R >> >> /Contents [4 0 R 5 0 R 6 0 R]");
        b.Stream(4, "", one);
        b.Stream(5, c.ContentFilter, c.Content);
        b.Stream(6, "", three);
        b.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        b.Stream(20, "/Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> >> " + c.FormFilter,
                 "BT /F1 12 Tf 0 778 Td (form) Tj ET");
        std::vector<std::string> warnings;
        auto doc = LoadPdf(b.Build(), &warnings);
        ASSERT_TRUE(doc->IsLoaded());
        EXPECT_EQ(Words(ExtractPageText(*doc, 1)), c.Words);
        if (c.Warning.empty()) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
        EXPECT_EQ(warnings[0].rfind("Page 1: ", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find(c.Warning), std::string::npos) << warnings[0];
    }

    // The same error many times over is told once a page.
    std::vector<std::string> warnings;
    auto repeated = PageDoc("Q Q Q BT 0 792 Td (x) Tj ET Q");
    repeated->OnWarning = [&warnings](TzpCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    EXPECT_EQ(Texts(ExtractPageText(*repeated, 1)), (std::vector<std::string>{"x"}));
    EXPECT_EQ(warnings.size(), 1u);

    // Pages outside the document are still an error of the caller.
    EXPECT_THROW(ExtractPageText(*repeated, 0), EInvalidPageError);
    EXPECT_THROW(ExtractPageText(*repeated, 2), EInvalidPageError);
}

TEST(TextExtraction, PageWithoutContentsGivesNoLines) {
    auto doc = LoadPdf(test::OnePageBuilder().Build());
    ASSERT_TRUE(doc->IsLoaded());
    EXPECT_TRUE(ExtractPageText(*doc, 1).empty());
}

// Lines with their blank runs collapsed, for comparing words; empty lines dropped.
std::vector<std::string> Collapsed(const TzpPageText& lines) {
    std::vector<std::string> out;
    for (const TzpTextLine& line : lines) {
        std::string words;
        for (std::size_t i = 0; i < line.Text.size(); ++i) {
            if (line.Text[i] != ' ') {
                words += line.Text[i];
            } else if (!words.empty() && words.back() != ' ') {
                words += ' ';
            }
        }
        while (!words.empty() && words.back() == ' ') words.pop_back();
        if (!words.empty()) out.push_back(words);
    }
    return out;
}

std::size_t LeadingBlanks(const TzpPageText& lines) {
    for (const TzpTextLine& line : lines)
        if (!line.Text.empty()) return line.Text.find_first_not_of(' ');
    return 0;
}

TEST(TextExtraction, FilesOfRealProducers) {
    struct Case {
        const char* File;
        int Page;
        std::size_t Margin;  // blanks before the first line: the left margin / 7 points
        std::vector<std::string> Lines;
    };
    const std::vector<std::string> writerPage1 = {
        "Extraction sample",
        "The quick brown fox jumps over the lazy dog.",
        "Justified text spreads its words to fill the line: the blanks between them grow, and an extractor that",
        "reads the positions of the words must still keep them apart. This paragraph is long enough to wrap",
        "over three lines of the page, so that two of them are stretched to the full width of the text area.",
        "Item Price",
        "Apples 1.20",
        "Pears 0.95",
        "Grüße aus Köln, naïve café, Ωμέγα Привет — “quoted”",
        "日本語のテキストと中文的文字",
    };
    const Case cases[] = {
        // TrueType subsets as simple fonts (CJK included), A4 with 20 mm margins.
        {"lo_text.pdf", 1, 8, writerPage1},
        {"lo_text.pdf", 2, 8, {"Second page: the end of the sample."}},
        // The same pages with every font a Type0 font.
        {"cairo_type0_text.pdf", 1, 8, writerPage1},
        // Type 1 fonts whose blanks are TJ numbers; ligatures through ToUnicode; 25 mm margins.
        {"tex_text.pdf", 1, 10,
         {"Extraction sample",
          "The quick brown fox jumps over the lazy dog. Ligatures are found in office files, a fine affluent",
          "flower shop and waffles.", "Item Price", "Apples 1.20", "Pears 0.95"}},
        // A paragraph's first line is indented by 17 points.
        {"tex_text.pdf", 2, 13, {"Second page: the end of the sample."}},
        // Unembedded standard fonts; a word shown letter by letter; two columns.
        {"gs_text.pdf", 1, 10,
         {"Extraction sample", "The quick brown fox jumps over the lazy dog.", "A second line fourteen points lower.",
          "Left column Right column", "Letters", "Red words on the last line."}},
        {"gs_text.pdf", 2, 10, {"Second page: the end of the sample."}},
    };
    for (const Case& c : cases) {
        auto doc = LoadPdf(test::ReadFile(test::FixturePath(std::string("text/extraction/") + c.File)));
        ASSERT_TRUE(doc->IsLoaded()) << c.File;
        TzpTextExtractor extractor(*doc);
        const TzpPageText lines = extractor.ExtractPageText(c.Page);
        EXPECT_EQ(Collapsed(lines), c.Lines) << c.File << " page " << c.Page;
        EXPECT_EQ(LeadingBlanks(lines), c.Margin) << c.File << " page " << c.Page;
    }
}

TEST(TextExtraction, TwoColumnsStayOnOneLineWithTheirDistance) {
    // gs_text.pdf: "Left column" at x 72, "Right column" on the same
    // baseline at x 300, written as one TJ whose number carries the gap.
    auto doc = LoadPdf(test::ReadFile(test::FixturePath("text/extraction/gs_text.pdf")));
    ASSERT_TRUE(doc->IsLoaded());
    for (const TzpTextLine& line : ExtractPageText(*doc, 1)) {
        if (line.Text.find("Left column") == std::string::npos) continue;
        const std::size_t right = line.Text.find("Right column");
        ASSERT_NE(right, std::string::npos) << line.Text;
        EXPECT_GT(right, line.Text.find("Left column") + 11 + 20) << line.Text;
        return;
    }
    ADD_FAILURE() << "no line with both columns";
}

TEST(TextExtraction, HostileContentEndsInLinesOrAnError) {
    // Random streams of text operators, stray tokens and odd operands: every
    // page either gives lines or raises an error of ours, never a crash.
    const char* pieces[] = {
        "BT", "ET", "/F1 12 Tf", "/FD -3 Tf", "/Nope 1e30 Tf", "(x) Tj", "<41 42> Tj", "[(a) -999 (b)] TJ", "[] TJ",
        "[(a", "(x) '", "(x) '", "1 2 (y) \"", "1 2 (y) \"", "\"", "\" \" \"", "0 -14 TD", "T*", "5 Tz", "0 Tz",
        "1e38 1e38 Td", "1 0 0 1 0 0 Tm", "1e38 0 0 1e38 1e38 1e38 Tm", "q", "q Q", "1 0 0 1 5 5 cm", "3 Tr",
        "/X1 Do", "(\\", ")", "<", ">", "12", "-0.5 TL", "0 0 1 rg", "BI /W 1 ID x EI",
    };
    unsigned state = 2024;
    int completed = 0;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 200; ++round) {
        std::string content;
        for (int i = 0; i < 60; ++i) content += std::string(pieces[next() % std::size(pieces)]) + " ";
        auto doc = PageDoc(content, "BT /F1 12 Tf (form) Tj ET /X1 Do");
        try {
            const TzpPageText lines = ExtractPageText(*doc, 1);
            for (const TzpTextLine& line : lines) ASSERT_LE(line.Text.size(), kMaxPageTextBytes);
            ++completed;
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(completed, 20);  // the streams reach their end often enough to mean something
}

}  // namespace
}  // namespace tolvane
