// Text drawn from the font programs a file embeds: widths a font leaves out
// come from its program, broken programs lose only their own glyphs, and
// the text render modes stroke and clip with the glyph outlines. The
// program used is the DejaVu Sans Bold subset cairo embedded in
// tests/fixtures/render/glyphs/render_modes.pdf.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "pdf/zpPDFValues.h"
#include "tests/render/render_support.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

const std::string kFixture = "render/glyphs/render_modes.pdf";

struct TEmbeddedFont {
    std::string Program;      // the decoded /FontFile2
    std::int32_t FirstChar = 0;
    std::vector<double> Widths;
};

// The fixture's one font: its program and its /Widths.
TEmbeddedFont FixtureFont() {
    namespace pv = pdfvalues;
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath(kFixture)));
    const TzpPDFObjectStore* store = &doc->Store();
    const TzpPDFDictObject* resources = pv::DictOf(store, doc->PageDict(1)->Lookup("/Resources"));
    const TzpPDFDictObject* fonts = pv::DictOf(store, resources->Lookup("/Font"));
    const TzpPDFDictObject* font = pv::DictOf(store, fonts->Value(0));
    const TzpPDFDictObject* descriptor = pv::DictOf(store, font->Lookup("/FontDescriptor"));
    const TzpPDFStreamObject* stream = pv::StreamOf(store, descriptor->Lookup("/FontFile2"));
    TEmbeddedFont result;
    const auto decoded = doc->DecodeStream(*stream);
    result.Program.assign(decoded->Data().begin(), decoded->Data().end());
    result.FirstChar = static_cast<std::int32_t>(pv::NumberOf(store, font->Lookup("/FirstChar")).value_or(0));
    const TzpPDFArrayObject* widths = pv::ArrayOf(store, font->Lookup("/Widths"));
    for (int i = 0; i < widths->Count(); ++i) result.Widths.push_back(pv::NumberOf(store, widths->Item(i)).value_or(0));
    return result;
}

// A page of 300 x 100 points: "Filled" at 30 points in /F1 (a TrueType
// font with the given program and dictionary entries) at the top, and in
// Helvetica (not embedded) at the bottom.
std::string PageWithProgram(const std::string& program, const std::string& fontEntries) {
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 300 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >>");
    b.Stream(4, "", "BT /F1 30 Tf 10 60 Td (Filled) Tj ET BT /F2 30 Tf 10 15 Td (Filled) Tj ET");
    b.Object(5, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sample /FontDescriptor 6 0 R " + fontEntries +
                    " >>");
    b.Object(6, "<< /Type /FontDescriptor /FontName /ABCDEF+Sample /Flags 32 /FontBBox [0 -300 1000 900] "
                "/ItalicAngle 0 /Ascent 900 /Descent -300 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>");
    b.Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.Stream(8, "", program);
    return b.Build();
}

class TzpAdvances : public TzpTextShowObserver {
public:
    void TextShown(const TzpPDFContentStreamParser&, TzpShownText shown) override { Advances.push_back(shown.Advance); }
    std::vector<double> Advances;
};

TEST(GlyphProgram, WidthsTheFontLeavesOutAreTheProgramsAdvances) {
    const TEmbeddedFont font = FixtureFont();
    auto doc = test::LoadPdf(PageWithProgram(font.Program, "/Encoding /WinAnsiEncoding"));
    ASSERT_TRUE(doc->IsLoaded());
    TzpAdvances observer;
    const auto run = test::RunContent(*doc, "BT /F1 30 Tf (Filled) Tj /F2 30 Tf (Filled) Tj ET", &observer);
    ASSERT_EQ(run.Error, "");
    ASSERT_EQ(observer.Advances.size(), 2u);
    // cairo's /Widths are the program's advances, rounded to whole thousandths.
    double expected = 0;
    for (const char c : std::string("Filled")) expected += font.Widths[static_cast<std::size_t>(c - font.FirstChar)];
    expected *= 30.0 / 1000;
    EXPECT_NEAR(observer.Advances[0], expected, 6 * 30.0 / 1000);
    // The stand-in's widths (Helvetica) are far narrower than this bold face's.
    EXPECT_GT(observer.Advances[0] - observer.Advances[1], 5.0);
}

// Ink in a band of rows of the page picture (y in points from the top).
int InkBetween(const QImage& image, double top, double bottom) {
    int ink = 0;
    for (int y = static_cast<int>(top * 96 / 72); y < std::min<int>(image.height(), bottom * 96 / 72); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

struct TBrokenProgram {
    const char* Name;
    std::string (*Damage)(std::string program);
};

std::string Truncated(std::string p) { return p.substr(0, p.size() / 3); }
std::string HeaderOnly(std::string p) { return p.substr(0, 12); }
// Every table's offset pointing past the end of the program.
std::string TablesPastTheEnd(std::string p) {
    const std::size_t tables = (static_cast<unsigned char>(p[4]) << 8) | static_cast<unsigned char>(p[5]);
    for (std::size_t t = 0; t < tables && 12 + 16 * t + 16 <= p.size(); ++t)
        for (std::size_t k = 0; k < 4; ++k) p[12 + 16 * t + 8 + k] = '\x7f';
    return p;
}
// An absurd glyph count in 'maxp' and garbage over the glyph data.
std::string Scrambled(std::string p) {
    for (std::size_t i = p.size() / 2; i < p.size(); i += 7) p[i] = static_cast<char>(p[i] ^ 0x5a);
    if (const auto maxp = p.find("maxp"); maxp != std::string::npos) {
        const auto at = [&p, maxp](std::size_t k) { return static_cast<unsigned char>(p[maxp + k]); };
        const std::size_t offset = (at(8) << 24) | (at(9) << 16) | (at(10) << 8) | at(11);
        if (offset + 6 <= p.size()) p[offset + 4] = p[offset + 5] = '\xff';
    }
    return p;
}

TEST(GlyphProgram, ABrokenProgramLosesOnlyItsOwnGlyphs) {
    const std::string program = FixtureFont().Program;
    const TBrokenProgram cases[] = {{"truncated", Truncated},
                                    {"header only", HeaderOnly},
                                    {"tables past the end", TablesPastTheEnd},
                                    {"scrambled", Scrambled}};
    for (const TBrokenProgram& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> warnings;
        auto doc = test::LoadPdf(PageWithProgram(c.Damage(program), ""), &warnings);
        ASSERT_TRUE(doc->IsLoaded());
        std::string error;
        const QImage page = test::RenderImage(*doc, 1, &error);
        EXPECT_EQ(error, "");
        // The other font's line is drawn whatever happened to this one.
        EXPECT_GT(InkBetween(page, 60, 95), 300);
    }
    std::vector<std::string> warnings;
    auto doc = test::LoadPdf(PageWithProgram(HeaderOnly(program), ""), &warnings);
    test::RenderImage(*doc, 1);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("/ABCDEF+Sample") != std::string::npos;
    })) << "no warning names the broken font";
}

// The fixture's rows (pixels at 96 dpi: 19-50, 79-111, 139-171, 199-238;
// the words end before x 200): "Filled" black, "Stroked" dark red outlines,
// "Both" blue with dark red outlines, "Clipped" the clip of stripes drawn after ET.
TEST(GlyphProgram, RenderModesStrokeAndClipWithTheGlyphOutlines) {
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath(kFixture)));
    const std::vector<std::pair<const char*, QImage>> routes = {
        {"direct", test::RenderImage(*doc, 1).convertToFormat(QImage::Format_RGB32)},
        {"metafile", test::RenderThroughMetafile(*doc, 1).convertToFormat(QImage::Format_RGB32)}};
    for (const auto& entry : routes) {
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const char* route = entry.first;
        const QImage& page = entry.second;
        SCOPED_TRACE(route);
        const auto count = [&page](int top, int bottom, int left, int right, auto&& is) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) n += is(QColor(page.pixel(x, y))) ? 1 : 0;
            return n;
        };
        const auto dark = [](const QColor& c) { return c.lightness() < 80; };
        const auto red = [](const QColor& c) { return c.red() > 120 && c.green() < 80 && c.blue() < 80; };
        const auto white = [](const QColor& c) { return c.lightness() > 240; };
        const auto stripe = [](const QColor& c) { return c.lightness() < 200 && c.saturation() > 150; };
        // Outlines only: red edges, no black fill, and most of the word's box stays white.
        const int strokedRed = count(78, 113, 20, 196, red), strokedWhite = count(78, 113, 20, 196, white);
        EXPECT_GT(strokedRed, 400);
        EXPECT_EQ(count(78, 113, 20, 196, dark), 0);
        EXPECT_GT(strokedWhite, 2 * strokedRed);
        // The clip: stripes inside the letters, none beyond the word's end
        // or between the stripes' rows and the letters.
        EXPECT_GT(count(198, 240, 20, 190, stripe), 800);
        EXPECT_EQ(count(185, 245, 200, 400, stripe), 0);
    }
}

}  // namespace
}  // namespace tolvane
