// The SVG engine driven as the conversion driver drives it: the page files
// and their header, the elements of shapes with their paint, hatch
// patterns, text with its positions and links, poly-polygons with their
// fill rule, clips, and image files written once.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "tests/engine/engine_test_support.h"
#include "tests/writers/writer_test_support.h"
#include "writers/zpSVGEng.h"

namespace tolvane {
namespace {

using enginetest::TTempDir;
using namespace writertest;

// Copies the bytes one for one without decoding them, so UTF-8 text in the output stays as raw
// bytes and the tests compare escapes such as "\xC3\xA9" against it directly.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Counts matches that may overlap, because each search resumes one byte after the last hit: "aaa"
// holds "aa" twice. An empty part matches at every position, so it gives the text's length plus
// one.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// An engine of one 200 x 100 pixel page per page, writing into its user stream.
struct TStreamEngine {
    // Prepare still needs a file name, but nothing is written under it because OutputToUserStream
    // sends every page into the engine's user stream instead.
    TStreamEngine() {
        Prepare(Engine, "unused");
        SizePage(Engine, 200, 100);
        Engine.Preferences().OutputToUserStream = true;
    }
    // Holds every page written so far, one after another, each starting with its own XML
    // declaration; the hatch test splits pages on that declaration.
    std::string Output() { return Text(Engine.UserStream()); }
    TzpSVGEngine Engine;
};

// Writing two pages produces two files, each named by putting the page number before the last
// extension: "a.pdf.svg" becomes "a.pdf1.svg" and "a.pdf2.svg".
TEST(SVGEngine, PagesAreFilesWithANamespacedUtf8Header) {
    TTempDir dir;
    TzpSVGEngine engine;
    Prepare(engine, dir / "a.pdf.svg");
    SizePage(engine, 200, 100);
    engine.DocInfo().Title = u"Fish & <Chips> \u00E9";
    engine.DocInfo().Subject = u"it's";
    engine.BeginDoc();
    engine.NewPage();
    engine.EndDoc();
    ASSERT_EQ(engine.OutputFiles(), (std::vector<std::string>{dir / "a.pdf1.svg", dir / "a.pdf2.svg"}));
    const std::string page = Text(ReadBytes(dir / "a.pdf1.svg"));
    // Everything before <title> must match exactly: CRLF line ends, and a width, height and
    // viewBox taken from the 200 x 100 page, written with four decimals.
    EXPECT_EQ(page.substr(0, page.find("<title>")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "xml:space=\"default\" width=\"200.0000\" height=\"100.0000\" viewBox=\"0 0 200.0000 100.0000\">\r\n");
    // The title escapes &, < and >, and encodes é as the two UTF-8 bytes C3 A9. The subject's
    // apostrophe becomes &apos;, and each text is padded with one space on each side.
    EXPECT_NE(page.find("<title> Fish &amp; &lt;Chips&gt; \xC3\xA9 </title>\r\n<desc> it&apos;s </desc>\r\n"),
              std::string::npos);
    // The closing tag ends the page with no line break after it.
    EXPECT_TRUE(page.ends_with("</svg>"));
}

TEST(SVGEngine, ShapesAreElementsWithTheirPaint) {
    struct Case {
        const char* Name;
        std::function<void(TzpSVGEngine&)> Draw;
        const char* Element;
    };
    // In the arc, the bounding box 0..100 gives both radii as 50, and the path runs from (100, 50)
    // to (50, 0) with large-arc flag 0 for a quarter turn. The pie turns three quarters from (50,
    // 0) to (100, 50), so its flag is 1, and it closes with a line to the centre (50, 50). The
    // ellipse box 10..30 by 20..60 gives centre (20, 40) and radii 10 and 20.
    const Case cases[] = {
        {"solid rectangle, clear pen",
         [](TzpSVGEngine& e) {
             e.Brush().SetColor(clRed);
             e.Pen().SetStyle(TPenStyle::psClear);
             // Width and height are right minus left and bottom minus top: (1, 2)-(4, 6) gives 3 x
             // 4. A clear pen writes no style attribute, which leaves the double space before
             // "/>".
             e.Rectangle(1, 2, 4, 6);
         },
         "<rect x=\"1.0000\" y=\"2.0000\" width=\"3.0000\" height=\"4.0000\" fill=\"#FF0000\"  />\r\n"},
        {"line",
         [](TzpSVGEngine& e) {
             e.Pen().SetColor(clBlack);
             e.Line(10, 20, 30, 40);
         },
         "<line x1=\"10.0000\" y1=\"20.0000\" x2=\"30.0000\" y2=\"40.0000\" fill=\"none\" "
         "style=\"stroke:#000000; stroke-width:1.0000;\" />\r\n"},
        {"dashed pen, no fill",
         [](TzpSVGEngine& e) {
             e.Pen().SetStyle(TPenStyle::psDash);
             e.Pen().SetWidth(2);
             e.Pen().SetColor(clBlack);
             // The false argument leaves the rectangle unfilled, so only the stroke is painted.
             // psDash is written as a fixed "3mm,1mm" dash array whatever the pen width.
             e.Rectangle(0, 0, 10, 10, false);
         },
         "fill=\"none\" style=\"stroke:#000000; stroke-width:2.0000; stroke-dasharray: 3mm,1mm;\" />"},
        {"hairline pen",
         [](TzpSVGEngine& e) {
             // A zero-width pen is still written with a stroke width of 1.
             e.Pen().SetWidth(0);
             e.Line(0, 0, 5, 5);
         },
         "stroke-width:1.0000;"},
        {"quarter arc",
         [](TzpSVGEngine& e) { e.Arc(0, 0, 100, 100, 100, 50, 50, 0); },
         "<path d=\"M 100.0000 50.0000 A 50.0000 50.0000 0 0 0 50.0000 0.0000\" fill=\"none\" "},
        {"three-quarter pie",
         [](TzpSVGEngine& e) { e.Pie(0, 0, 100, 100, 50, 0, 100, 50); },
         "A 50.0000 50.0000 0 1 0 100.0000 50.0000 L 50.0000 50.0000 z\""},
        {"ellipse",
         [](TzpSVGEngine& e) { e.Ellipse(10, 20, 30, 60); },
         "<ellipse cx=\"20.0000\" cy=\"40.0000\" rx=\"10.0000\" ry=\"20.0000\" "},
        {"open polygon",
         [](TzpSVGEngine& e) { e.Polyline({{1, 2}, {3, 4}, {5, 6}}); },
         "<polyline points=\"1.0000,2.0000 3.0000,4.0000 5.0000,6.0000\" "},
        {"bezier with a partial group",
         [](TzpSVGEngine& e) { e.PolyBezier({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 4}}); },
         "<path d=\"M 0.0000,0.0000 C 1.0000,1.0000 2.0000,1.0000 3.0000,0.0000\" fill=\"none\" "},
    };
    // Each case gets a fresh engine, so no pen or brush setting carries over from the case before.
    for (const Case& c : cases) {
        TStreamEngine s;
        s.Engine.BeginDoc();
        // The bezier case passes five points: the start point and one complete group of three
        // control points make the single C segment, and the lone fifth point is not drawn.
        c.Draw(s.Engine);
        s.Engine.EndDoc();
        EXPECT_NE(s.Output().find(c.Element), std::string::npos) << c.Name << "\n" << s.Output();
    }
}

// Two rectangles with the same hatch style and colour share zpPattern0, and a new style gets
// zpPattern1. Numbering starts again at 0 on the next page.
TEST(SVGEngine, HatchPatternsAreSharedOnAPageAndNumberedPerPage) {
    TStreamEngine s;
    s.Engine.BeginDoc();
    s.Engine.Brush().SetStyle(TBrushStyle::bsCross);
    s.Engine.Brush().SetColor(clBlue);
    s.Engine.Rectangle(0, 0, 10, 10);
    s.Engine.Rectangle(20, 0, 30, 10);
    s.Engine.Brush().SetStyle(TBrushStyle::bsHorizontal);
    s.Engine.Rectangle(40, 0, 50, 10);
    s.Engine.NewPage();
    s.Engine.Brush().SetStyle(TBrushStyle::bsHorizontal);
    s.Engine.Rectangle(0, 0, 10, 10);
    s.Engine.EndDoc();
    const std::string out = s.Output();
    // The search starts at 1 to skip page 1's own declaration at offset 0, so it finds the start
    // of page 2.
    const std::size_t second = out.find("<?xml", 1);
    ASSERT_NE(second, std::string::npos);
    const std::string page1 = out.substr(0, second), page2 = out.substr(second);
    EXPECT_EQ(Count(page1, "fill=\"url(#zpPattern0)\""), 2u);
    EXPECT_EQ(Count(page1, "fill=\"url(#zpPattern1)\""), 1u);
    // The cross hatch is one 10-unit tile with a 5 x 5 viewBox, holding a vertical and a
    // horizontal line through 2.5 in the brush's blue.
    EXPECT_NE(page1.find("<defs>\r\n<pattern id=\"zpPattern0\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" "
                         "width=\"10\" height=\"10\" viewBox=\"0 0 5 5\">\r\n<path fill=\"none\" stroke=\"#0000FF\" "
                         "d=\"M 2.5 0 L 2.5 5 M 0 2.5 L 5 2.5\" />\r\n</pattern>\r\n"),
              std::string::npos)
        << page1;
    // Three hatched rectangles need only two definitions, because the first two share one.
    EXPECT_EQ(Count(page1, "<pattern "), 2u);
    // The definitions are written after the drawing, at the very end of the page just before
    // </svg>.
    EXPECT_TRUE(page1.ends_with("</pattern>\r\n\r\n</defs>\r\n</svg>"));
    EXPECT_EQ(Count(page2, "fill=\"url(#zpPattern0)\""), 1u);
    // The horizontal style draws only the horizontal line of the cross tile.
    EXPECT_NE(page2.find("d=\"M 0 2.5 L 5 2.5\""), std::string::npos);
}

TEST(SVGEngine, TextIsEscapedAndItsAddressesBecomeLinks) {
    // The same text is written with linked addresses and without them; escaping must be identical
    // either way.
    for (const bool links : {true, false}) {
        TStreamEngine s;
        s.Engine.PlainPreferences().ActiveHyperLinks = links;
        s.Engine.Font().SetSize(12);
        s.Engine.Font().SetStyle(fsBold | fsUnderline);
        s.Engine.Brush().SetStyle(TBrushStyle::bsClear);
        s.Engine.BeginDoc();
        s.Engine.TextOut(u"a<b & c www.x.org http://y.com/p?q=1&", 0, 0);
        s.Engine.EndDoc();
        const std::string out = s.Output();
        const std::string expected =
            links ? ">a&lt;b &amp; c <a xlink:href=\"http://www.x.org\">www.x.org</a> "
                    "<a xlink:href=\"http://y.com/p?q=1\">http://y.com/p?q=1</a>&amp;</text>"
                  : ">a&lt;b &amp; c www.x.org http://y.com/p?q=1&amp;</text>";
        EXPECT_NE(out.find(expected), std::string::npos) << out;
        EXPECT_NE(out.find("style=\"font-weight: bold; font-family: 'Arial', sans-serif; font-size: 12.0000pt; "
                           "text-decoration: underline; fill: #000000\""),
                  std::string::npos)
            << out;
        // The baseline: the top plus the face's ascent (Arial's metric twin: 0.905 em of 16 pixels).
        EXPECT_NE(out.find("y=\"14.5000\""), std::string::npos) << out;
        // Holds in both runs, because the brush was set to bsClear before the text.
        EXPECT_EQ(out.find("<rect"), std::string::npos) << "a clear background draws nothing";
    }
}

TEST(SVGEngine, ClippedTextIsClippedToItsRectangle) {
    TStreamEngine s;
    s.Engine.Brush().SetStyle(TBrushStyle::bsClear);
    s.Engine.BeginDoc();
    // The clip rectangle spans the TextRect bounds {10, 0, 40, 40}, giving width 30 and height 40,
    // while the text itself is drawn at (10, 5).
    s.Engine.TextRect({10, 0, 40, 40}, u"WWWWWWWW", 10, 5);
    s.Engine.TextOut(u"free", 50, 5);
    s.Engine.EndDoc();
    const std::string out = s.Output();
    const std::regex clip("<clipPath id=\"(zpClip[0-9]+)\"><rect x=\"([0-9.]+)\" y=\"[0-9.]+\" "
                          "width=\"30.0000\" height=\"40.0000\" /></clipPath>");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, clip)) << out;
    // The clipped text's element must point at the clip id captured by the regex.
    EXPECT_NE(out.find("<text xml:space=\"preserve\" clip-path=\"url(#" + match[1].str() + ")\""), std::string::npos)
        << out;
    // TextOut draws without a clip, so only the TextRect text carries a clip-path.
    EXPECT_EQ(Count(out, "clip-path="), 1u) << "the other text is not clipped";
}

// Drawing here goes through the canvas's device context and a graphics object, not the engine's
// own shape methods.
TEST(SVGEngine, CanvasContentKeepsAdvancesFillRulesAndClips) {
    TStreamEngine s;
    s.Engine.BeginDoc();
    TzpDeviceContext& dc = s.Engine.Canvas()->Handle();
    TzpLogFont font;
    font.Height = -20;
    font.FaceName = u"Arial";
    dc.SetFont(font);
    dc.SetBkMode(TRANSPARENT);
    const std::int32_t dx[] = {40, 30, 20, 10};
    // The advances add up to the x positions checked later: 20, 20+40=60, 60+30=90, 90+20=110. The
    // last advance of 10 places no further glyph.
    dc.ExtTextOut({20, 10}, 0, nullptr, u"IIII", dx);
    {
        TGPGraphics g(dc);
        const TGPSolidBrush blue(MakeColor(0, 0, 255));
        // With the alternate fill mode, the inner 30 x 30 square cuts a hole in the outer 50 x 50
        // one. The engine must write both rectangles in one path with an evenodd fill rule.
        TGPGraphicsPath ring(FillModeAlternate);
        ring.AddRectangle(100, 10, 50, 50);
        ring.AddRectangle(110, 20, 30, 30);
        g.FillPath(&blue, &ring);
        // Only the green fill between SetClip and ResetClip is clipped. The test requires it to
        // sit inside a group that refers to a clip defined earlier in the output.
        g.SetClip(TGPRectF{10, 60, 20, 20});
        const TGPSolidBrush green(MakeColor(0, 160, 0));
        g.FillRectangle(&green, 0, 50, 100, 50);
        g.ResetClip();
    }
    s.Engine.EndDoc();
    const std::string out = s.Output();
    EXPECT_NE(out.find("x=\"20.0000 60.0000 90.0000 110.0000\""), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("<path d=\"M [^\"]* Z M [^\"]* Z\" fill-rule=\"evenodd\" fill=\"#0000FF\"")))
        << out;
    EXPECT_EQ(out.find("_S.jpg"), std::string::npos) << "poly-polygons are not pictures";
    const std::size_t clip = out.find("<clipPath id=\"zpClip0\">");
    ASSERT_NE(clip, std::string::npos) << out;
    const std::size_t group = out.find("<g clip-path=\"url(#zpClip0)\">", clip);
    ASSERT_NE(group, std::string::npos);
    // 160 is hex A0, so green (0, 160, 0) appears as #00A000, inside the group and before its
    // closing tag.
    EXPECT_LT(group, out.find("fill=\"#00A000\""));
    EXPECT_LT(out.find("fill=\"#00A000\""), out.find("</g>", group));
}

TEST(SVGEngine, ImagesAreWrittenOnceBesideThePage) {
    TTempDir dir;
    TzpSVGEngine engine;
    Prepare(engine, dir / "pic.svg");
    SizePage(engine, 200, 100);
    TBitmap picture(4, 2);
    picture.Canvas().Brush().SetColor(clYellow);
    picture.Canvas().FillRect({0, 0, 4, 2});
    engine.BeginDoc();
    // A negative index would mean the picture was not added, so the draws below depend on this
    // check.
    const int index = engine.AddImageToList(picture);
    ASSERT_GE(index, 0);
    // The first two draws share one size (40 x 20) and must share pic_1_I.jpg. The third, at 80 x
    // 40, gets a second file, pic_2_I.jpg.
    engine.DrawImageIndex({10, 10, 50, 30}, index);
    engine.DrawImageIndex({60, 10, 100, 30}, index);
    engine.DrawImageIndex({10, 40, 90, 80}, index);
    engine.EndDoc();
    const std::string page = Text(ReadBytes(dir / "pic1.svg"));
    EXPECT_EQ(Count(page, "xlink:href=\"pic_1_I.jpg\""), 2u) << page;
    EXPECT_EQ(Count(page, "xlink:href=\"pic_2_I.jpg\""), 1u) << page;
    // Image files take the page file's base name, "pic", plus a number and "_I.jpg", and are
    // written in the same folder as the page.
    EXPECT_EQ(engine.ImageFiles(), (std::vector<std::string>{dir / "pic_1_I.jpg", dir / "pic_2_I.jpg"}));
    const Bytes jpeg = ReadBytes(dir / "pic_1_I.jpg");
    ASSERT_GE(jpeg.size(), 2u);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

// The default is JPEG and PNG is accepted. Any other format is refused and leaves the previous
// setting in place.
TEST(SVGEngine, OnlyJPEGAndPNGImagesAreAccepted) {
    TzpSVGEngine engine;
    EXPECT_EQ(engine.ImageSettings().OutputImageFormat, TzpOutputImageFormat::ifJPEG);
    EXPECT_TRUE(engine.SetOutputImageFormat(TzpOutputImageFormat::ifPNG));
    EXPECT_EQ(engine.ImageSettings().OutputImageFormat, TzpOutputImageFormat::ifPNG);
    std::string reported;
    // With a handler set, a refused format is reported to it and SetOutputImageFormat returns
    // false.
    engine.OnErrorMessage = [&](TzpCustomDocumentEngine&, const std::exception& e) { reported = e.what(); };
    EXPECT_FALSE(engine.SetOutputImageFormat(TzpOutputImageFormat::ifBMP));
    EXPECT_EQ(reported, "The SVG supports only JPEG and PNG image formats");
    EXPECT_EQ(engine.ImageSettings().OutputImageFormat, TzpOutputImageFormat::ifPNG);
    engine.OnErrorMessage = nullptr;
    // With no handler, the same refusal is thrown as an Exception.
    EXPECT_THROW(engine.SetOutputImageFormat(TzpOutputImageFormat::ifGIF), Exception);
}

}  // namespace
}  // namespace tolvane
