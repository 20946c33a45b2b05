// Annotations drawn from their appearance streams: the fit of /BBox and
// /Matrix onto /Rect, which annotations are left out (flags, popups,
// layers), state selection, and hostile appearances and arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/annotations/zpAnnotations.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

// Where the matrix takes a point of appearance space.
std::array<double, 2> Apply(const TzpAnnotationMatrix& m, double x, double y) {
    return {x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
}

TEST(Annotations, AppearanceMatrixFitsTheBoxOntoTheRect) {
    struct TzpCase {
        const char* Name;
        TzpAnnotationBox BBox;
        TzpAnnotationMatrix Matrix;
        TzpAnnotationBox Rect;
        // Two appearance points and where they must land.
        std::array<double, 4> From;
        std::array<double, 4> To;
    };
    const std::vector<TzpCase> cases = {
        {"same size", {0, 0, 60, 40}, {1, 0, 0, 1, 0, 0}, {100, 200, 160, 240}, {0, 0, 60, 40}, {100, 200, 160, 240}},
        {"box away from the origin, twice as large",
         {10, 10, 110, 60}, {1, 0, 0, 1, 0, 0}, {80, 600, 280, 700}, {10, 10, 110, 60}, {80, 600, 280, 700}},
        {"a quarter turn", {0, 0, 120, 30}, {0, 1, -1, 0, 0, 0}, {340, 560, 370, 680}, {0, 0, 120, 30}, {370, 560, 340, 680}},
        {"matrix that scales and moves", {0, 0, 50, 50}, {2, 0, 0, 2, 500, 500}, {300, 300, 400, 400}, {0, 0, 50, 50},
         {300, 300, 400, 400}},
        {"empty box side is not scaled", {0, 0, 0, 40}, {1, 0, 0, 1, 0, 0}, {100, 100, 160, 140}, {0, 0, 0, 40},
         {100, 100, 100, 140}},
    };
    for (const auto& c : cases) {
        const TzpAnnotationMatrix m = AppearanceMatrix(c.BBox, c.Matrix, c.Rect);
        const auto a = Apply(m, c.From[0], c.From[1]), b = Apply(m, c.From[2], c.From[3]);
        EXPECT_NEAR(a[0], c.To[0], 1e-9) << c.Name;
        EXPECT_NEAR(a[1], c.To[1], 1e-9) << c.Name;
        EXPECT_NEAR(b[0], c.To[2], 1e-9) << c.Name;
        EXPECT_NEAR(b[1], c.To[3], 1e-9) << c.Name;
    }
}

// On a page turned a quarter, a no-rotate annotation stays upright, turned
// back about its upper-left corner; others turn with the page.
TEST(Annotations, NoRotateKeepsAnnotationsUprightOnTurnedPages) {
    const TzpAnnotationBox rect{100, 100, 160, 140};
    const TzpAnnotationMatrix fitted = AppearanceMatrix({0, 0, 60, 40}, {1, 0, 0, 1, 0, 0}, rect);
    const auto corner = Apply(UprightMatrix(fitted, rect, 90), 0, 40);
    EXPECT_NEAR(corner[0], 100, 1e-9);
    EXPECT_NEAR(corner[1], 140, 1e-9);
    const auto far = Apply(UprightMatrix(fitted, rect, 90), 60, 0);  // lower-right corner
    EXPECT_NEAR(far[0], 140, 1e-9);
    EXPECT_NEAR(far[1], 200, 1e-9);
    EXPECT_EQ(UprightMatrix(fitted, rect, 0), fitted);

    for (const bool upright : {true, false}) {
        test::PdfBuilder b;
        b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 /Annots [10 0 R] >>");
        b.Object(10, std::string("<< /Type /Annot /Subtype /Square ") + (upright ? "/F 16 " : "") +
                         "/Rect [100 100 160 140] /AP << /N 11 0 R >> >>");
        b.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 60 40]", "1 0 0 rg 0 0 60 40 re f");
        auto document = test::LoadPdf(b.Build());
        const QImage image = test::RenderImage(*document);
        // Upright: 60 wide and 40 high from the corner's place (140, 100);
        // turned: 40 wide and 60 high at (100, 100).
        const int uprightInk = test::InkedPixels(image, 142, 102, 198, 138);
        const int turnedInk = test::InkedPixels(image, 102, 142, 138, 158);
        EXPECT_EQ(uprightInk > 2000, upright);
        EXPECT_EQ(turnedInk > 500, !upright);
    }
}

// The hand-made fixture: each annotation's place (points from the top-left
// corner of the 612 x 792 page) and whether it shows.
TEST(Annotations, FixtureDrawsWhatViewersShow) {
    auto document = test::LoadPdf(test::ReadFile(test::FixturePath("annots/hand_annot_appearance.pdf")));
    ASSERT_TRUE(document && document->IsLoaded());
    for (const QImage& image : {test::RenderImage(*document), test::RenderThroughMetafile(*document)}) {
        // The stamp's frame spans its whole Rect (80..280 x 92..192).
        EXPECT_GT(test::InkedPixels(image, 80, 92, 86, 192), 100);
        EXPECT_GT(test::InkedPixels(image, 274, 92, 280, 192), 100);
        // The state /AS picks is green, not red.
        const QRgb state = test::PixelAt(image, 110, 292);
        EXPECT_GT(qGreen(state), 150);
        EXPECT_LT(qRed(state), 60);
        // Hidden, no-view and popup: nothing; print-only: drawn.
        EXPECT_EQ(test::InkedPixels(image, 160, 272, 380, 312), 0);
        EXPECT_GT(test::InkedPixels(image, 400, 272, 460, 312), 1000);
        // The turned note fills its tall Rect (340..370 x 112..232).
        EXPECT_GT(test::InkedPixels(image, 341, 114, 369, 230), 1000);
        // The scaled ink stroke stays inside its Rect (80..220 x 392..492).
        EXPECT_GT(test::InkedPixels(image, 80, 392, 220, 492), 500);
        EXPECT_EQ(test::InkedPixels(image, 222, 392, 300, 492), 0);
    }
}

// A page with an annotation whose appearance (object 11) is given, and more objects.
std::unique_ptr<TzpPDFDocument> AnnotatedPage(const std::string& annots, const std::map<int, std::string>& objects,
                                              std::vector<std::string>* warnings, const std::string& catalog = "") {
    test::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + annots + " >>");
    for (const auto& [number, body] : objects) b.Object(number, body);
    return test::LoadPdf(b.Build(), warnings);
}

std::string FormStream(const std::string& entries, const std::string& content) {
    return "<< /Type /XObject /Subtype /Form /Length " + std::to_string(content.size()) + " " + entries +
           " >>\nstream\n" + content + "\nendstream";
}

bool Contains(const std::vector<std::string>& warnings, const std::string& text) {
    for (const std::string& w : warnings)
        if (w.find(text) != std::string::npos) return true;
    return false;
}

// An appearance that invokes itself, directly or through another form,
// draws once and warns; an /AP /N that is the annotation itself draws nothing.
TEST(Annotations, AppearancesThatReferToThemselvesEndWithAWarning) {
    const std::string square = "0 0 1 rg 0 0 50 50 re f";
    const std::vector<std::map<int, std::string>> cycles = {
        {{11, FormStream("/BBox [0 0 50 50] /Resources << /XObject << /Me 11 0 R >> >>", square + " /Me Do")}},
        {{11, FormStream("/BBox [0 0 50 50] /Resources << /XObject << /X 12 0 R >> >>", square + " /X Do")},
         {12, FormStream("/BBox [0 0 50 50] /Resources << /XObject << /Y 11 0 R >> >>", "/Y Do")}},
    };
    for (auto objects : cycles) {
        objects[10] = "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] /AP << /N 11 0 R >> >>";
        std::vector<std::string> warnings;
        auto document = AnnotatedPage("[10 0 R]", objects, &warnings);
        const QImage image = test::RenderImage(*document);
        EXPECT_GT(test::InkedPixels(image, 50, 100, 100, 150), 3000);
        EXPECT_TRUE(Contains(warnings, "invokes itself"));
    }
    std::vector<std::string> warnings;
    auto itself = AnnotatedPage("[10 0 R]", {{10, "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] /AP << /N 10 0 R >> >>"}},
                                &warnings);
    EXPECT_EQ(test::InkedPixels(test::RenderImage(*itself)), 0);
}

// More annotations than a page draws: the first ones are drawn, a warning
// names the limit, and the page ends at once. A broken appearance leaves
// the next one to be drawn.
TEST(Annotations, HugeArraysAndBrokenAppearances) {
    std::string annots = "[";
    for (int i = 0; i < 60'000; ++i) annots += "10 0 R ";
    annots += "]";
    const std::map<int, std::string> objects = {
        {10, "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] /AP << /N 11 0 R >> >>"},
        {11, FormStream("/BBox [0 0 50 50]", "0 0 1 rg 0 0 50 50 re f")}};
    std::vector<std::string> warnings;
    auto document = AnnotatedPage(annots, objects, &warnings);
    EXPECT_GT(test::InkedPixels(test::RenderImage(*document), 50, 100, 100, 150), 3000);
    EXPECT_TRUE(Contains(warnings, "Limit exceeded: annotations drawn on one page"));

    warnings.clear();
    auto broken = AnnotatedPage(
        "[10 0 R 12 0 R]",
        {{10, "<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 11 0 R >> >>"},
         {11, FormStream("/BBox [0 0 50 50]", "Q")},
         {12, "<< /Type /Annot /Subtype /Square /Rect [50 50 100 100] /AP << /N 13 0 R >> >>"},
         {13, FormStream("/BBox [0 0 50 50]", "0 0 1 rg 0 0 50 50 re f")}},
        &warnings);
    EXPECT_GT(test::InkedPixels(test::RenderImage(*broken), 50, 100, 100, 150), 3000);
    EXPECT_TRUE(Contains(warnings, "Annotation 1 of page 1 not drawn"));
}

// Widgets keep their own drawing, but hidden ones and those of a layer
// that is off are left out as other annotations are.
TEST(Annotations, HiddenWidgetsAreLeftOut) {
    const std::string layers = "/OCProperties << /OCGs [20 0 R] /D << /OFF [20 0 R] >> >> /AcroForm << /Fields [10 0 R] >>";
    for (const std::string entry : {"", "/F 2", "/F 32", "/OC 20 0 R"}) {
        std::vector<std::string> warnings;
        auto document = AnnotatedPage(
            "[10 0 R]",
            {{10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /Rect [50 50 100 100] " + entry +
                      " /AP << /N 11 0 R >> >>"},
             {11, FormStream("/BBox [0 0 50 50]", "0 0 1 rg 0 0 50 50 re f")},
             {20, "<< /Type /OCG /Name (Off) >>"}},
            &warnings, layers);
        const int inked = test::InkedPixels(test::RenderImage(*document), 50, 100, 100, 150);
        if (entry.empty())
            EXPECT_GT(inked, 3000);
        else
            EXPECT_EQ(inked, 0) << entry;
    }
}

}  // namespace
}  // namespace tolvane
