// RenderPage: the page's content streams, its place on the canvas (boxes,
// rotation, 96-dpi pixels of points), errors that end a page, and form
// XObjects: their matrix, clip, starting state, resource lookup and the
// guards against recursion.
#include <gtest/gtest.h>

#include <string>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::InkedPixels;
using test::IsDark;
using test::IsWhite;
using test::OnePage;
using test::PixelAt;
using test::RenderImage;

std::string Text(const TzpMemoryStream& stream) { return std::string(stream.View()); }

// A form XObject object body with the given dictionary entries and content.
std::string Form(const std::string& entries, const std::string& content) {
    return "<< /Type /XObject /Subtype /Form " + entries + " /Length " + std::to_string(content.size()) +
           " >>\nstream\n" + content + "\nendstream";
}

TEST(RenderPageContents, StreamsArraysAndFilters) {
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R]");
    b.Stream(4, "", "q");
    b.Stream(5, "", "Q");
    auto doc = test::LoadPdf(b.Build());
    EXPECT_EQ(Text(*doc->GetPageContents(1)), "q\r\nQ\r\n");

    test::PdfBuilder f = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents 4 0 R");
    f.Stream(4, "/Filter /FlateDecode", test::Deflate("0 0 1 rg 0 0 10 10 re f"));
    doc = test::LoadPdf(f.Build());
    EXPECT_EQ(Text(*doc->GetPageContents(1)), "0 0 1 rg 0 0 10 10 re f");

    // A reference to an array of streams, with a null among them.
    test::PdfBuilder r = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents 6 0 R");
    r.Object(6, "[4 0 R null 5 0 R]");
    r.Stream(4, "", "1 g");
    r.Stream(5, "", "2 g");
    doc = test::LoadPdf(r.Build());
    EXPECT_EQ(Text(*doc->GetPageContents(1)), "1 g\r\n2 g\r\n");

    doc = test::LoadPdf(test::OnePageBuilder().Build());
    EXPECT_EQ(doc->GetPageContents(1)->Size(), 0u);
    EXPECT_EQ(InkedPixels(RenderImage(*doc)), 0);
}

TEST(RenderPageCanvas, PointsOnA96DpiCanvasAndInvalidPages) {
    auto doc = OnePage("0 0 612 792 re f");
    EXPECT_EQ(doc->GetRenderPageSize(1), (std::array<double, 2>{612, 792}));
    const QImage letter = RenderImage(*doc);
    ASSERT_EQ(letter.size(), QSize(816, 1056));
    EXPECT_EQ(InkedPixels(letter), 816 * 1056);

    TBitmap bitmap(10, 10);
    for (int page : {0, 2, -1}) {
        try {
            doc->RenderPage(page, bitmap.Canvas());
            ADD_FAILURE() << page;
        } catch (const EInvalidPageError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid page number (" + std::to_string(page) + ")");
        }
    }
    EXPECT_EQ(InkedPixels(bitmap.Image()), 0);
}

TEST(RenderPageCanvas, AnErrorEndsThePageAndKeepsWhatWasDrawn) {
    auto doc = OnePage("1 0 0 rg 0 0 100 100 re f Q 0 1 0 rg 200 200 100 100 re f");
    TBitmap bitmap(816, 1056);
    EXPECT_THROW(doc->RenderPage(1, bitmap.Canvas()), EContentStreamError);
    const QImage& image = bitmap.Image();
    EXPECT_EQ(PixelAt(image, 50, 742), 0xFF0000u);
    EXPECT_TRUE(IsWhite(PixelAt(image, 250, 542)));
}

TEST(RenderPageCanvas, APageLeavesNothingBehindForTheNext) {
    // A page that spends more than half of its XObject budget and then
    // fails inside a form that has drawn a blue square: drawn again, it
    // draws the form again and fails the same way, since the budget, the
    // forms running and the XObject at work end with the page's run.
    std::string content;
    for (std::int64_t k = 0; k <= kMaxXObjectInvocations / 2; ++k) content += "/E Do ";
    content += "/F Do";
    auto doc = OnePage(content, "/MediaBox [0 0 612 792] /Resources << /XObject << /E 5 0 R /F 6 0 R >> >>",
                       {{5, Form("", "")}, {6, Form("", "0 0 1 rg 0 0 100 100 re f Q")}});
    for (int round = 0; round < 2; ++round) {
        TBitmap bitmap(816, 1056);
        try {
            doc->RenderPage(1, bitmap.Canvas());
            ADD_FAILURE() << round << ": no error";
        } catch (const EContentStreamError& e) {
            EXPECT_EQ(std::string(e.what()), "Content stream: Q without a saved state") << round;
        }
        EXPECT_EQ(PixelAt(bitmap.Image(), 50, 742), 0x0000FFu) << round;
    }
}

TEST(RenderPageCanvas, BoxesAndRotationPlaceThePage) {
    // A 200 × 300 page with a red square at its lower-left corner, drawn
    // turned clockwise by /Rotate; the square's corner goes with it.
    struct Case {
        const char* Entries;
        double Width, Height;  // points
        double X, Y;           // the square's centre on the canvas, points from the top left
    };
    // Sizes are multiples of 3 points, whole pixels at 96 dpi.
    const Case cases[] = {
        {"/MediaBox [0 0 201 300]", 201, 300, 15, 285},
        {"/MediaBox [0 0 201 300] /Rotate 90", 300, 201, 15, 15},
        {"/MediaBox [0 0 201 300] /Rotate 180", 201, 300, 186, 15},
        {"/MediaBox [0 0 201 300] /Rotate 270", 300, 201, 285, 186},
        {"/MediaBox [0 0 201 300] /Rotate 450", 300, 201, 15, 15},
        // The crop box's lower-left corner becomes the canvas's.
        {"/MediaBox [-99 -99 300 402] /CropBox [0 0 201 300]", 201, 300, 15, 285},
        {"/MediaBox [0 0 201 300] /CropBox [0 0 201 300] /Rotate 90", 300, 201, 15, 15},
    };
    for (const Case& c : cases) {
        auto doc = OnePage("1 0 0 rg 0 0 30 30 re f 0 0 1 rg 96 249 24 24 re f", c.Entries);
        EXPECT_EQ(doc->GetRenderPageSize(1), (std::array<double, 2>{c.Width, c.Height})) << c.Entries;
        const QImage image = RenderImage(*doc);
        EXPECT_EQ(PixelAt(image, c.X, c.Y), 0xFF0000u) << c.Entries;
        EXPECT_EQ(InkedPixels(image), 40 * 40 + 32 * 32) << c.Entries;  // nothing else, nothing cut
    }
}

// ---- form XObjects ----

std::unique_ptr<TzpPDFDocument> PageWithForms(const std::string& content, const std::map<int, std::string>& forms,
                                              const std::string& xobjects, const std::string& more = "") {
    return OnePage(content, "/MediaBox [0 0 612 792] /Resources << /XObject << " + xobjects + " >> " + more + " >>",
                   forms);
}

TEST(RenderForms, MatrixBBoxAndState) {
    // Sizes and places are multiples of 3 points, whole pixels at 96 dpi.
    const std::string square = "0 0 12 12 re f";
    struct Case {
        const char* Name;
        std::string Entries;  // of the form, whose content fills 0 0 12 12
        std::string Content;  // of the page
        double X0, Y0, X1, Y1;  // the inked area, points from the top left
        QRgb Color;
    };
    const Case cases[] = {
        {"Translation", "/Matrix [1 0 0 1 99 51]", "/Fm Do", 99, 729, 111, 741, 0x000000},
        {"ScaleApplied", "/Matrix [2 0 0 3 0 0]", "1 0 0 1 99 99 cm /Fm Do", 99, 657, 123, 693, 0x000000},
        {"Rotation", "/Matrix [0 1 -1 0 0 0]", "1 0 0 1 99 99 cm /Fm Do", 87, 681, 99, 693, 0x000000},
        {"InvokingTransform", "", "q 4 0 0 4 99 99 cm /Fm Do Q", 99, 645, 147, 693, 0x000000},
        {"InvokingColour", "", "1 0 0 rg 1 0 0 1 99 99 cm /Fm Do", 99, 681, 111, 693, 0xFF0000},
        {"BBoxClips", "/BBox [0 0 6 12]", "1 0 0 1 99 99 cm /Fm Do", 99, 681, 105, 693, 0x000000},
        {"BBoxUnderMatrix", "/BBox [0 0 6 6] /Matrix [2 0 0 2 0 0]", "1 0 0 1 99 99 cm /Fm Do", 99, 681, 111,
         693, 0x000000},
    };
    for (const Case& c : cases) {
        auto doc = PageWithForms(c.Content, {{5, Form(c.Entries, square)}}, "/Fm 5 0 R");
        const QImage image = RenderImage(*doc);
        const int expected = static_cast<int>(std::lround((c.X1 - c.X0) * 4 / 3) * std::lround((c.Y1 - c.Y0) * 4 / 3));
        EXPECT_EQ(InkedPixels(image, c.X0, c.Y0, c.X1, c.Y1), expected) << c.Name;
        EXPECT_EQ(InkedPixels(image), expected) << c.Name;
        EXPECT_EQ(PixelAt(image, (c.X0 + c.X1) / 2, (c.Y0 + c.Y1) / 2), c.Color) << c.Name;
    }
}

TEST(RenderForms, StateAfterAFormAndInheritedStyle) {
    // The form changes the transform, the clip and the colour without q/Q:
    // none of it reaches the content after the Do.
    const std::string form = Form("", "2 0 0 2 0 0 cm 0 0 5 5 re W n 0 0 1 rg 0 0 10 10 re f");
    auto doc = PageWithForms("/Fm Do 1 0 0 1 99 99 cm 0 0 12 12 re f", {{5, form}}, "/Fm 5 0 R");
    QImage image = RenderImage(*doc);
    EXPECT_EQ(PixelAt(image, 5, 787), 0x0000FFu);  // the form's own 10 × 10 (clipped to 5 × 5, doubled)
    EXPECT_EQ(PixelAt(image, 105, 687), 0x000000u);
    EXPECT_EQ(InkedPixels(image, 99, 681, 111, 693), 16 * 16);

    // Width, dash and opacity of the invoker.
    const std::string stroke = Form("", "0 5 m 100 5 l S");
    doc = PageWithForms("8 w [16 16] 0 d /GS0 gs 1 0 0 RG 1 0 0 1 100 100 cm /Fm Do", {{5, stroke}, {6, "<< /CA 0.5 >>"}},
                        "/Fm 5 0 R", "/ExtGState << /GS0 6 0 R >>");
    image = RenderImage(*doc);
    const QRgb dash = PixelAt(image, 108, 687), gap = PixelAt(image, 124, 687);
    EXPECT_NEAR(qGreen(dash), 128, 3);  // half-transparent red
    EXPECT_EQ(qRed(dash), 255);
    EXPECT_TRUE(IsWhite(gap));
    EXPECT_FALSE(IsWhite(PixelAt(image, 108, 684)));  // 8 points wide
}

TEST(RenderForms, RecursionIsCut) {
    // A form invoking itself draws once; two forms invoking each other draw
    // each once per entry; a nesting too deep ends the page.
    const std::map<int, std::string> self{
        {5, Form("/Resources << /XObject << /Me 5 0 R >> >>", "0 0 12 12 re f 1 0 0 1 24 0 cm /Me Do")}};
    auto doc = PageWithForms("/Me Do", self, "/Me 5 0 R");
    std::string error;
    QImage image = RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(InkedPixels(image), 16 * 16);

    const std::map<int, std::string> pair{
        {5, Form("/Resources << /XObject << /B 6 0 R >> >>", "0 0 12 12 re f 1 0 0 1 24 0 cm /B Do")},
        {6, Form("/Resources << /XObject << /A 5 0 R >> >>", "0 0 12 12 re f 1 0 0 1 24 0 cm /A Do")}};
    doc = PageWithForms("/A Do", pair, "/A 5 0 R");
    image = RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(InkedPixels(image), 2 * 16 * 16);

    // A chain of distinct forms deeper than the limit.
    std::map<int, std::string> chain;
    const int depth = kMaxFormNesting + 5;
    for (int i = 0; i < depth; ++i)
        chain[10 + i] = Form("/Resources << /XObject << /N " + std::to_string(11 + i) + " 0 R >> >>",
                             i + 1 < depth ? "/N Do" : "0 0 10 10 re f");
    doc = PageWithForms("1 0 0 rg 300 300 12 12 re f /N Do", chain, "/N 10 0 R");
    image = RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, LimitMessage("nested form XObjects", kMaxFormNesting));
    EXPECT_EQ(PixelAt(image, 305, 487), 0xFF0000u);
}

TEST(RenderForms, InvocationsPerPageAreLimited) {
    // Each form invokes the next twice: 2^18 invocations in all. (The second
    // Do of a form looks from the page and finds the next form deep in the
    // resources: the names differ by level.)
    std::map<int, std::string> forms;
    const int levels = 18;
    for (int i = 0; i < levels; ++i) {
        const std::string next = "/N" + std::to_string(i + 1);
        forms[10 + i] = Form("/Resources << /XObject << " + next + " " + std::to_string(11 + i) + " 0 R >> >>",
                             i + 1 < levels ? next + " Do " + next + " Do" : "");
    }
    auto doc = PageWithForms("/N0 Do", forms, "/N0 10 0 R");
    std::string error;
    RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, LimitMessage("XObjects drawn on one page", kMaxXObjectInvocations));
}

TEST(RenderForms, FindXObjectSearchesNestedResourcesFirst) {
    // /X is found inside /F1's resources (listed first) before the page's
    // own /X; a name missing everywhere finds nothing, even through a cycle.
    const std::map<int, std::string> forms{
        {5, Form("/Resources << /XObject << /X 6 0 R /Loop 8 0 R >> >>", "")},
        {6, Form("", "1 0 0 rg 0 0 12 12 re f")},
        {7, Form("", "0 1 0 rg 0 0 12 12 re f")},
        {8, Form("/Resources << /XObject << /Back 5 0 R >> >>", "")}};
    auto doc = PageWithForms("/X Do /Nothing Do", forms, "/F1 5 0 R /X 7 0 R");
    const TzpPDFDictObject* page = doc->PageDict(1);
    const auto* found = Cast<TzpPDFIndirectReference>(doc->FindXObject(page, "/X"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ObjectNumber, 6);
    EXPECT_EQ(doc->FindXObject(page, "/Nothing"), nullptr);
    EXPECT_EQ(doc->FindXObject(page, "X"), nullptr);  // names keep their slash
    std::string error;
    const QImage image = RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(PixelAt(image, 5, 787), 0xFF0000u);
    EXPECT_EQ(InkedPixels(image), 16 * 16);
}

TEST(RenderForms, FormResourcesComeBeforeThePage) {
    // Page and form both list /Other, /Half and /Sp; the form's own entries
    // win (also after a nested Do), and what only the page lists is found there.
    const std::string formResources =
        "/Resources << /XObject << /Inner 6 0 R /Other 7 0 R >> /ExtGState << /Half << /ca 0.5 >> >>"
        " /ColorSpace << /Sp [/CalRGB << >>] >> >>";
    const std::map<int, std::string> forms{
        {5, Form(formResources,
                 "/Inner Do /Other Do /Half gs 1 0 0 rg 40 0 10 10 re f /Sp cs 0 0 1 sc 60 0 10 10 re f"
                 " /PageOnly gs 0 0 0 rg 80 0 10 10 re f")},
        {6, Form("", "0 0 0 rg 0 0 10 10 re f")},
        {7, Form("", "0 1 0 rg 20 0 10 10 re f")},
        {8, Form("", "0 0 1 rg 20 0 10 10 re f")}};
    auto doc = PageWithForms("/F Do", forms, "/Other 8 0 R /F 5 0 R",
                             "/ExtGState << /Half << /ca 1 >> /PageOnly << /ca 0 >> >>"
                             " /ColorSpace << /Sp [/CalGray << >>] >>");
    const QImage image = RenderImage(*doc);
    EXPECT_EQ(PixelAt(image, 5, 787), 0x000000u);
    EXPECT_EQ(PixelAt(image, 25, 787), 0x00FF00u);
    const QRgb half = PixelAt(image, 45, 787);
    EXPECT_EQ(qRed(half), 255);
    EXPECT_NEAR(qGreen(half), 128, 3);
    EXPECT_EQ(PixelAt(image, 65, 787), 0x0000FFu);
    EXPECT_TRUE(IsWhite(PixelAt(image, 85, 787)));
}

TEST(RenderPageOpacity, SavedStatesKeepTheOpacity) {
    // A half-transparent fill inside q, as one tool writes its ExtGState
    // entries directly; after the outer Q a colour of the saved opacity 1 is opaque.
    auto doc = OnePage("q /GS gs q 1 0 0 rg 0 0 30 30 re f Q Q 0 0 1 rg 60 0 30 30 re f",
                       "/MediaBox [0 0 612 792] /Resources << /ExtGState << /GS << /ca 0.5 /CA 0.5 >> >> >>");
    const QImage image = RenderImage(*doc);
    const QRgb red = PixelAt(image, 15, 777);
    EXPECT_EQ(qRed(red), 255);
    EXPECT_NEAR(qGreen(red), 128, 3);
    EXPECT_EQ(PixelAt(image, 75, 777), 0x0000FFu);
}

TEST(RenderForms, MissingAndUnusableXObjectsDrawNothing) {
    const std::map<int, std::string> objects{{5, "<< /Subtype /Form >>"}, {6, Form("", "0 0 10 10 re f")}};
    auto doc = PageWithForms("/Missing Do /Dict Do /Null Do 1 0 0 rg 99 99 12 12 re f", objects,
                             "/Dict 5 0 R /Null null /Unused 6 0 R");
    std::string error;
    const QImage image = RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(InkedPixels(image), 16 * 16);
    EXPECT_EQ(PixelAt(image, 105, 687), 0xFF0000u);
}

TEST(RenderHostile, LimitsEndThePageWithClearErrors) {
    struct Case {
        std::string Content;
        std::string Error;
    };
    std::string deepQ, bigPath;
    for (int i = 0; i <= kMaxGraphicsStateDepth; ++i) deepQ += "q ";
    for (std::size_t i = 0; i <= kMaxPathPoints / 4; ++i) bigPath += "0 0 1 1 re ";
    const Case cases[] = {
        {deepQ, LimitMessage("saved graphics states", kMaxGraphicsStateDepth)},
        {bigPath + "f", LimitMessage("points in one path", static_cast<long long>(kMaxPathPoints))},
    };
    for (const Case& c : cases) {
        auto doc = OnePage("1 0 0 rg 0 0 10 10 re f " + c.Content);
        std::string error;
        const QImage image = RenderImage(*doc, 1, &error);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(PixelAt(image, 5, 787), 0xFF0000u);
    }
}

TEST(RenderHostile, GarbageNeverCrashes) {
    // Operators with their operands, the numbers often extreme, among stray
    // delimiters and bytes: each page either draws or ends with a library
    // error, and the document is ready for the next one.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const char* numbers[] = {"0", "1", "-1", "0.5", "2", "-0", "99999999999999999999", "1000000", "-1000000",
                             "0.0000001", "12", "300", "-.5", "+2", "340000000000000000000000000000000000000000"};
    struct Op {
        const char* Name;
        int Operands;
    };
    const Op operators[] = {{"q", 0}, {"q", 0}, {"Q", 0}, {"cm", 6}, {"re", 4}, {"f", 0}, {"f*", 0}, {"S", 0},
                            {"s", 0}, {"B", 0}, {"b*", 0}, {"W", 0}, {"W*", 0}, {"n", 0}, {"m", 2}, {"l", 2},
                            {"c", 6}, {"v", 4}, {"y", 4}, {"h", 0}, {"w", 1}, {"j", 0}, {"M", 1}, {"BT", 0},
                            {"ET", 0}, {"Td", 2}, {"Tm", 6}, {"T*", 0}, {"g", 1}, {"rg", 3}, {"k", 4}, {"sc", 3},
                            {"d0", 2}, {"Tz", 1}, {"TL", 1}, {"i", 1}, {"G", 1}, {"RG", 3}};
    const char* strays[] = {"[", "]", "(", ")", "<", ">", "/X Do", "/DeviceRGB cs", "[1 2] 3 d", "[0] 0 d",
                            "[] 0 d", "BI /W 1 ID x EI", "\\", "%", "(x) Tj", "[(a) 3] TJ"};
    for (int round = 0; round < 30; ++round) {
        std::string content;
        for (int i = 0; i < 300; ++i) {
            if (next() % 20 == 0) {
                content += next() % 2 ? strays[next() % std::size(strays)] : std::string(1, static_cast<char>(next()));
                content += ' ';
                continue;
            }
            const Op& op = operators[next() % std::size(operators)];
            for (int k = 0; k < op.Operands; ++k) content += std::string(numbers[next() % std::size(numbers)]) + " ";
            content += std::string(op.Name) + (next() % 8 == 0 ? "\n" : " ");
        }
        auto doc = OnePage(content);
        for (const bool bitmap : {false, true}) {
            TzpMemoryDC memory({816, 1056});
            TBitmap pixels(204, 264);
            try {
                if (bitmap)
                    doc->RenderPage(1, pixels.Canvas());
                else
                    doc->RenderPage(1, memory);
            } catch (const Exception&) {
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
