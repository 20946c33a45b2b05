// Form-field widgets: the field data they are drawn from, the plain
// rendition of a field without appearance stream, and the choice and run of
// appearance streams on a page, checked on pixels and on text records.
#include <gtest/gtest.h>

#include <QColor>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/zpBitmap.h"
#include "render/forms/zpFormFields.h"
#include "tests/render/text/text_show_support.h"

namespace tolvane {
namespace {

// A letter page whose /Annots are objects 10, 11, ... (`annots` bodies, in
// order), with the catalog's /AcroForm (none when empty) and further
// objects and streams.
std::unique_ptr<TzpPDFDocument> WidgetPage(const std::vector<std::string>& annots, const std::string& acroForm,
                                           const std::map<int, std::string>& objects = {},
                                           const std::map<int, std::pair<std::string, std::string>>& streams = {},
                                           const std::string& content = "") {
    std::string list;
    // Annotations are numbered 10, 11, ... in the order given, so Annotation(doc, i) returns
    // annots[i] and /Parent or /Kids references can be written as 10 + i.
    for (std::size_t i = 0; i < annots.size(); ++i) list += std::to_string(10 + i) + " 0 R ";
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
                                              "/Annots [" + list + "] /Contents 4 0 R");
    // The /AcroForm entry is written only when the argument is non-empty; tests use this to render
    // widgets in a document without a form.
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R" + (acroForm.empty() ? "" : " /AcroForm " + acroForm) + " >>");
    b.Stream(4, "", content);
    // Object 5 is the page's /F1 (Courier), 6 and 7 are the /Helv and /ZaDb fonts that AcroForm's
    // /DR points to, and any numbers passed in objects or streams must keep clear of 1 to 7 and of
    // the annotation numbers.
    b.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    b.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    for (std::size_t i = 0; i < annots.size(); ++i) b.Object(static_cast<int>(10 + i), annots[i]);
    for (const auto& [number, body] : objects) b.Object(number, body);
    for (const auto& [number, stream] : streams) b.Stream(number, stream.first, stream.second);
    auto doc = test::LoadPdf(b.Build());
    // Thrown rather than asserted, because the function returns a value; gtest reports the
    // exception as a failure of the calling test.
    if (!doc->IsLoaded()) throw std::runtime_error("fixture document did not load");
    return doc;
}

// An interactive form of the given fields, its /DR fonts /Helv (Helvetica) and /ZaDb.
std::string AcroForm(const std::string& fields, const std::string& extra = "") {
    return "<< /Fields [" + fields + "] /DR << /Font << /Helv 6 0 R /ZaDb 7 0 R >> >> " + extra + " >>";
}

const TzpPDFDictObject& Annotation(TzpPDFDocument& doc, int index) {
    // Resolves page 1's /Annots array and the index-th entry, throwing when either is missing, so
    // callers always get a dictionary.
    const auto* annots = Cast<TzpPDFArrayObject>(doc.Store().ResolveFull(doc.PageDict(1)->Lookup("/Annots")));
    const TzpPDFDictObject* dict = annots ? doc.Store().ResolveDict(annots->Item(index)) : nullptr;
    if (!dict) throw std::runtime_error("no annotation");
    return *dict;
}

// x and y are points from the page's top-left corner. For example, 130, 172 is the middle of the
// rectangle [100 600 160 640] on a 792-point page.
QColor ColourAt(const QImage& image, double x, double y) { return QColor(test::PixelAt(image, x, y)); }

// The centre of the ink inside a rectangle of the page, in points; none without ink.
std::optional<std::pair<double, double>> InkCentre(const QImage& image, double x0, double y0, double x1, double y1) {
    double sx = 0, sy = 0;
    int n = 0;
    // The page picture has 4/3 pixels per point (96 dpi). Each pixel counts at its centre, hence
    // the + 0.5, and the mean is turned back into points with 0.75. For example, points 103 to 157
    // scan pixels 137 to 208.
    for (int y = static_cast<int>(y0 * 4 / 3); y < static_cast<int>(y1 * 4 / 3); ++y)
        for (int x = static_cast<int>(x0 * 4 / 3); x < static_cast<int>(x1 * 4 / 3); ++x)
            if (!test::IsWhite(image.pixel(x, y))) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n == 0) return std::nullopt;
    return std::make_pair(sx / n * 0.75, sy / n * 0.75);
}

// ---- Field data ----

TEST(FormFieldsData, FamilyOfABaseFontName) {
    // A name maps only in the spellings listed; plain "Symbol", "Times", other families and the
    // empty name all fall back to "Arial".
    const std::pair<const char*, const char*> cases[] = {
        {"Times-Roman", "Times New Roman"}, {"TimesNewRomanPS", "Times New Roman"},
        {"TimesNewRomanPSMT", "Times New Roman"}, {"Helvetica", "Arial"}, {"HelveticaNeue", "Arial"},
        {"Courier", "Courier New"}, {"CourierNewPS", "Courier New"}, {"CourierNewPSMT", "Courier New"},
        {"SymbolPS", "Symbol"}, {"SymbolPSMT", "Symbol"}, {"Symbol", "Arial"}, {"Times", "Arial"},
        {"LiberationSerif", "Arial"}, {"", "Arial"},
    };
    for (const auto& [base, family] : cases) EXPECT_EQ(MapFieldFontName(base), family) << base;
}

TEST(FormFieldsData, ColourArrays) {
    // One dictionary standing in for an annotation, used only as a holder for the arrays /A1 to
    // /A8.
    auto doc = WidgetPage({"<< /A1 [1 0 0] /A2 [0 0.5 1] /A3 [0.3] /A4 [] /A5 [0 0 0 1] /A6 [2 -1 0.2] /A7 [0 1] "
                           "/A8 [1 (x) 1] >>"},
                          "");
    const TzpPDFDictObject& d = Annotation(*doc, 0);
    // Three numbers are RGB scaled to 0..255 (0.5 gives 128), one number is gray (0.3 gives 76 in
    // each channel), and values outside 0..1 are clamped (2 -1 0.2 gives 255 0 51). The empty,
    // two-number and four-number arrays give 0, and a non-number counts as 0 in its channel.
    const std::pair<const char*, TColorRef> cases[] = {
        {"/A1", RGBColor(255, 0, 0)},  {"/A2", RGBColor(0, 128, 255)}, {"/A3", RGBColor(76, 76, 76)},
        {"/A4", 0},                    {"/A5", 0},                      {"/A6", RGBColor(255, 0, 51)},
        {"/A7", 0},                    {"/A8", RGBColor(255, 0, 255)},
    };
    for (const auto& [key, colour] : cases) {
        const auto* array = Cast<TzpPDFArrayObject>(doc->Store().ResolveFull(d.Lookup(key)));
        ASSERT_NE(array, nullptr) << key;
        EXPECT_EQ(ArrayToColor(*array, doc->Store()), colour) << key;
    }
}

TEST(FormFieldsData, ColourOperators) {
    // Only the fill operators rg and g are read: 0.2 g gives 51 in each channel, while the stroke
    // operator RG and operators missing their operands give 0.
    const std::pair<const char*, TColorRef> cases[] = {
        {"0 0 1 rg", RGBColor(0, 0, 255)}, {"1 0.5 0 rg", RGBColor(255, 128, 0)}, {"0.2 g", RGBColor(51, 51, 51)},
        {"g", 0}, {"x y z rg", 0}, {"", 0}, {"1 0 0 RG", 0},
    };
    for (const auto& [op, colour] : cases) EXPECT_EQ(ColorOfOperator(op), colour) << op;
}

TEST(FormFieldsData, KindAndValueOfAWidget) {
    struct TCase {
        const char* Name;
        std::uint8_t Kind;
        std::string Value;
    };
    // The order of these widgets must match the cases below, because case i reads annotation i.
    // Objects 14 and 15 are the kids listed in parent 40, whose /Ff 49152 = 32768 + 16384 includes
    // the radio flag 32768; 65536 alone makes a push button.
    auto doc = WidgetPage(
        {
            "<< /Subtype /Widget /FT /Tx /V (Hello) >>",
            "<< /Subtype /Widget /FT /Btn /V /Yes >>",
            "<< /Subtype /Widget /FT /Btn /Ff 65536 >>",
            "<< /Subtype /Widget /FT /Btn /Ff -1 /V /On >>",
            "<< /Subtype /Widget /Parent 40 0 R /AS /Blue >>",
            "<< /Subtype /Widget /Parent 40 0 R >>",
            "<< /Subtype /Widget /Parent 41 0 R >>",
            "<< /Subtype /Widget /FT /Ch /V <FEFF0041> >>",
            "<< /Subtype /Widget /FT /Ch /I [1] /Opt [(one) (two) (three)] >>",
            "<< /Subtype /Widget /FT /Ch /I [1] /Opt [[(1) (One)] [(2) (Two)]] >>",
            "<< /Subtype /Widget /FT /Ch /I [7] /Opt [(one)] >>",
            "<< /Subtype /Widget /FT /Sig >>",
            "<< /Subtype /Widget /V (no type) >>",
            "<< /Subtype /Widget /FT /Tx /V 12 >>",
        },
        "", {{40, "<< /FT /Btn /Ff 49152 /V /Red /Kids [14 0 R 15 0 R] >>"},
             {41, "<< /Parent 42 0 R /V (inner) >>"},
             {42, "<< /FT /Tx >>"}});
    const TCase cases[] = {
        {"text with its own value", fkText, "Hello"},
        {"check box", fkCheckBox, "Yes"},
        {"push button", fkPushButton, ""},
        {"flags of -1: check box", fkCheckBox, "On"},
        {"radio kid: its state replaces the parent's value", fkRadioButton, "Blue"},
        {"radio kid without state: the parent's value", fkRadioButton, "Red"},
        {"type from further up the chain", fkText, "inner"},
        {"a string's bytes", fkChoice, std::string("\xFE\xFF\x00\x41", 4)},
        {"selected option", fkChoice, "two"},
        {"selected option of a pair: its text", fkChoice, "Two"},
        {"selection beyond the options", fkChoice, ""},
        {"signature", fkSignature, ""},
        {"no type anywhere", fkChoice, ""},
        {"a value of another kind", fkText, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Case i reads annotation i, so reordering either list breaks the pairing.
        const TzpWidgetField field = ReadWidgetField(Annotation(*doc, static_cast<int>(i)), doc->Store());
        EXPECT_EQ(field.Kind, cases[i].Kind);
        EXPECT_EQ(field.Value, cases[i].Value);
    }
}

TEST(FormFieldsData, FontOfAFieldFromItsDefaultAppearance) {
    TzpAcroFormField field(nullptr);
    // Without FontInfo, and with no field at all, the defaults are Arial at 10 points.
    EXPECT_EQ(FieldFontOf(&field).Size, 10);
    EXPECT_EQ(FieldFontOf(nullptr).Family, "Arial");
    field.FontInfo = std::make_unique<TzpFontInfo>();
    field.FontInfo->PlatformFont.Family = "Courier";
    field.FontInfo->PlatformFont.Size = 14;
    field.FontInfo->ColourOp = "0 0 1 rg";
    const TzpFieldFont font = FieldFontOf(&field);
    // The family goes through MapFieldFontName, so "Courier" becomes "Courier New", and the colour
    // comes from parsing ColourOp.
    EXPECT_EQ(font.Family, "Courier New");
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Color, RGBColor(0, 0, 255));
    field.FontInfo->PlatformFont.Size = 0;  // auto size
    EXPECT_EQ(FieldFontOf(&field).Size, 10);

    auto doc = WidgetPage({}, "");
    const TzpPDFDictObject* pageFonts =
        doc->Store().ResolveDict(doc->Store().ResolveDict(doc->PageDict(1)->Lookup("/Resources"))->Lookup("/Font"));
    // /F1 is found in the page's fonts as Courier, and the size 9.4 comes back as 9.
    const TzpFieldFont fromPage = FieldFontFromDA("/F1 9.4 Tf 0 g", pageFonts, nullptr, doc->Store());
    EXPECT_EQ(fromPage.Family, "Courier New");
    EXPECT_EQ(fromPage.Size, 9);
    // A font the resources lack: a new platform font (8 points) of the default family.
    const TzpFieldFont missing = FieldFontFromDA("/F9 12 Tf", pageFonts, nullptr, doc->Store());
    EXPECT_EQ(missing.Family, "Arial");
    EXPECT_EQ(missing.Size, 8);
    // An empty /DA and missing resources both give the 10-point default, not the 8-point size of
    // an unknown font.
    EXPECT_EQ(FieldFontFromDA("", pageFonts, nullptr, doc->Store()).Size, 10);
    EXPECT_EQ(FieldFontFromDA("/F1 12 Tf", nullptr, nullptr, doc->Store()).Size, 10);
}

// ---- Fields without appearance stream ----

struct TzpPlainCase {
    std::string Name;
    std::string Kid;  // entries of the widget besides /Rect [100 600 160 640]
    std::uint8_t Kind;
    std::string Value;
    bool Ink;                          // ink inside the rectangle's inner part
    std::optional<double> CentreX;     // points; the rectangle's centre is 130
    // Checked only when set; colours are compared by their #rrggbb names.
    std::optional<QColor> ColourAtCentre;
    std::optional<QColor> ColourOnBorder;
};

// The rectangle lies at x 100 to 160, y 152 to 192 from the top-left corner.
TEST(FormFieldsPlain, DrawnFromTheFieldData) {
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255), gray(128, 128, 128);
    // Quadding moves text ink across the 100..160 rectangle: /Q 0 centres it near 108, /Q 1 at 130
    // and /Q 2 near 152, while /Q 7 draws nothing. A radio button needs a state other than Off to
    // draw its mark.
    const TzpPlainCase cases[] = {
        {"checked box shows its caption's symbol", "/MK << /CA (4) >>", fkCheckBox, "Yes", true, 130, {}, {}},
        {"box that is off", "/MK << /CA (4) >>", fkCheckBox, "Off", false, {}, {}, {}},
        {"on-state named On never shows", "/MK << /CA (4) >>", fkCheckBox, "On", false, {}, {}, {}},
        {"radio button that is on", "/AS /Red /MK << /CA (l) >>", fkRadioButton, "Red", true, 130, {}, {}},
        {"radio button without /MK shows a star", "/AS /Red", fkRadioButton, "Red", true, 130, {}, {}},
        {"radio button that is off", "/AS /Off /MK << /CA (l) >>", fkRadioButton, "Off", false, {}, {}, {}},
        {"radio button without state", "/MK << /CA (l) >>", fkRadioButton, "Red", false, {}, {}, {}},
        {"text, left", "", fkText, "Hi", true, 108, {}, {}},
        {"text, centred", "/Q 1", fkText, "Hi", true, 130, {}, {}},
        {"text, right", "/Q 2", fkText, "Hi", true, 152, {}, {}},
        {"text with another quadding draws nothing", "/Q 7", fkText, "Hi", false, {}, {}, {}},
        {"choice", "/Q 1", fkChoice, "Pear", true, 130, {}, {}},
        {"push button caption", "/MK << /CA (OK) >>", fkPushButton, "", true, 132, {}, {}},
        {"signature: nothing but its frame", "/MK << /CA (4) >>", fkSignature, "Yes", false, {}, {}, {}},
        {"background", "/MK << /BG [1 0 0] >>", fkSignature, "", true, {}, red, {}},
        {"gray background", "/MK << /BG [0.5] >>", fkSignature, "", true, {}, gray, {}},
        {"border with its width", "/MK << /BC [0 0 1] >> /BS << /W 3 >>", fkSignature, "", false, {}, white, blue},
        {"empty background makes the border clear", "/MK << /BG [] /BC [0 0 1] >>", fkSignature, "", false, {},
         white, white},
    };
    for (const TzpPlainCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = WidgetPage({"<< /Subtype /Widget /Rect [100 600 160 640] " + c.Kid + " >>"}, "");
        // 816 x 1056 pixels is the 612 x 792-point page at 96 dpi.
        TBitmap bitmap(816, 1056);
        {
            // graphics lives only in this block, so it is gone before the bitmap's picture is read
            // below.
            TGPGraphics graphics(bitmap.Canvas().Handle());
            // Arial at 12 points in colour 0, the same for every case; only the kind, value and
            // widget entries change.
            const TzpFieldFont font{"Arial", 12, 0};
            DrawFieldWithoutAppearance(graphics, doc->GetPageGeometry(1).Base, Annotation(*doc, 0), doc->Store(),
                                       c.Kind, c.Value, font);
        }
        const QImage& image = bitmap.Image();
        // No ink left of x 98 or right of x 162, so all drawing stays within the rectangle's
        // 100..160 plus two points.
        EXPECT_EQ(test::InkedPixels(image, 0, 0, 98, 792), 0);
        EXPECT_EQ(test::InkedPixels(image, 162, 0, 612, 792), 0);
        // Three points in from each edge of the rectangle (152..192 from the top), so borders and
        // frames do not count as ink.
        const auto centre = InkCentre(image, 103, 155, 157, 189);
        EXPECT_EQ(centre.has_value(), c.Ink);
        if (c.CentreX && centre) {
            EXPECT_NEAR(centre->first, *c.CentreX, 4);
        }
        if (c.ColourAtCentre) {
            EXPECT_EQ(ColourAt(image, 130, 172).name().toStdString(), c.ColourAtCentre->name().toStdString());
        }
        if (c.ColourOnBorder) {
            // Half a point below the rectangle's top edge at 152, inside a border line.
            EXPECT_EQ(ColourAt(image, 130, 152.5).name().toStdString(), c.ColourOnBorder->name().toStdString());
        }
    }
}

TEST(FormFieldsPlain, TextSitsAtTheTopInTheFieldsFontAndColour) {
    TBitmap bitmap(816, 1056);
    // The rectangle runs from 112 to 192 points from the top (792 - 680 and 792 - 600).
    auto doc = WidgetPage({"<< /Subtype /Widget /Rect [100 600 260 680] /Q 1 >>"}, "");
    {
        TGPGraphics graphics(bitmap.Canvas().Handle());
        DrawFieldWithoutAppearance(graphics, doc->GetPageGeometry(1).Base, Annotation(*doc, 0), doc->Store(), fkText,
                                   "Value", TzpFieldFont{"Courier New", 16, RGBColor(0, 0, 255)});
    }
    const auto centre = InkCentre(bitmap.Image(), 100, 112, 260, 192);
    ASSERT_TRUE(centre.has_value());
    // The ink's centre must lie within 20 points of the top edge at 112, not at the field's middle
    // of 152.
    EXPECT_LT(centre->second, 112 + 20);  // the top of an 80-point field
    bool blue = false;
    // Pixel rows 150..175 and columns 140..340 are points 112.5..131.25 and 105..255, the top band
    // of the field. Any strongly blue pixel there shows the field's colour was used.
    for (int y = 150; y < 175 && !blue; ++y)
        for (int x = 140; x < 340 && !blue; ++x) {
            const QColor c(bitmap.Image().pixel(x, y));
            blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_TRUE(blue);
}

// ---- The page's widgets ----

// The records of a page's fields: the check symbol drawn in "Wingdings 2",
// the field font of the form-field list.
TEST(FormFieldsPage, FieldsWithoutAppearanceAsRecorded) {
    // The form lists only the first two widgets, so the third is drawn from its own /DA against
    // the page's fonts rather than through the form-field list.
    auto doc = WidgetPage(
        {
            "<< /Type /Annot /Subtype /Widget /FT /Btn /V /Yes /T (box) /Rect [100 600 120 620] /MK << /CA (4) >> "
            "/DA (/ZaDb 0 Tf 0 g) >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /V (Listed) /T (name) /Rect [100 500 300 520] "
            "/DA (/Helv 14 Tf 0 0 1 rg) >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /V (Unlisted) /Rect [100 400 300 420] /DA (/F1 9 Tf 1 0 0 rg) >>",
        },
        AcroForm("10 0 R 11 0 R"));
    const auto shown = test::ShownText(*doc);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Face, "Wingdings 2");
    // The ZapfDingbats "4" caption of the check box is recorded as "P" in Wingdings 2.
    EXPECT_EQ(shown[0].Text, u"P");
    EXPECT_EQ(test::Utf8Of(shown[1].Text), "Listed");
    EXPECT_EQ(shown[1].Face, "Arial");
    EXPECT_NEAR(shown[1].Size, 14, 0.1);
    // The /DA's 0 0 1 rg is recorded as 0xFF0000 in this record's colour.
    EXPECT_EQ(shown[1].Color, static_cast<TColor>(0xFF0000));
    EXPECT_EQ(test::Utf8Of(shown[2].Text), "Unlisted");  // its own /DA against the page's fonts
    EXPECT_EQ(shown[2].Face, "Courier New");
    EXPECT_NEAR(shown[2].Size, 9, 0.1);
    // The red of this widget's own /DA is not carried into the record, which holds 0.
    EXPECT_EQ(shown[2].Color, static_cast<TColor>(0));
}

struct TzpAppearanceCase {
    std::string Name;
    std::vector<std::string> Annots;
    std::string AcroForm;           // empty: the document has none
    std::optional<QColor> At130x172;  // the widget's rectangle is [100 600 160 640]
    bool AnyInk;
};

// Appearance streams: object 20 fills green, 21 red.
TEST(FormFieldsPage, AppearanceStreams) {
    // Both streams fill a 60 x 40 box, the size of the 60 x 40 rectangle, so the colour at the
    // rectangle's middle shows which stream ran.
    const QColor red(255, 0, 0), green(0, 255, 0), white(255, 255, 255);
    const std::string rect = "/Rect [100 600 160 640] ";
    const TzpAppearanceCase cases[] = {
        {"a box that is off runs its Off stream",
         {"<< /Subtype /Widget /FT /Btn /T (b) " + rect + "/V /Off /AS /Off /AP << /N << /Off 20 0 R /Yes 21 0 R >> >> >>"},
         AcroForm("10 0 R"), green, true},
        {"a box that is on runs its on stream",
         {"<< /Subtype /Widget /FT /Btn /T (b) " + rect + "/V /Yes /AS /Yes /AP << /N << /Off 20 0 R /Yes 21 0 R >> >> >>"},
         AcroForm("10 0 R"), red, true},
        {"the on stream whatever the case of its name",
         {"<< /Subtype /Widget /FT /Btn /T (b) " + rect + "/V /Yes /AS /Yes /AP << /N << /Off 20 0 R /yes 21 0 R >> >> >>"},
         AcroForm("10 0 R"), red, true},
        {"a text field's stream", {"<< /Subtype /Widget /FT /Tx /T (t) " + rect + "/AP << /N 21 0 R >> >>"},
         AcroForm("10 0 R"), red, true},
        {"links are not drawn", {"<< /Subtype /Link " + rect + "/AP << /N 21 0 R >> >>"}, AcroForm(""), white, false},
        {"no widget appearance without a form",
         {"<< /Subtype /Widget /FT /Tx /T (t) " + rect + "/AP << /N 21 0 R >> >>"}, "", white, false},
        {"a widget without rectangle is skipped", {"<< /Subtype /Widget /FT /Tx /T (t) /AP << /N 21 0 R >> >>"},
         AcroForm("10 0 R"), white, false},
    };
    for (const TzpAppearanceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stream 20 fills green and 21 fills red; which of them runs is chosen from /AS and the /N
        // dictionary.
        auto doc = WidgetPage(c.Annots, c.AcroForm, {},
                              {{20, {"/Type /XObject /Subtype /Form /BBox [0 0 60 40]", "0 1 0 rg 0 0 60 40 re f"}},
                               {21, {"/Type /XObject /Subtype /Form /BBox [0 0 60 40]", "1 0 0 rg 0 0 60 40 re f"}}});
        std::string error;
        const QImage image = test::RenderImage(*doc, 1, &error);
        EXPECT_EQ(error, "");
        if (c.At130x172) {
            EXPECT_EQ(ColourAt(image, 130, 172).name().toStdString(), c.At130x172->name().toStdString());
        }
        // Cases that draw nothing must leave the whole page free of ink, not just the rectangle.
        EXPECT_EQ(test::InkedPixels(image) > 0, c.AnyInk);
    }
}

// A widget's /Matrix turns its appearance inside the rectangle's corner.
TEST(FormFieldsPage, AppearanceMatrixTurnsTheStream) {
    // The matrix maps (x, y) to (-y, x) about the rectangle's lower-left corner (100, 600), so the
    // bar at x 0..40, y 0..10 becomes x -10..0, y 0..40, on the corner's left side.
    auto doc = WidgetPage({"<< /Subtype /Widget /FT /Tx /T (t) /Rect [100 600 140 640] /AP << /N 20 0 R >> >>"},
                          AcroForm("10 0 R"), {},
                          {{20,
                            {"/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Matrix [0 1 -1 0 0 0]",
                             "0 0 1 rg 0 0 40 10 re f"}}});
    const QImage image = test::RenderImage(*doc);
    // The 40 x 10 bar stands upright left of the corner: x 90 to 100, y 600 to 640.
    EXPECT_EQ(ColourAt(image, 95, 172).name().toStdString(), "#0000ff");
    // Inside the rectangle itself but outside the turned bar, so it stays white.
    EXPECT_EQ(ColourAt(image, 120, 189).name().toStdString(), "#ffffff");
    EXPECT_EQ(test::InkedPixels(image, 101, 150, 612, 200), 0);
}

// A check box's ZapfDingbats caption draws as its Wingdings 2 symbol, for
// the first show of its stream only.
TEST(FormFieldsPage, CheckBoxStreamShowsTheSymbolOnce) {
    // The Yes stream shows "4" twice in ZapfDingbats; Off is an empty stream, and /AS /Yes chooses
    // stream 20.
    auto doc = WidgetPage({"<< /Subtype /Widget /FT /Btn /T (b) /Rect [100 600 120 620] /V /Yes /AS /Yes "
                           "/AP << /N << /Yes 20 0 R /Off 21 0 R >> >> >>"},
                          AcroForm("10 0 R"), {},
                          {{20,
                            {"/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /ZaDb 7 0 R >> >>",
                             "BT /ZaDb 12 Tf 2 4 Td (4) Tj (4) Tj ET"}},
                           {21, {"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", ""}}});
    const auto shown = test::ShownText(*doc);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Face, "Wingdings 2");
    EXPECT_EQ(shown[0].Text, u"P");
    // The rectangle's x of 100 plus the stream's 2 4 Td.
    EXPECT_NEAR(shown[0].X, 102, 0.1);
    EXPECT_EQ(shown[1].Text, u"\u2714");  // the ZapfDingbats character itself
    EXPECT_GT(shown[1].X, shown[0].X);
}

// A form that asks for new appearances draws text and choice fields from their values.
TEST(FormFieldsPage, NeedAppearancesDrawsTheValues) {
    // Stream 20 holds only an empty /Tx marked-content block, so any text shown must come from the
    // field's /V and /DA.
    const std::vector<std::string> annots = {
        "<< /Subtype /Widget /FT /Tx /T (t) /V (Hello) /Rect [100 600 200 620] /DA (/Helv 10 Tf 0 g) "
        "/AP << /N 20 0 R >> >>"};
    const std::map<int, std::pair<std::string, std::string>> streams = {
        {20, {"/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "/Tx BMC EMC"}}};
    auto remade = WidgetPage(annots, AcroForm("10 0 R", "/NeedAppearances true"), {}, streams);
    const auto shown = test::ShownText(*remade);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(test::Utf8Of(shown[0].Text), "Hello");
    // Starts just inside the rectangle's left edge at 100, as left-quadded text does.
    EXPECT_GT(shown[0].X, 100);
    EXPECT_LT(shown[0].X, 104);
    // Without /NeedAppearances the empty stream runs as it is and no text is shown.
    auto kept = WidgetPage(annots, AcroForm("10 0 R"), {}, streams);
    EXPECT_TRUE(test::ShownText(*kept).empty());
}

// A LibreOffice form: its check boxes and radio buttons through their
// appearance streams, its text and choice fields from their values.
TEST(FormFieldsPage, LibreOfficeFormShowsValuesAndMarks) {
    auto doc = test::LoadPdf(test::ReadFile(test::FixturePath("render/text/lo_form.pdf")));
    ASSERT_TRUE(doc->IsLoaded());
    std::string error;
    const QImage image = test::RenderImage(*doc, 1, &error);
    EXPECT_EQ(error, "");
    // The page height turns the field rectangles' bottom-up y values into the picture's top-down
    // y.
    const double height = doc->GetRenderPageSize(1)[1];
    // The middle of a button, inside the frame the page draws around it.
    const auto inner = [&](double x1, double y1, double x2, double y2) {
        const double cx = (x1 + x2) / 2, cy = height - (y1 + y2) / 2;
        // A 2.4-point square around the button's centre, small enough to miss the frame drawn
        // around the button.
        return test::InkedPixels(image, cx - 1.2, cy - 1.2, cx + 1.2, cy + 1.2);
    };
    // The rectangles are the buttons' /Rect values from the fixture.
    EXPECT_GT(inner(96.199, 333.306, 104.251, 341.354), 2);     // Agree: checked
    EXPECT_EQ(inner(179.949, 333.306, 188.001, 341.354), 0);    // Newsletter
    EXPECT_GT(inner(86.199, 307.756, 94.251, 315.804), 2);      // Red: selected
    EXPECT_EQ(inner(137.249, 307.756, 145.301, 315.804), 0);    // Blue

    std::vector<std::string> texts;
    for (const auto& t : test::ShownText(*doc)) texts.push_back(test::Utf8Of(t.Text));
    // The text and choice values must each appear among the shown texts; their position is not
    // checked.
    for (const char* value : {"Ada Lovelace", "Medium", "Pear"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), value), texts.end()) << value;
}

}  // namespace
}  // namespace tolvane
