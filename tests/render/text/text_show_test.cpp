// Text showing: where the text operators put strings and glyphs, checked on
// the text records a page leaves on its canvas (as the engine reads them)
// and on its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpLEBytes.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "render/text/zpTextShow.h"
#include "tests/render/text/text_show_support.h"

namespace tolvane {
namespace {

// Positions reach the canvas in sixteenths of a pixel.
constexpr double kPositionTolerance = 0.1;
// Advances are compared more tightly than positions: Helvetica's H at 12 points must come out
// within 0.05 of 722 × 12 / 1000 = 8.664.
constexpr double kAdvanceTolerance = 0.05;

// /F1 widths A 500, B 600; /F2 A and B 500; /F3 a blank of 250 and A, B;
// /F4 Helvetica (built-in widths); /F5 codes 1 and 2 named A and B by
// /Differences over WinAnsi (widths 400, 700); /F6 as /F1 with a
// /MissingWidth of 300; /F7 a Type0 font (Identity-H, /W 600 and 400,
// ToUnicode to Cyrillic).
const std::string kFonts = "/F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R /F6 10 0 R /F7 11 0 R";

// Builds the /Widths array for /F3, whose /FirstChar is 32. It holds 250 for the blank (code 32),
// a 0 for each code from 33 to 64 (32 entries), then 500 and 600 for codes 65 and 66. That makes
// 35 entries, as 66 − 32 + 1 requires.
std::string SpaceFontWidths() {
    std::string widths = "250";
    // The upper bound is exclusive, so 64 is the last code given a 0, and A lands at index 65 − 32
    // = 33.
    for (int code = 33; code < 65; ++code) widths += " 0";
    // The two widths end up at indexes 33 and 34, which are codes 65 (A) and 66 (B).
    return widths + " 500 600";
}

// Maps object numbers to font dictionaries: 5 to 11 are the fonts named in kFonts. 12 is /F6's
// descriptor, the only source of a /MissingWidth. 13 is /F7's descendant CIDFont, whose /W [1 [600
// 400]] gives CIDs 1 and 2 their widths, with /DW 1000 for every other CID.
std::map<int, std::string> FontObjects() {
    // The shared prefix fixes /FirstChar 65 and /LastChar 66, so each /Widths array of two entries
    // covers A and B only.
    const std::string ab = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 65 /LastChar 66 ";
    return {
        {5, ab + "/Widths [500 600] /Encoding /WinAnsiEncoding >>"},
        {6, ab + "/Widths [500 500] /Encoding /WinAnsiEncoding >>"},
        {7, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 66 /Widths [" +
                SpaceFontWidths() + "] /Encoding /WinAnsiEncoding >>"},
        {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {9, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 1 /LastChar 2 /Widths [400 700] "
            "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /A /B] >> >>"},
        {10, ab + "/Widths [500 600] /FontDescriptor 12 0 R /Encoding /WinAnsiEncoding >>"},
        {11, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [13 0 R] "
             "/ToUnicode 14 0 R >>"},
        {12, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
             "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 300 >>"},
        {13, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
             "/Ordering (Identity) /Supplement 0 >> /W [1 [600 400]] /DW 1000 >>"},
    };
}

// Object 14 is /F7's ToUnicode stream. The pair's first member is empty and the second is the CMap
// program, which maps codes <0001> and <0002> to U+0416 and U+042F, the text the Type0 placement
// case expects.
std::map<int, std::pair<std::string, std::string>> FontStreams() {
    return {{14,
             {"",
              "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
              "1 begincodespacerange <0000> <FFFF> endcodespacerange "
              "2 beginbfchar <0001> <0416> <0002> <042F> endbfchar endcmap "
              "CMapName currentdict /CMap defineresource pop end end"}}};
}

// Builds a fresh one-page document for each content stream, passing the same seven fonts, their
// objects and the CMap stream to test::FontPage. Cases therefore share no state.
std::unique_ptr<TzpPDFDocument> TextDoc(const std::string& content) {
    return test::FontPage(content, kFonts, FontObjects(), FontStreams());
}

// One expected text record. X is measured in points from the left edge and Baseline in points down
// from the top edge, so y 700 on the 792-point page becomes 92. Advances hold one value per UTF-16
// unit of Text.
struct TzpRun {
    std::u16string Text;
    double X;
    double Baseline;
    std::vector<double> Advances;
};

// A named content stream paired with the runs its page must leave, in drawing order. An empty Runs
// means the page records no text at all.
struct TzpPlacementCase {
    std::string Name;
    std::string Content;
    std::vector<TzpRun> Runs;
};

// The run counts must match before anything else, since shown[i] is read for every expected run.
// Texts are compared as UTF-8 so that failures print legibly.
void ExpectRuns(const std::vector<test::TzpShownText>& shown, const std::vector<TzpRun>& runs) {
    ASSERT_EQ(shown.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Labels every failure below with the run's index and text, because the same loop checks
        // all the runs of a case.
        SCOPED_TRACE("run " + std::to_string(i) + " \"" + test::Utf8Of(runs[i].Text) + "\"");
        EXPECT_EQ(test::Utf8Of(shown[i].Text), test::Utf8Of(runs[i].Text));
        EXPECT_NEAR(shown[i].X, runs[i].X, kPositionTolerance);
        EXPECT_NEAR(shown[i].Baseline, runs[i].Baseline, kPositionTolerance);
        // A differing advance count stops the whole check here. It does not go on to index past
        // the shorter vector.
        ASSERT_EQ(shown[i].Advances.size(), runs[i].Advances.size());
        for (std::size_t k = 0; k < runs[i].Advances.size(); ++k)
            EXPECT_NEAR(shown[i].Advances[k], runs[i].Advances[k], kAdvanceTolerance) << "advance " << k;
    }
}

// Strings at 10 points on a 792-point page unless the case says otherwise:
// a baseline at y 700 lies 92 points below the top edge.
const TzpPlacementCase kPlacementCases[] = {
    {"baseline at the text origin", "BT /F4 12 Tf 100 700 Td (Hi) Tj ET", {{u"Hi", 100, 92, {8.664, 2.664}}}},
    {"next string starts where the last ended", "BT /F1 10 Tf 100 700 Td (AB) Tj (A) Tj ET",
     {{u"AB", 100, 92, {5, 6}}, {u"A", 111, 92, {5}}}},
    {"Td moves from the start of the line", "BT /F1 10 Tf 100 700 Td (AB) Tj 20 -10 Td (A) Tj ET",
     {{u"AB", 100, 92, {5, 6}}, {u"A", 120, 102, {5}}}},
    {"character spacing after every glyph", "BT /F1 10 Tf 1 Tc 100 700 Td (AB) Tj (A) Tj ET",
     {{u"AB", 100, 92, {6, 7}}, {u"A", 113, 92, {6}}}},
    {"TJ numbers move the next glyph", "BT /F2 10 Tf 100 700 Td [(A) -1000 (B)] TJ (A) Tj ET",
     {{u"AB", 100, 92, {15, 5}}, {u"A", 120, 92, {5}}}},
    {"a TJ number before the first glyph moves the start", "BT /F2 10 Tf 100 700 Td [-500 (A)] TJ (A) Tj ET",
     {{u"A", 105, 92, {5}}, {u"A", 110, 92, {5}}}},
    {"word spacing after every blank", "BT /F3 10 Tf 2 Tw 100 700 Td (A A) Tj (B) Tj ET",
     {{u"A A", 100, 92, {5, 4.5, 5}}, {u"B", 114.5, 92, {6}}}},
    {"word spacing in a string drawn as a whole", "BT /F5 10 Tf 2 Tw 100 700 Td (\\001 \\002) Tj (\\001) Tj ET",
     {{u"A B", 100, 92, {4, 2, 7}}, {u"A", 113, 92, {4}}}},
    {"TJ numbers move the next glyph also where /Differences change a WinAnsi literal",
     "BT /F5 10 Tf 100 700 Td [(\\001) -1000 (\\002)] TJ (\\001) Tj ET",
     {{u"AB", 100, 92, {14, 7}}, {u"A", 121, 92, {4}}}},
    {"TJ numbers used for hexadecimal strings of the same font",
     "BT /F5 10 Tf 100 700 Td [<01> -1000 <02>] TJ <01> Tj ET",
     {{u"AB", 100, 92, {14, 7}}, {u"A", 121, 92, {4}}}},
    {"3 Tr hides the text and still advances", "BT /F1 10 Tf 3 Tr 100 700 Td (AB) Tj 0 Tr (A) Tj ET",
     {{u"A", 111, 92, {5}}}},
    {"50 Tz narrows the glyphs and their advances, not the next Td",
     "BT /F1 10 Tf 50 Tz 100 700 Td (AB) Tj (A) Tj ET", {{u"AB", 100, 92, {2.5, 3}}, {u"A", 105.5, 92, {2.5}}}},
    {"50 Tz right before a show narrows it", "BT /F1 10 Tf 100 700 Td 50 Tz (AB) Tj ET",
     {{u"AB", 100, 92, {2.5, 3}}}},
    {"the scale holds across a later Tm", "BT /F1 10 Tf 50 Tz 1 0 0 1 100 700 Tm (AB) Tj ET",
     {{u"AB", 100, 92, {2.5, 3}}}},
    {"Q brings back the font of q with its widths", "BT /F1 10 Tf q /F2 20 Tf Q 100 700 Td (AB) Tj ET",
     {{u"AB", 100, 92, {5, 6}}}},
    {"100 Tz changes nothing", "BT /F1 10 Tf 100 Tz 100 700 Td (AB) Tj ET", {{u"AB", 100, 92, {5, 6}}}},
    {"T* moves down by the leading", "BT /F1 10 Tf 12 TL 100 700 Td (A) Tj T* (B) Tj ET",
     {{u"A", 100, 92, {5}}, {u"B", 100, 104, {6}}}},
    {"TD sets the leading", "BT /F1 10 Tf 100 700 Td (A) Tj 0 -14 TD (A) Tj T* (B) Tj ET",
     {{u"A", 100, 92, {5}}, {u"A", 100, 106, {5}}, {u"B", 100, 120, {6}}}},
    {"' moves to the next line first", "BT /F1 10 Tf 12 TL 100 700 Td (A) ' ET", {{u"A", 100, 104, {5}}}},
    {"the double-quote operator draws nothing", "BT /F1 10 Tf 100 700 Td 1 2 (A) \" (B) Tj ET",
     {{u"B", 100, 92, {6}}}},
    {"rise lifts the baseline", "BT /F1 10 Tf 3 Ts 100 700 Td (A) Tj ET", {{u"A", 100, 89, {5}}}},
    {"widths by index from FirstChar, MissingWidth outside", "BT /F6 10 Tf 100 700 Td (@ABC) Tj ET",
     {{u"@ABC", 100, 92, {3, 5, 6, 3}}}},
    {"a glyph without a width advances 744 when placed one by one", "BT /F1 10 Tf 0.5 Tc 100 700 Td (CA) Tj ET",
     {{u"CA", 100, 92, {7.94, 5.5}}}},
    {"/Differences name the glyphs, widths follow the codes", "BT /F5 10 Tf 100 700 Td <0102> Tj ET",
     {{u"AB", 100, 92, {4, 7}}}},
    {"Type0 font: ToUnicode text and /W widths", "BT /F7 10 Tf 100 700 Td <00010002> Tj ET",
     {{u"\u0416\u042F", 100, 92, {6, 4}}}},
    {"a Tf naming no font keeps the current one", "BT /F1 10 Tf /F9 20 Tf 100 700 Td (AB) Tj ET",
     {{u"AB", 100, 92, {10, 12}}}},
    {"no text before the first Tf", "BT 100 700 Td (AB) Tj ET", {}},
    {"an operand that is no string shows nothing and stays", "BT /F1 10 Tf 100 700 Td 5 Tj (A) Tj ET",
     {{u"A", 100, 92, {5}}}},
    {"text matrix with a scale", "BT /F2 1 Tf 10 0 0 10 100 700 Tm (AB) Tj ET", {{u"AB", 100, 92, {5, 5}}}},
    {"text inside cm", "1 0 0 1 50 -100 cm BT /F2 10 Tf 50 800 Td (A) Tj ET", {{u"A", 100, 92, {5}}}},
};

// Lets gtest print a failing parameter by its Name instead of dumping the struct's bytes.
void PrintTo(const TzpPlacementCase& c, std::ostream* os) { *os << c.Name; }

class TextShowPlacement : public testing::TestWithParam<TzpPlacementCase> {};

// Worked example from the TJ case: /F2 at 10 points gives A 500 × 10 / 1000 = 5. The −1000 after
// it adds 1000 / 1000 × 10 = 10, so A's advance is 15 and B's is 5. The next Tj then starts at 100
// + 15 + 5 = 120.
TEST_P(TextShowPlacement, RecordedTextSitsWhereThePdfPutsIt) {
    const TzpPlacementCase& c = GetParam();
    auto doc = TextDoc(c.Content);
    std::string error;
    // Reads the text records of page 1. The error string must stay empty even for the cases that
    // record nothing.
    const std::vector<test::TzpShownText> shown = test::ShownText(*doc, 1, &error);
    EXPECT_EQ(error, "");
    ExpectRuns(shown, c.Runs);
}

// Gtest accepts only letters, digits and underscores in parameter names, so every other character
// of a case's Name becomes '_'. Two names that map to the same string would make registration
// fail.
INSTANTIATE_TEST_SUITE_P(TextShow, TextShowPlacement, testing::ValuesIn(kPlacementCases),
                         [](const testing::TestParamInfo<TzpPlacementCase>& info) {
                             std::string name;
                             for (const char ch : info.param.Name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Values no font or transform can hold: the page is drawn to its end, on
// pixels and on a metafile, without error.
TEST(TextShowHostile, ExtremeValuesDrawWithoutFailing) {
    // A single TJ array holding 20000 copies of (AB) -3, which is 40000 glyphs, each pair followed
    // by a small adjustment.
    std::string manyGlyphs = "BT /F1 10 Tf 100 700 Td [";
    for (int i = 0; i < 20000; ++i) manyGlyphs += "(AB) -3 ";
    manyGlyphs += "] TJ ET";
    // Decimal strings for 10^30 and 10^38, built by appending zeros. Later, e38 + e38 is string
    // concatenation, which writes one 78-digit number, far beyond the range of a float.
    const std::string e30 = "1" + std::string(30, '0'), e38 = "1" + std::string(38, '0');
    // One hostile case per line: a huge size with a huge TJ number, a huge Tz, a huge negative Tc
    // with a huge Tw, an all-zero text matrix, a zero size, a huge rise, and Type0 codes that have
    // no ToUnicode entry or /W width beside the 78-digit TJ number. The 40000-glyph array comes
    // last.
    const std::string contents[] = {
        "BT /F1 " + e30 + " Tf 100 700 Td [(A) -" + e30 + " (B)] TJ (C) Tj ET",
        "BT /F1 10 Tf " + e38 + " Tz 100 700 Td (AB) Tj ET",
        "BT /F1 10 Tf -" + e38 + " Tc " + e38 + " Tw 100 700 Td (A B) Tj (AB) Tj ET",
        "BT /F1 10 Tf 0 0 0 0 0 0 Tm (AB) Tj ET",
        "BT /F1 0 Tf 100 700 Td (AB) Tj ET",
        "BT /F1 10 Tf " + e30 + " Ts 100 700 Td (AB) Tj ET",
        "BT /F7 10 Tf 100 700 Td <0001000200030004FFFF> Tj [<0001> " + e38 + e38 + " <0002>] TJ ET",
        manyGlyphs,
    };
    // Each page is drawn both as pixels and as text records. Only the absence of an error is
    // checked; nothing about the output is compared.
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.substr(0, 80));
        auto doc = TextDoc(content);
        std::string error;
        // The image is discarded; the call is there to drive the pixel path to the end of the
        // page.
        test::RenderImage(*doc, 1, &error);
        EXPECT_EQ(error, "");
        // The error string is reused, but the pixel path's result has already been checked above.
        test::ShownText(*doc, 1, &error);
        EXPECT_EQ(error, "");
    }
}

// ---- Faces ----

TEST(TextShowFaces, FontsOfTheFace) {
    // Three fonts are shown in one BT block. The Arial TrueType font, the built-in Helvetica and
    // the Type0 DejaVuSans should map to faces the canvas knows, each keeping its own Tf size.
    auto doc = TextDoc("BT /F1 10 Tf 100 700 Td (A) Tj /F4 12 Tf (A) Tj /F7 9 Tf <0001> Tj ET");
    const auto shown = test::ShownText(*doc);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Face, "Arial");
    EXPECT_NEAR(shown[0].Size, 10, 0.05);
    EXPECT_EQ(shown[1].Face, "Arial");  // Helvetica
    EXPECT_NEAR(shown[1].Size, 12, 0.05);
    EXPECT_EQ(shown[2].Face, "DejaVu Sans");
    EXPECT_NEAR(shown[2].Size, 9, 0.05);
}

TEST(TextShowFaces, FillColourAndRotation) {
    // 0 0 1 rg sets a blue fill. The matrix 0 1 −1 0 turns the text x-axis onto the page's y-axis,
    // a quarter turn anticlockwise, which is the 90 the record must carry.
    auto doc = TextDoc("BT 0 0 1 rg /F1 10 Tf 0 1 -1 0 100 700 Tm (A) Tj ET");
    const auto shown = test::ShownText(*doc);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Color, static_cast<TColor>(0xFF0000));  // blue in a colour value
    EXPECT_EQ(shown[0].Angle, 90);
}

// A form XObject's own font names win inside it and are gone after it; a
// form that shows text before its first Tf uses its invoker's font.
TEST(TextShowFaces, FormFontsLastAsLongAsTheForm) {
    // The page's own resources name only /F1 (Times-Roman) and the form /X1. A /F2 on the page
    // itself therefore names no font.
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> /XObject << /X1 7 0 R >> >> /Contents 4 0 R");
    // Expected baselines: page y 700 → 92; the form's first string at 680 → 112, in the invoker's
    // Times because the form has not yet set a font; its /F1 string at 660 → 132, in Courier;
    // after the form, y 600 → 192; then −20 → 212. That last string stays in Times, because /F2
    // existed only inside the form.
    b.Stream(4, "",
             "BT /F1 10 Tf 100 700 Td (A) Tj ET /X1 Do "
             "BT /F1 10 Tf 100 600 Td (A) Tj /F2 10 Tf 0 -20 Td (A) Tj ET");
    b.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    b.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    // The form's resources map both /F1 and /F2 to Courier, so inside the form /F1 no longer means
    // Times.
    b.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R /F2 6 0 R >> >>",
             "BT 100 680 Td (A) Tj ET BT /F1 10 Tf 100 660 Td (A) Tj ET");
    auto doc = test::LoadPdf(b.Build());
    const auto shown = test::ShownText(*doc);
    // All five strings must be recorded: two from the form and three from the page.
    ASSERT_EQ(shown.size(), 5u);
    const std::vector<std::pair<std::string, double>> expected = {
        {"Times New Roman", 92}, {"Times New Roman", 112}, {"Courier New", 132},
        {"Times New Roman", 192}, {"Times New Roman", 212}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].Face, expected[i].first) << i;
        EXPECT_NEAR(shown[i].Baseline, expected[i].second, kPositionTolerance) << i;
    }
}

// ---- Pixels ----

// The lowest and highest rows (points) holding ink inside a band of the page.
std::pair<double, double> InkRows(const QImage& image, double top, double bottom) {
    // Points are converted to pixel rows at 96 / 72, truncating, so the band from 70 to 110 scans
    // rows 93 to 145. first is the top edge of the first inked row and last is the bottom edge of
    // the last, both in points; both stay −1 when the band has no ink. The scan also stops at the
    // image's height.
    double first = -1, last = -1;
    for (int y = static_cast<int>(top * 96 / 72); y < static_cast<int>(bottom * 96 / 72) && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!test::IsWhite(image.pixel(x, y))) {
                if (first < 0) first = y * 72.0 / 96;
                // The row's lower edge, (y + 1), is taken so that a glyph ending exactly on the
                // baseline reports the baseline itself.
                last = (y + 1) * 72.0 / 96;
                // One inked pixel is enough to mark the row, so the rest of the row is skipped.
                break;
            }
        }
    }
    return {first, last};
}

TEST(TextShowPixels, BaselineFallsOnTheTextOrigin) {
    // H and i stand on the baseline; nothing hangs below it.
    auto doc = TextDoc("BT /F4 12 Tf 100 700 Td (Hi) Tj ET");
    const QImage image = test::RenderImage(*doc);
    // A band from 70 to 110 points holds the 12-point string whose baseline lies at 92.
    const auto [top, bottom] = InkRows(image, 70, 110);
    // The lowest ink must sit within a point of the baseline, which shows the glyphs are not drawn
    // from their top or their cell's bottom.
    EXPECT_NEAR(bottom, 92, 1.0);
    // 12 × 0.716 ≈ 8.6 points from the top ink to the baseline.
    EXPECT_NEAR(bottom - top, 12 * 0.716, 1.5);  // Helvetica's cap height
    // The InkedPixels arguments are left, top, right and bottom in points. No ink may fall left of
    // the text origin at x 100.
    EXPECT_EQ(test::InkedPixels(image, 0, 0, 99, 792), 0);
}

// A negative size scales the glyphs by it, as the peers draw them: turned
// half round about the text origin, upside down below the baseline, the
// strings running leftwards. Directly and through the metafile.
TEST(TextShowPixels, NegativeSizeTurnsTheTextHalfRound) {
    // /F1 at 20 points gives A 10 and B 12, so each "AB" is 22 points wide. Upright, the two
    // strings cover x 100 to 144 above the baseline.
    auto upright = TextDoc("BT /F1 20 Tf 100 700 Td (AB) Tj (AB) Tj ET");
    auto turned = TextDoc("BT /F1 -20 Tf 100 700 Td (AB) Tj (AB) Tj ET");
    // The same checks run once on a direct drawing and once on the playback of a recorded
    // metafile.
    for (const bool metafile : {false, true}) {
        SCOPED_TRACE(metafile ? "through the metafile" : "directly");
        const QImage a = metafile ? test::RenderThroughMetafile(*upright) : test::RenderImage(*upright);
        const QImage b = metafile ? test::RenderThroughMetafile(*turned) : test::RenderImage(*turned);
        // The upright strings' ink lies between x 100 and 154, above the baseline at 92.
        EXPECT_GT(test::InkedPixels(a, 100, 70, 154, 92), 200);
        // The second string lies left of the first: ink reaches 53 points left.
        EXPECT_GT(test::InkedPixels(b, 46, 92, 72, 120), 100);
        // The first turned string runs from 100 leftwards to 78, below the baseline. The second,
        // from 78 to 56, is checked by the previous line.
        EXPECT_GT(test::InkedPixels(b, 74, 92, 101, 120), 100);
        // Fewer than five pixels may fall right of the origin or above the baseline, allowing for
        // antialiased edges.
        EXPECT_LT(test::InkedPixels(b, 102, 0, 612, 792), 5);
        EXPECT_LT(test::InkedPixels(b, 0, 0, 612, 91), 5);
        // Same size either way.
        EXPECT_NEAR(test::InkedPixels(b), test::InkedPixels(a), test::InkedPixels(a) / 5);
    }
}

// 3 Tr draws neither fill nor stroke, so the page must keep no ink at all.
TEST(TextShowPixels, InvisibleTextLeavesNoInk) {
    auto doc = TextDoc("BT /F1 20 Tf 3 Tr 100 700 Td (AB) Tj ET");
    EXPECT_EQ(test::InkedPixels(test::RenderImage(*doc)), 0);
}

// The recorded page plays back with the same glyphs as a direct drawing.
TEST(TextShowPixels, MetafileAndDirectDrawingAgree) {
    // Helvetica at 14 points with a −300 TJ gap between "Wave" and "AV" mixes pair spacing with an
    // explicit adjustment.
    auto doc = TextDoc("BT /F4 14 Tf 100 700 Td [(Wave) -300 (AV)] TJ ET");
    const QImage direct = test::RenderImage(*doc), played = test::RenderThroughMetafile(*doc);
    const int ink = test::InkedPixels(direct);
    // At least 200 inked pixels are required, so the comparison below cannot pass on an empty
    // page.
    ASSERT_GT(ink, 200);
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            if (test::IsWhite(direct.pixel(x, y)) != test::IsWhite(played.pixel(x, y))) ++differing;
    // Only the white or not-white state of each pixel is compared, and differences are allowed up
    // to a tenth of the ink count for antialiased edges.
    EXPECT_LT(differing, ink / 10);
}

// ---- The run of a string ----

TzpSelectedFont PlainFont() {
    // A default font whose Encoding pointer holds a default-constructed encoding rather than null.
    TzpSelectedFont font;
    font.Encoding = std::make_shared<const TzpFontEncoding>();
    return font;
}

// Cid copies the code. start and length index the decoded text in UTF-16 units, and length 0 means
// a glyph without text. Width is in thousandths of the size (500 at 10 → 5). Only code 32 is
// marked as a blank for word spacing.
TzpShownGlyph Glyph(std::uint32_t code, std::uint32_t start, std::uint32_t length, std::int32_t width,
                    double adjustAfter = 0) {
    TzpShownGlyph g;
    g.Code = code;
    g.Cid = code;
    g.TextStart = start;
    g.TextLength = length;
    g.Width = width;
    g.AdjustAfter = adjustAfter;
    g.WordSpace = code == 32;
    return g;
}

// Inputs for PlaceText, followed by the expected Drawn string, Lead (the offset before the first
// character), one advance per drawn UTF-16 unit, and Advance, which includes Lead.
struct TzpRunCase {
    std::string Name;
    std::u16string Text;
    std::vector<TzpShownGlyph> Glyphs;
    bool DrawCodes;
    char16_t CodeBase;
    bool DrawBytes;
    TzpShowMode Mode;
    std::u16string Drawn;
    double Lead;
    std::vector<double> Advances;
    double Advance;
};

TEST(TextShowRun, CharactersAndAdvancesOfAString) {
    using enum TzpShowMode;
    // Worked numbers: fi at 800 gives 8, split over its two letters as 4 and 4. A surrogate pair
    // puts its whole 7 on the second unit. A textless glyph of 200 adds 2 to the previous A (7),
    // or becomes a Lead of 2 when it comes first. In glyph mode, −250 gives A 5 + 2.5 and a width
    // of 0 becomes 7.44. Codes with base 0xF000 draw code 3 as U+F003.
    const TzpRunCase cases[] = {
        {"one character per glyph", u"AB", {Glyph(65, 0, 1, 500), Glyph(66, 1, 1, 600)}, false, 0, false, smRun,
         u"AB", 0, {5, 6}, 11},
        {"a ligature shares its advance", u"fix", {Glyph(1, 0, 2, 800), Glyph(2, 2, 1, 500)}, false, 0, false, smRun,
         u"fix", 0, {4, 4, 5}, 13},
        {"a surrogate pair advances once", u"\U0001D400A", {Glyph(1, 0, 2, 700), Glyph(2, 2, 1, 500)}, false, 0,
         false, smRun, u"\U0001D400A", 0, {0, 7, 5}, 12},
        {"a glyph without text passes its advance on", u"AB",
         {Glyph(65, 0, 1, 500), Glyph(3, 1, 0, 200), Glyph(66, 1, 1, 600)}, false, 0, false, smRun, u"AB", 0, {7, 6},
         13},
        {"a first glyph without text moves the start", u"A", {Glyph(3, 0, 0, 200), Glyph(65, 0, 1, 500)}, false, 0,
         false, smRun, u"A", 2, {5}, 7},
        {"control characters draw as blanks", u"A\tB", {Glyph(65, 0, 1, 500), Glyph(9, 1, 1, 250), Glyph(66, 2, 1, 600)},
         false, 0, false, smRun, u"A B", 0, {5, 2.5, 6}, 13.5},
        {"codes drawn through the program's private-use map", u"ab",
         {Glyph(3, 0, 1, 500), Glyph(4, 1, 1, 600)}, true, 0xF000, false, smRun, u"\uF003\uF004", 0, {5, 6}, 11},
        {"codes drawn as they are, control codes included", u"ab", {Glyph(1, 0, 1, 500), Glyph(2, 1, 1, 600)}, true, 0,
         false, smRun, u"\u0001\u0002", 0, {5, 6}, 11},
        {"check-symbol bytes drawn as bytes", u"\u2714", {Glyph(0x50, 0, 1, 700)}, false, 0, true, smRun, u"P", 0,
         {7}, 7},
        {"glyph mode: TJ numbers and a width of 0", u"AB", {Glyph(65, 0, 1, 500, -250), Glyph(66, 1, 1, 0)}, false, 0,
         false, smGlyphs, u"AB", 0, {7.5, 7.44}, 14.94},
        {"run mode: TJ numbers apply, a width of 0 as it is", u"AB", {Glyph(65, 0, 1, 500, -250), Glyph(66, 1, 1, 0)},
         false, 0, false, smRun, u"AB", 0, {7.5, 0}, 7.5},
    };
    for (const TzpRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TzpSelectedFont font = PlainFont();
        font.DrawCodes = c.DrawCodes;
        font.DrawCodeBase = c.CodeBase;
        TzpDecodedText text;
        text.Text = c.Text;
        text.Glyphs = c.Glyphs;
        // Size 10 and default spacing, so every advance is the width divided by 100, plus any TJ
        // number.
        const TzpTextRun run = PlaceText(font, text, 10, {}, c.Mode, c.DrawBytes);
        EXPECT_EQ(run.Text, c.Drawn);
        EXPECT_NEAR(run.Lead, c.Lead, 1e-9);
        ASSERT_EQ(run.Advances.size(), c.Advances.size());
        for (std::size_t i = 0; i < c.Advances.size(); ++i) EXPECT_NEAR(run.Advances[i], c.Advances[i], 1e-9) << i;
        EXPECT_NEAR(run.Advance, c.Advance, 1e-9);
    }
}

// The spacing's first two values are character spacing 1 and word spacing 3. TJAdjust has one
// entry more than there are glyphs; its first entry, −1000, gives a Lead of 10. Glyph mode then
// yields A 5 + 1, blank 2.5 + 1 + 3 and B 6 + 1, so Advance = 10 + 6 + 6.5 + 7 = 29.5.
TEST(TextShowRun, SpacingApplies) {
    TzpDecodedText text;
    text.Text = u"A B";
    text.Glyphs = {Glyph(65, 0, 1, 500), Glyph(32, 1, 1, 250), Glyph(66, 2, 1, 600)};
    text.TJAdjust = {-1000, 0, 0, 0};
    const TzpTextSpacing spacing{1, 3, 0, 0};
    const TzpTextRun glyphs = PlaceText(PlainFont(), text, 10, spacing, TzpShowMode::smGlyphs);
    EXPECT_NEAR(glyphs.Lead, 10, 1e-9);
    EXPECT_EQ(glyphs.Advances, (std::vector<double>{6, 6.5, 7}));
    EXPECT_NEAR(glyphs.Advance, 29.5, 1e-9);
    // A composite font's two-byte code 32 is no blank.
    text.Glyphs[1].WordSpace = false;
    // Without the WordSpace flag the blank takes only character spacing: 2.5 + 1 = 3.5.
    EXPECT_EQ(PlaceText(PlainFont(), text, 10, spacing, TzpShowMode::smRun).Advances, (std::vector<double>{6, 3.5, 7}));
}

// The places text extraction reads are the PDF's own, TJ numbers and
// spacing included, whichever way the string is drawn.
TEST(TextShowRun, TextSpansFollowThePdfInEitherMode) {
    // Spans: the −100 TJ number puts the start at 1. The fi ligature is 5 wide, and both of its
    // letters report the span (1, 5). A starts at 1 + 5 + 1 = 7 and is 6 wide; with 1 of spacing
    // and the −300 after it, the blank starts at 7 + 6 + 1 + 3 = 17. B starts at 17 + 2.5 + 1 + 3
    // = 23.5 with its width of 0 kept, and TextAdvance = 23.5 + 1 = 24.5.
    TzpDecodedText text;
    text.Text = u"fiA B";  // a ligature's letters share its glyph
    text.Glyphs = {Glyph(1, 0, 2, 500), Glyph(65, 2, 1, 600, -300), Glyph(32, 3, 1, 250), Glyph(66, 4, 1, 0)};
    text.TJAdjust = {-100, 0, 0, -300, 0, 0};
    const TzpTextSpacing spacing{1, 3, 0, 0};
    const std::vector<std::pair<float, float>> expected{{1, 5}, {1, 5}, {7, 6}, {17, 2.5}, {23.5, 0}};
    for (const TzpShowMode mode : {TzpShowMode::smRun, TzpShowMode::smGlyphs}) {
        // The final true asks PlaceText for TextSpans. Both modes must give the same places.
        const TzpTextRun run = PlaceText(PlainFont(), text, 10, spacing, mode, false, true);
        ASSERT_EQ(run.TextSpans.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(run.TextSpans[i].Start, expected[i].first, 1e-5) << i;
            EXPECT_NEAR(run.TextSpans[i].Width, expected[i].second, 1e-5) << i;
        }
        EXPECT_NEAR(run.TextAdvance, 24.5, 1e-9);
    }
    // Without that argument no spans are produced.
    EXPECT_TRUE(PlaceText(PlainFont(), text, 10, spacing, TzpShowMode::smRun).TextSpans.empty());
}

TEST(TextShowRun, ShowModeFollowsOperatorSpacingAndWidths) {
    using enum TzpContentOp;
    const TzpTextSpacing none{}, tc{0.5, 0, 0, 0}, tw{0, 1, 0, 0};
    // Tj and Quote with no spacing draw the string as one run. TJ, or any nonzero Tc or Tw,
    // switches to placing glyph by glyph.
    EXPECT_EQ(ChooseShowMode(Tj, none, true), TzpShowMode::smRun);
    EXPECT_EQ(ChooseShowMode(Quote, none, true), TzpShowMode::smRun);
    EXPECT_EQ(ChooseShowMode(TJ, none, true), TzpShowMode::smGlyphs);
    EXPECT_EQ(ChooseShowMode(Tj, tc, true), TzpShowMode::smGlyphs);
    EXPECT_EQ(ChooseShowMode(Tj, tw, true), TzpShowMode::smGlyphs);
    // With the third argument false, even TJ with word spacing falls back to run mode.
    EXPECT_EQ(ChooseShowMode(TJ, tw, false), TzpShowMode::smRun);
}

// ---- Check symbols ----

TEST(TextShowDingbats, CaptionsBecomeWingdingsBytes) {
    // Each case pairs a one-character literal string with the one-byte literal expected in its
    // place.
    const std::pair<std::string, std::string> cases[] = {
        {"(4)", "(\x50)"}, {"(l)", "(\x98)"}, {"(8)", "(\xD3)"}, {"(u)", "(\xAE)"}, {"(n)", "(\xA2)"}, {"(H)", "(\xF3)"},
    };
    for (const auto& [caption, symbol] : cases) {
        // The result is an optional, empty for input that is not substituted.
        const auto substituted = SubstituteDingbats(caption);
        ASSERT_TRUE(substituted.has_value()) << caption;
        EXPECT_EQ(*substituted, symbol) << caption;
    }
    // Rejected inputs: another letter, two characters, an array, a hex string, a bare character,
    // an unterminated string and an empty string.
    for (const std::string other : {"(x)", "(44)", "[(4)]", "<34>", "4", "(4", "()"})
        EXPECT_FALSE(SubstituteDingbats(other).has_value()) << other;
}

// ---- The surface's text with given advances ----

struct TzpTextOut {
    std::u16string Text;
    // One advance per UTF-16 unit, as stored in the record, in sixteenths of a pixel.
    std::vector<std::int32_t> Dx;
};

// Keeps the text and per-character advances of each EMR_EXTTEXTOUTW record. The skips follow that
// record's layout: the bounds (16 bytes), the graphics mode and two scales (12), and the reference
// point (8). These are followed by the character count, the string offset, the options and
// rectangle (4 + 16), and the Dx offset.
std::vector<TzpTextOut> TextOuts(const TzpEnhMetafile& metafile) {
    std::vector<TzpTextOut> out;
    EnumEnhMetafile(metafile, [&out](const TzpEmfRecord& record) {
        if (record.Type != EMR_EXTTEXTOUTW) return true;
        TzpLEReader r = record.Fields();
        r.Skip(16 + 12 + 8);
        const std::uint32_t chars = r.U32(), offString = r.U32();
        r.Skip(4 + 16);
        const std::uint32_t offDx = r.U32();
        TzpTextOut t;
        // The string and Dx offsets count from the start of the record, so these readers start
        // from record.Data rather than from the fields.
        TzpLEReader s(record.Data, offString), d(record.Data, offDx);
        for (std::uint32_t i = 0; i < chars; ++i) {
            t.Text.push_back(static_cast<char16_t>(s.U16()));
            t.Dx.push_back(d.I32());
        }
        out.push_back(std::move(t));
        return true;
    });
    return out;
}

TEST(TextShowSurface, DrawStringAdvancesRecordsTheAdvances) {
    // A metafile surface 400 by 200 pixels; everything drawn on it is read back through TextOuts.
    TzpMetafileDC dc({400, 200});
    {
        TGPGraphics graphics(dc);
        graphics.SetPageUnit(UnitPixel);
        const TGPFontFamily family("Arial");
        const TGPFont font(&family, 16, FontStyleRegular, UnitPixel);
        const TGPSolidBrush brush(MakeColor(255, 0, 0, 0));
        // 10, 20.5 and −4 pixels become 160, 328 and −64 sixteenths. A negative advance is kept as
        // it is.
        const std::vector<double> advances{10, 20.5, -4};
        EXPECT_EQ(graphics.DrawStringAdvances(u"ABC", &font, {20, 30}, advances, &brush), Ok);
        // Missing advances are the face's own, as DrawString lays them out.
        EXPECT_EQ(graphics.DrawStringAdvances(u"AB", &font, {20, 80}, std::vector<double>{10}, &brush), Ok);
        // A typographic DrawString of the same text gives the face's own advance for B, which the
        // second call's missing advance must equal.
        EXPECT_EQ(graphics.DrawString(u"AB", -1, &font, TGPPointF{20, 130}, &TGPStringFormat::GenericTypographic(),
                                      &brush),
                  Ok);
        // A null font is refused with InvalidParameter and adds no record, which is why exactly
        // three records follow.
        EXPECT_EQ(graphics.DrawStringAdvances(u"AB", nullptr, {0, 0}, advances, &brush), InvalidParameter);
    }
    const std::vector<TzpTextOut> outs = TextOuts(dc.Finish());
    ASSERT_EQ(outs.size(), 3u);
    EXPECT_EQ(outs[0].Text, u"ABC");
    EXPECT_EQ(outs[0].Dx, (std::vector<std::int32_t>{160, 328, -64}));  // sixteenths of a pixel
    ASSERT_EQ(outs[1].Dx.size(), 2u);
    EXPECT_EQ(outs[1].Dx[0], 160);
    // B's advance was left out of the second call, so it must come out as DrawString's.
    EXPECT_EQ(outs[1].Dx[1], outs[2].Dx[1]);
}

// ---- Embedded programs ----

// The programs a page registers stay registered for as long as the
// document: the writers draw the recorded text after the page was read.
TEST(TextShowEmbedded, RegisteredFacesOutliveThePageAndEndWithTheDocument) {
    // The fixture embeds a DejaVuSans font program, which the page registers while it is read.
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath("text/cairo_text.pdf")));
    ASSERT_TRUE(doc->IsLoaded());
    // The page is recorded once; the metafile then carries its text for playback after the reading
    // has finished.
    const TzpEnhMetafile metafile = test::RecordPage(*doc);
    const auto shown = test::TextOfMetafile(metafile);
    ASSERT_FALSE(shown.empty());
    std::string face = shown.front().Face;
    EXPECT_NE(face.find("DejaVuSans"), std::string::npos) << face;
    // The recorded face is a family the font service knows, not a substitute.
    EXPECT_TRUE(TzpFontService::Default().HasFamily(face));
    // Drawn as the program's glyphs, with the Unicode text beside them.
    EXPECT_TRUE(shown.front().GlyphIndices);
    EXPECT_EQ(shown.front().Text.size(), std::u16string(u"Grüße, naïve café").size());
    EXPECT_EQ(test::Utf8Of(shown.front().Portable), "Grüße, naïve café");
    // The first string's origin is at 40 points from the left edge, with its baseline 60 points
    // from the top.
    EXPECT_NEAR(shown.front().X, 40, kPositionTolerance);
    EXPECT_NEAR(shown.front().Baseline, 60, kPositionTolerance);
    // Played back after the page was read, the text still draws.
    TBitmap bitmap(560, 794);
    ASSERT_TRUE(PlayEnhMetafile(bitmap.Canvas().Handle(), metafile, TzpRect{0, 0, 560, 794}));
    // The band from 45 to 65 points around the baseline at 60 must hold ink, so the registered
    // face still draws after recording.
    EXPECT_GT(test::InkedPixels(bitmap.Image(), 40, 45, 200, 65), 100);
    // Destroying the document must unregister the face it registered.
    doc.reset();
    EXPECT_FALSE(TzpFontService::Default().HasFamily(face));
}

}  // namespace
}  // namespace tolvane
