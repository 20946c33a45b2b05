// Colour management: ICC profiles converted through Little CMS (refused
// ones fall back with one warning each), DeviceCMYK through the system's
// CMYK profile, the CIE spaces by their parameters, and Separation and
// DeviceN colours through their tint transforms, in the colour operators
// and in images.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/zpStreamReader.h"
#include "render/content/zpColorManagement.h"
#include "render/images/zpPDFImage.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::OnePage;
using test::RunContent;

// The bytes of a profile Little CMS makes (closed afterwards).
std::string ProfileBytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A gray profile with a linear curve: 0.5 is half the light, sRGB 188.
std::string LinearGrayProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const std::string bytes = ProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}

std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ExpectNear(const TzpRGBBytes& got, int r, int g, int b, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.R, r, tolerance) << what;
    EXPECT_NEAR(got.G, g, tolerance) << what;
    EXPECT_NEAR(got.B, b, tolerance) << what;
}

TEST(ColorManagement, ProfilesConvertAndAreMadeOnce) {
    std::vector<std::string> warnings;
    TzpColorManagement colors([&](const std::string& w) { warnings.push_back(w); });
    const std::string gray = LinearGrayProfile();
    const TzpColorTransformPtr transform = colors.Profile(Span(gray), 1);
    ASSERT_TRUE(transform);
    const double half[] = {0.5};
    ExpectNear(transform->ToRGB(half), 188, 188, 188, 2, "linear gray 0.5");
    // Bulk conversion agrees with one colour at a time.
    const std::uint8_t bytes[] = {0, 128, 255};
    TzpPixel pixels[3] = {};
    transform->Convert(bytes, pixels, 3);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_NEAR(PixelRed(pixels[1]), 188, 2);
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu);
    EXPECT_EQ(colors.Profile(Span(gray), 1), transform);  // kept for the profile
    EXPECT_TRUE(warnings.empty());
}

TEST(ColorManagement, RefusedProfilesWarnOnceEach) {
    const std::string gray = LinearGrayProfile();
    const std::string lab = ProfileBytes(cmsCreateLab4Profile(nullptr));
    struct Case {
        std::string Name, Bytes;
        int N;
        const char* Reason;
    };
    const Case cases[] = {
        {"garbage", "not a profile at all, just text", 3, "not a readable ICC profile"},
        {"empty", "", 3, "not a readable ICC profile"},
        {"truncated", gray.substr(0, gray.size() / 2), 1, "not a readable ICC profile"},
        {"wrong /N", gray, 3, "1 components where /N is 3"},
        {"Lab profile", lab, 3, "a colour space other than gray, RGB or CMYK"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        TzpColorManagement colors([&](const std::string& w) { warnings.push_back(w); });
        EXPECT_FALSE(colors.Profile(Span(c.Bytes), c.N)) << c.Name;
        EXPECT_FALSE(colors.Profile(Span(c.Bytes), c.N)) << c.Name;
        ASSERT_EQ(warnings.size(), 1u) << c.Name;
        EXPECT_NE(warnings[0].find(c.Reason), std::string::npos) << c.Name << ": " << warnings[0];
    }
}

TEST(ColorManagement, CmykProfileAndItsAbsence) {
    std::vector<std::string> warnings;
    TzpColorManagement missing([&](const std::string& w) { warnings.push_back(w); }, "/nonexistent/cmyk.icc");
    EXPECT_FALSE(missing.DeviceCMYK());
    EXPECT_FALSE(missing.DeviceCMYK());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No CMYK profile"), std::string::npos);

    TzpColorManagement colors;
    const TzpColorTransformPtr cmyk = colors.DeviceCMYK();
    if (!cmyk) GTEST_SKIP() << "no CMYK profile installed (scripts/setup.sh installs libgs-common)";
    const double white[] = {0, 0, 0, 0}, cyan[] = {1, 0, 0, 0}, black[] = {0, 0, 0, 1};
    ExpectNear(cmyk->ToRGB(white), 255, 255, 255, 1, "no ink");
    const TzpRGBBytes c = cmyk->ToRGB(cyan);
    EXPECT_LT(c.R, 60);  // a printed cyan, not the screen's 00FFFF
    EXPECT_GT(c.G, 120);
    EXPECT_LT(c.G, 220);
    EXPECT_GT(c.B, 200);
    const TzpRGBBytes k = cmyk->ToRGB(black);
    EXPECT_LT(k.R, 70);
    EXPECT_NEAR(k.R, k.B, 8);
}

TEST(ColorManagement, CieSpaces) {
    TzpColorManagement colors;
    const std::array<double, 3> d65{0.9505, 1.0, 1.089};
    // Lab: L* 100 is the white point, L* 50 a middle gray (sRGB 119).
    const TzpColorTransformPtr lab = colors.Lab();
    ASSERT_TRUE(lab);
    const double white[] = {100, 0, 0}, mid[] = {50, 0, 0}, red[] = {50, 70, 50};
    ExpectNear(lab->ToRGB(white), 255, 255, 255, 2, "Lab white");
    ExpectNear(lab->ToRGB(mid), 119, 119, 119, 3, "Lab L* 50");
    const TzpRGBBytes r = lab->ToRGB(red);
    EXPECT_GT(r.R, 180);
    EXPECT_LT(r.G, 60);
    // CalGray: gamma 1 is linear light (0.5 gives 188), gamma 2.2 close to sRGB.
    const double half[] = {0.5};
    ExpectNear(colors.CalGray(d65, 1.0)->ToRGB(half), 188, 188, 188, 3, "CalGray gamma 1");
    ExpectNear(colors.CalGray(d65, 2.2)->ToRGB(half), 128, 128, 128, 6, "CalGray gamma 2.2");
    // CalRGB with the sRGB primaries and gamma 2.2: close to the components as given.
    const std::array<double, 9> srgb{0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
    const double orange[] = {1, 0.5, 0};
    ExpectNear(colors.CalRGB(d65, {2.2, 2.2, 2.2}, srgb)->ToRGB(orange), 255, 128, 0, 8, "CalRGB as sRGB");
    // A damaged white point still gives a transform (D50).
    EXPECT_TRUE(colors.CalGray({0, -1, 0}, 1.0));
}

// A page whose resources name spaces of every kind the operators convert.
std::unique_ptr<TzpPDFDocument> SpacesDocument(std::vector<std::string>* warnings) {
    const std::string gray = LinearGrayProfile();
    test::PdfBuilder b = test::OnePageBuilder(
        "/MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /ColorSpace << /Icc 10 0 R /Bad 11 0 R"
        " /BadAlt 12 0 R /SepRGB [/Separation /Spot /DeviceRGB 20 0 R] /SepBadFn [/Separation /Spot /DeviceRGB 5]"
        " /DevN [/DeviceN [/A /B] /DeviceRGB 21 0 R] /Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>]"
        " /Gray1 [/CalGray << /WhitePoint [0.9505 1 1.089] >>] /Idx [/Indexed 10 0 R 1 <00FF>] >> >>");
    b.Stream(4, "", "");
    b.Object(10, "[/ICCBased 13 0 R]");
    b.Object(11, "[/ICCBased 14 0 R]");
    b.Object(12, "[/ICCBased 15 0 R]");
    b.Stream(13, "/N 1", gray);
    b.Stream(14, "/N 3", "garbage, not a profile");
    b.Stream(15, "/N 3 /Alternate /DeviceGray", "garbage again");
    b.Object(20, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>");
    const std::string calc = "{ 1 exch sub exch 1 exch sub 0 }";  // a b -> 1-b 1-a 0
    b.Stream(21, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", calc);
    return test::LoadPdf(b.Build(), warnings);
}

TEST(ColorManagement, ColourOperatorsConvertThroughTheSpaces) {
    std::vector<std::string> warnings;
    auto doc = SpacesDocument(&warnings);
    ASSERT_TRUE(doc);
    struct Case {
        const char* Content;
        int R, G, B, Tolerance, OperandsLeft;
    };
    const Case cases[] = {
        {"/Icc cs 0.5 sc", 188, 188, 188, 2, 0},           // through the embedded profile
        {"/Bad cs 0 0 1 sc", 0, 0, 255, 0, 0},             // refused: /N 3 as DeviceRGB
        {"/BadAlt cs 0 1 0 scn", 0, 255, 0, 0, 0},         // refused, an /Alternate that does not fit: by /N
        {"/SepRGB cs 0.5 scn", 255, 128, 128, 1, 0},       // tint transform into RGB
        {"/SepRGB CS 1 SCN", 0, 0, 0, 0, 0},               // the stroke side; the fill stays black
        {"/DevN cs 0.25 1 scn", 0, 191, 0, 1, 0},           // two colorants through a calculator function
        {"/Lab cs 100 0 0 sc", 255, 255, 255, 2, 0},
        {"/Lab cs 50 0 0 sc", 119, 119, 119, 3, 0},
        {"/Gray1 cs 0.5 sc", 188, 188, 188, 3, 0},
        {"/Idx cs 1 sc", 255, 255, 255, 1, 0},              // Indexed over the ICC space
        {"/SepRGB cs", 0, 0, 0, 0, 0},                      // no colour set yet
        {"/DevN cs 0.5 scn", 0, 0, 0, 0, 1},                // too few operands: left as they are
        {"/SepBadFn cs 0.5 scn", 128, 128, 128, 1, 0},      // no usable tint transform: as before, a gray tint
    };
    for (const Case& c : cases) {
        const auto run = RunContent(*doc, c.Content);
        EXPECT_EQ(run.Error, "") << c.Content;
        const TARGB fill = run.Parser->FillColor();
        EXPECT_NEAR(PixelRed(fill), c.R, c.Tolerance) << c.Content;
        EXPECT_NEAR(PixelGreen(fill), c.G, c.Tolerance) << c.Content;
        EXPECT_NEAR(PixelBlue(fill), c.B, c.Tolerance) << c.Content;
        EXPECT_EQ(run.Parser->OperandCount(), c.OperandsLeft) << c.Content;
    }
    const auto stroke = RunContent(*doc, "/SepRGB CS 1 SCN");
    EXPECT_EQ(stroke.Parser->StrokeColor(), 0xFFFF0000u);
    // Each refused profile is told once for the whole document.
    int refused = 0;
    for (const std::string& w : warnings) refused += w.find("ICC profile refused") != std::string::npos;
    EXPECT_EQ(refused, 2);
}

TEST(ColorManagement, ImagesConvertThroughTheSpaces) {
    std::vector<std::string> warnings;
    auto doc = SpacesDocument(&warnings);
    ASSERT_TRUE(doc);
    TzpImageContext context;
    context.Store = &doc->Store();
    context.Colors = &doc->ColorManagement();
    const TzpPDFDictObject* spaces = Cast<TzpPDFDictObject>(
        doc->Store().ResolveFull(Cast<TzpPDFDictObject>(doc->Store().ResolveFull(doc->PageDict(1)->Lookup("/Resources")))
                                     ->Lookup("/ColorSpace")));
    context.ColorSpaces = spaces;
    struct Case {
        const char* Space;
        std::string Samples;
        TzpPixel Expected[2];
    };
    const Case cases[] = {
        {"/Icc", std::string("\x00\x80", 2), {0xFF000000u, MakePixel(188, 188, 188)}},
        {"/SepRGB", std::string("\x00\xFF", 2), {0xFFFFFFFFu, 0xFFFF0000u}},
        {"/DevN", std::string("\x00\x00\xFF\x40", 4), {MakePixel(255, 255, 0), MakePixel(191, 0, 0)}},
    };
    for (const Case& c : cases) {
        const std::string source = std::string("<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace ") +
                                   c.Space + " >>";
        TzpPDFStreamReader reader(reinterpret_cast<const std::uint8_t*>(source.data()), source.size(), 0);
        const TzpPDFObjectPtr parsed = reader.ReadObject();
        ASSERT_TRUE(parsed && parsed->IsDictionary()) << c.Space;
        const TzpPDFImageItem item =
            DecodeImageDict(static_cast<const TzpPDFDictObject&>(*parsed), Span(c.Samples), context);
        ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << c.Space << ": " << item.Problem;
        for (int x = 0; x < 2; ++x) {
            const TzpPixel p = item.Bitmap.Pixel(x, 0);
            EXPECT_NEAR(PixelRed(p), PixelRed(c.Expected[x]), 2) << c.Space << " pixel " << x;
            EXPECT_NEAR(PixelGreen(p), PixelGreen(c.Expected[x]), 2) << c.Space << " pixel " << x;
            EXPECT_NEAR(PixelBlue(p), PixelBlue(c.Expected[x]), 2) << c.Space << " pixel " << x;
        }
    }
}

}  // namespace
}  // namespace tolvane
