// Optional content: the default configuration's groups, membership
// dictionaries by policy and by visibility expression, hostile expressions,
// and what the interpreter leaves out of a page (drawing and text) for a
// layer that is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/content/zpOptionalContent.h"
#include "render/text/zpTextExtraction.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

// Groups 10 (on), 11 (off by /OFF), 12 (on: the base state), 13 (off),
// 14 (not listed in /OCGs: shown); object 20 is the dictionary under test.
std::unique_ptr<TzpPDFDocument> Configured(const std::string& config, const std::string& tested,
                                           const std::map<int, std::string>& more = {},
                                           std::vector<std::string>* warnings = nullptr) {
    test::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R 13 0 R] /D " + config +
                    " >> >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Properties << /T 20 0 R >> >> >>");
    for (int group = 10; group <= 14; ++group) b.Object(group, "<< /Type /OCG /Name (G" + std::to_string(group) + ") >>");
    b.Object(20, tested);
    for (const auto& [number, body] : more) b.Object(number, body);
    return test::LoadPdf(b.Build(), warnings);
}

constexpr const char* kOffConfig = "<< /OFF [11 0 R 13 0 R] >>";

// The dictionary under test as the page's /Properties name it (a reference).
const TzpPDFObject* Tested(TzpPDFDocument& document) {
    const TzpPDFObjectStore& store = document.Store();
    const auto* resources = store.ResolveDict(document.PageDict(1)->Lookup("/Resources"));
    const auto* properties = resources ? store.ResolveDict(resources->Lookup("/Properties")) : nullptr;
    return properties ? properties->Lookup("/T") : nullptr;
}

bool VisibleIn(TzpPDFDocument& document) {
    TzpOptionalContent content(document.Store(), document.OptionalContentProperties());
    return content.Visible(Tested(document));
}

struct TzpVisibilityCase {
    const char* Config;
    const char* Tested;
    bool Visible;
};

TEST(OptionalContent, GroupsAndMembershipDictionaries) {
    const std::vector<TzpVisibilityCase> cases = {
        // Groups under the default configuration.
        {kOffConfig, "<< /Type /OCG /Name (x) >>", true},  // not one of /OCGs: shown
        {kOffConfig, "<< /Type /OCMD /OCGs 10 0 R >>", true},
        {kOffConfig, "<< /Type /OCMD /OCGs 11 0 R >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs 14 0 R >>", true},  // unlisted group
        {"<< /BaseState /OFF /ON [10 0 R] >>", "<< /Type /OCMD /OCGs 12 0 R >>", false},
        {"<< /BaseState /OFF /ON [10 0 R] >>", "<< /Type /OCMD /OCGs 10 0 R >>", true},
        {"<< /BaseState /Unchanged /OFF [12 0 R] >>", "<< /Type /OCMD /OCGs 10 0 R >>", true},
        // Policies over one group that is on and one that is off.
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>", true},
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOn >>", true},
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>", true},
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOff >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs [11 0 R 13 0 R] /P /AnyOn >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs [11 0 R 13 0 R] /P /AllOff >>", true},
        {kOffConfig, "<< /Type /OCMD /OCGs [10 0 R 12 0 R] /P /AnyOff >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs 10 0 R /P /AllOff >>", false},
        {kOffConfig, "<< /Type /OCMD /OCGs [] >>", true},
        // Visibility expressions win over /OCGs.
        {kOffConfig, "<< /Type /OCMD /VE [/Not 11 0 R] /OCGs 11 0 R >>", true},
        {kOffConfig, "<< /Type /OCMD /VE [/Not 10 0 R] >>", false},
        {kOffConfig, "<< /Type /OCMD /VE [/And 10 0 R [/Or 11 0 R 13 0 R]] >>", false},
        {kOffConfig, "<< /Type /OCMD /VE [/Or 11 0 R [/And 10 0 R 12 0 R]] >>", true},
        {kOffConfig, "<< /Type /OCMD /VE [/And 10 0 R [/Not [/Or 11 0 R 13 0 R]]] >>", true},
    };
    for (const auto& c : cases) {
        auto document = Configured(c.Config, c.Tested);
        ASSERT_TRUE(document && document->IsLoaded());
        EXPECT_EQ(VisibleIn(*document), c.Visible) << c.Config << " " << c.Tested;
    }
}

TEST(OptionalContent, NoPropertiesShowEverything) {
    auto document = test::OnePage("", "/MediaBox [0 0 200 200] /Resources << /Properties << /T 20 0 R >> >>",
                                  {{20, "<< /Type /OCG /Name (x) >>"}});
    TzpOptionalContent content(document->Store(), document->OptionalContentProperties());
    EXPECT_TRUE(content.Visible(Tested(*document)));
    EXPECT_TRUE(content.Visible(nullptr));
}

// An expression that contains itself, and one that doubles at every level
// (2^40 operands reached through 40 shared arrays): each ends with a warning
// and the content shown, at once.
TEST(OptionalContent, HostileExpressionsEndWithAWarning) {
    std::map<int, std::string> doubling;
    for (int level = 0; level < 40; ++level)
        doubling[30 + level] = "[/And " + std::to_string(31 + level) + " 0 R " + std::to_string(31 + level) + " 0 R]";
    doubling[70] = "11 0 R";
    const std::vector<std::pair<std::string, std::map<int, std::string>>> hostile = {
        {"<< /Type /OCMD /VE 30 0 R >>", {{30, "[/Or 11 0 R 30 0 R]"}}},
        {"<< /Type /OCMD /VE 30 0 R >>", doubling},
    };
    for (const auto& [tested, more] : hostile) {
        std::vector<std::string> warnings;
        auto document = Configured(kOffConfig, tested, more, &warnings);
        TzpOptionalContent content(document->Store(), document->OptionalContentProperties(),
                                   [&warnings](const std::string& w) { warnings.push_back(w); });
        EXPECT_TRUE(content.Visible(Tested(*document)));
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("Limit exceeded: visibility expression"), std::string::npos) << warnings.back();
    }
}

// ---- the interpreter ----

// A page whose /Properties name /On (group 10) and /Off (group 11, off).
std::unique_ptr<TzpPDFDocument> LayeredPage(const std::string& content) {
    test::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R] /D << /OFF [11 0 R] >> >> >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << "
                "/Properties << /On 10 0 R /Off 11 0 R >> /Font << /F1 12 0 R >> "
                "/XObject << /Fm 13 0 R /Im 14 0 R >> >> >>");
    b.Stream(4, "", content);
    b.Object(10, "<< /Type /OCG /Name (On) >>");
    b.Object(11, "<< /Type /OCG /Name (Off) >>");
    b.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.Stream(13, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f");
    b.Stream(14, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\xff\x00\x00", 3));
    return test::LoadPdf(b.Build());
}

// Each piece of content inside a hidden level, with the place (points from
// the top-left corner) it would paint.
TEST(OptionalContent, HiddenLevelsPaintNothing) {
    struct TzpCase {
        const char* Name;
        const char* Content;
    };
    const std::vector<TzpCase> cases = {
        {"fill", "/OC /Off BDC 1 0 0 rg 50 200 50 50 re f EMC"},
        {"stroke", "/OC /Off BDC 1 0 0 RG 10 w 50 225 m 100 225 l S EMC"},
        {"nested inside a shown level", "/OC /On BDC /OC /Off BDC 1 0 0 rg 50 200 50 50 re f EMC EMC"},
        {"inside a tag", "/P BMC /OC /Off BDC /X BMC EMC 1 0 0 rg 50 200 50 50 re f EMC EMC"},
        {"form", "/OC /Off BDC q 0.5 0 0 0.5 50 200 cm /Fm Do Q EMC"},
        {"image", "/OC /Off BDC q 50 0 0 50 50 200 cm /Im Do Q EMC"},
        {"inline image", "/OC /Off BDC q 50 0 0 50 50 200 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x00\x00 EI Q EMC"},
        {"text", "/OC /Off BDC BT /F1 40 Tf 50 210 Td (HHH) Tj ET EMC"},
    };
    for (const auto& c : cases) {
        auto document = LayeredPage(c.Content);
        const QImage hidden = test::RenderImage(*document);
        EXPECT_EQ(test::InkedPixels(hidden, 50, 50, 100, 100), 0) << c.Name;
    }
    // The same content outside the hidden level paints; after EMC, and
    // with an EMC too many, content shows again.
    for (const std::string content : {"1 0 0 rg 50 200 50 50 re f", "/OC /On BDC 1 0 0 rg 50 200 50 50 re f EMC",
                                      "/OC /Off BDC EMC EMC 1 0 0 rg 50 200 50 50 re f"}) {
        auto document = LayeredPage(content);
        EXPECT_GT(test::InkedPixels(test::RenderImage(*document), 50, 50, 100, 100), 1000) << content;
    }
}

// State keeps changing inside a hidden level: a clip set there holds after
// it, and hidden text moves the text position (as pdftoppm places it).
TEST(OptionalContent, HiddenLevelsKeepChangingState) {
    auto clipped = LayeredPage("/OC /Off BDC 0 0 150 300 re W n EMC 1 0 0 rg 0 0 300 300 re f");
    const QImage clip = test::RenderImage(*clipped);
    EXPECT_GT(test::InkedPixels(clip, 10, 10, 140, 290), 1000);
    EXPECT_EQ(test::InkedPixels(clip, 160, 10, 290, 290), 0);

    auto shown = LayeredPage("BT /F1 20 Tf 10 150 Td (AAAA) Tj /OC /Off BDC (WWWWW) Tj EMC (BB) Tj ET");
    const QImage text = test::RenderImage(*shown);
    // "AAAA" is about 53 points wide, the hidden "WWWWW" 94: "BB" starts near 157.
    EXPECT_GT(test::InkedPixels(text, 10, 130, 62, 152), 20);
    EXPECT_EQ(test::InkedPixels(text, 66, 130, 154, 152), 0);
    EXPECT_GT(test::InkedPixels(text, 156, 130, 186, 152), 20);

    std::vector<std::string> lines;
    for (const TzpTextLine& line : ExtractPageText(*shown, 1))
        if (line.Text.find_first_not_of(' ') != std::string::npos) lines.push_back(line.Text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("AAAA"), std::string::npos);
    EXPECT_NE(lines[0].find("BB"), std::string::npos);
    EXPECT_EQ(lines[0].find("W"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace tolvane
