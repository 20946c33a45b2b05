// Which face draws a PDF font: /BaseFont names, face resolution, Tf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fonts/zpFontService.h"
#include "platform/gdiplus/zpGPFont.h"
#include "render/fonts/zpFontMatch.h"

namespace tolvane {
namespace {

TEST(FontMatch, BaseFontNamesGiveFamilyStyleAndStem) {
    struct Case {
        std::string BaseFont;
        std::string Family;
        bool Bold, Italic, Subset;
        std::string Stem;
    };
    // Each row gives one /BaseFont value and what ParseBaseFont and FontFileStem return for it. A
    // tag before the first '+' sets Subset. The stem then keeps the tag letters and the whole name
    // with every '+' removed; without a tag the stem is just the family. Style words after '-' or
    // ',' are stripped from the family, #20 escapes become blanks, and a name that is only a style
    // word stays the family. Both Monotype Corsiva rows come out italic and not bold, even with
    // ,Bold.
    const Case cases[] = {
        {"/ABCDEF+Arial,BoldItalic", "Arial", true, true, true, "ABCDEFArial,BoldItalic"},
        {"/Helvetica-BoldOblique", "Helvetica", true, true, false, "Helvetica"},
        {"/Arial-BoldMT", "Arial", true, false, false, "Arial"},
        {"/ABCDEF+Arial-BoldMT", "Arial", true, false, true, "ABCDEFArial-BoldMT"},
        {"/Times-Italic", "Times", false, true, false, "Times"},
        {"/Courier-Oblique", "Courier", false, true, false, "Courier"},
        {"/Foo-BoldObl", "Foo", true, true, false, "Foo"},
        {"/TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPS", true, true, false, "TimesNewRomanPS"},
        {"/Verdana,italic", "Verdana", false, true, false, "Verdana"},  // style words in any case
        {"/BOLDFACE", "BOLDFACE", true, false, false, "BOLDFACE"},
        {"/MonotypeCorsiva,Bold", "MonotypeCorsiva", false, true, false, "MonotypeCorsiva"},
        {"/Monotype#20Corsiva", "Monotype Corsiva", false, true, false, "Monotype Corsiva"},
        {"/Times#20New#20Roman,Bold", "Times New Roman", true, false, false, "Times New Roman"},
        {"/AB+CD+Name-Regular", "CD+Name", false, false, true, "ABCDName-Regular"},
        {"/SymbolMT", "SymbolMT", false, false, false, "SymbolMT"},
        {"", "", false, false, false, ""},
    };
    for (const Case& c : cases) {
        // Labels each failure with its BaseFont, so a failing row is named in the output.
        SCOPED_TRACE(c.BaseFont);
        const TzpBaseFontName name = ParseBaseFont(c.BaseFont);
        EXPECT_EQ(name.Family, c.Family);
        EXPECT_EQ(name.Bold, c.Bold);
        EXPECT_EQ(name.Italic, c.Italic);
        EXPECT_EQ(name.Subset, c.Subset);
        EXPECT_EQ(FontFileStem(name), c.Stem);
    }
}

// Each row resolves a PDF family name for one font subtype against one installed-family list.
// windows holds the families of a full system; bare holds only DejaVu Sans, so its rows show what
// resolves when the named face is absent. In every row BecomesTrueType equals Matched.
TEST(FontMatch, ResolveFaceNameTable) {
    const std::vector<std::string> windows = {"DejaVu Sans", "Times New Roman", "Arial", "Courier New", "Symbol",
                                              "Monotype Corsiva"};
    const std::vector<std::string> bare = {"DejaVu Sans"};
    struct Case {
        std::string Family;
        std::string Subtype;
        bool Dingbat;
        // Points at windows or bare, so the rows share the two lists.
        const std::vector<std::string>* Families;
        std::string Face;
        bool Matched;
        bool TrueType;
    };
    // Names compare exactly, blanks included. Known PDF names map to a face: Times to Times New
    // Roman, Helvetica to Arial, Courier to Courier New. Names with no mapping and no installed
    // family fall back to Arial, or to Wingdings 2 when Dingbat is set or the name is
    // ZapfDingbats.
    const Case cases[] = {
        {"Arial", "/Type1", false, &windows, "Arial", true, true},
        {"TimesNewRoman", "/Type1", false, &windows, "Times New Roman", true, true},
        {"DejaVuSans", "/TrueType", false, &windows, "DejaVu Sans", true, true},
        {"Times New Roman", "/TrueType", false, &windows, "Times New Roman", true, true},  // blanks in the PDF name too
        {"arial", "/TrueType", false, &windows, "Arial", false, false},  // names compare exactly
        {"Times", "/Type1", false, &windows, "Times New Roman", true, true},
        {"Times-Roman", "/Type1", false, &bare, "Times New Roman", true, true},
        {"TimesNewRomanPSMT", "/TrueType", false, &bare, "Times New Roman", true, true},
        {"Helvetica", "/Type1", false, &windows, "Arial", false, false},
        {"HelveticaNeue", "/Type1", false, &windows, "Arial", false, false},
        {"Courier", "/Type1", false, &windows, "Courier New", false, false},
        {"CourierNewPSMT", "/TrueType", false, &bare, "Courier New", false, false},
        {"SymbolMT", "/TrueType", false, &bare, "Symbol", false, false},
        {"Symbol", "/Type1", false, &windows, "Symbol", true, true},
        {"ArialMT", "/TrueType", false, &bare, "Arial", false, false},
        {"ZapfDingbats", "/Type1", false, &windows, "Wingdings 2", false, false},
        {"Garamond", "/Type1", false, &windows, "Arial", false, false},
        {"Garamond", "/Type1", true, &windows, "Wingdings 2", false, false},
        {"Arial", "/Type1", false, &bare, "Arial", false, false},
        // A Type3 font never matches an installed face.
        {"Arial", "/Type3", false, &windows, "Arial", false, false},
        {"", "/Type3", false, &windows, "Arial", false, false},
        {"", "/Type3", true, &windows, "Wingdings 2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Family + " " + c.Subtype + (c.Dingbat ? " dingbat" : ""));
        // A resolver is built for each row from the list that row points at.
        const TzpFaceResolution face = TzpFaceResolver(*c.Families).Resolve(c.Family, c.Subtype, c.Dingbat);
        EXPECT_EQ(face.Face, c.Face);
        EXPECT_EQ(face.Matched, c.Matched);
        EXPECT_EQ(face.BecomesTrueType, c.TrueType);
    }
}

TEST(FontMatch, ThePlatformShowsTheWindowsCoreFamilies) {
    // fonts-liberation is part of the set-up, so the metric twins are installed.
    const TzpFaceResolver resolver = TzpFaceResolver::FromFontService(TzpFontService::Default());
    // Families are given the way PDFs name them, without blanks, and each must resolve to a face
    // the font service reports; the result depends on the fonts installed on the test machine.
    for (const std::string family : {"Arial", "TimesNewRoman", "CourierNew", "Symbol", "Wingdings2", "DejaVuSans"}) {
        const TzpFaceResolution face = resolver.Resolve(family, "/TrueType", false);
        EXPECT_TRUE(face.Matched) << family;
    }
    // An unknown name must stay unmatched even with a full font set.
    EXPECT_FALSE(resolver.Resolve("NoSuchFamilyAnywhere", "/TrueType", false).Matched);
}

// Fills a font record the way a parsed /Font dictionary would: family and style come from
// ParseBaseFont, subset embedding from the tag, and an empty encoding that SelectFont passes on.
// Widths, installed names and draw codes keep their defaults for the caller to set.
std::shared_ptr<TzpPDFFontObject> Record(std::string resource, std::string subtype, std::string baseFont) {
    auto record = std::make_shared<TzpPDFFontObject>();
    record->FResourceName = std::move(resource);
    record->FSubtype = std::move(subtype);
    const TzpBaseFontName name = ParseBaseFont(baseFont);
    record->FBaseFont = baseFont;
    record->FFamilyName = name.Family;
    record->FBold = name.Bold;
    record->FItalic = name.Italic;
    record->FEmbedding = name.Subset ? TzpFontEmbedding::feSubset : TzpFontEmbedding::feNone;
    record->FEncoding = std::make_shared<const TzpFontEncoding>();
    return record;
}

// The list holds two /F1 records, the second standing for a form XObject's font. SelectFont looks
// the name up, copies the record's metrics and picks the face through the resolver.
TEST(FontMatch, SelectFontCopiesTheRecordAndChoosesTheFace) {
    TzpPDFFontList list;
    auto arial = Record("/F1", "/Type1", "/Arial,Bold");
    arial->FWidths = {500, 600};
    arial->FFirstChar = 65;
    arial->FMissingWidth = 250;
    list.Add(arial);
    list.Add(Record("/F2", "/TrueType", "/MonotypeCorsiva"));
    auto installed = Record("/F3", "/TrueType", "/ABCDEF+Frutiger-Italic");
    installed->FInstalled = true;
    installed->FInstalledName = "ABCDEFFrutiger-Italic";
    installed->FDrawCodes = true;
    installed->FDrawCodeBase = 0xF000;
    list.Add(installed);
    list.Add(Record("/F1", "/Type1", "/Courier"));  // a form XObject's font of the same name
    const TzpFaceResolver resolver({"Arial", "Monotype Corsiva"});

    // A negative size gives a positive EmSize with Mirrored set.
    const TzpSelectedFont f1 = SelectFont(list, "/F1", -12, resolver);
    EXPECT_TRUE(f1.Mirrored);
    EXPECT_EQ(f1.EmSize, 12);
    EXPECT_EQ(f1.FontResource, "/F1");
    // With no options, the first record named /F1 is chosen, the one at index 0.
    EXPECT_EQ(f1.Record, list.Item(0));
    EXPECT_EQ(f1.FaceName, "Arial");
    EXPECT_TRUE(f1.FaceMatched);
    EXPECT_EQ(f1.FontSubtype, "/TrueType");  // the face matched an installed family
    EXPECT_TRUE(f1.Bold);
    EXPECT_FALSE(f1.Italic);
    // Style 1 is bold only, 2 italic only and 3 both, as FontStyleOf shows below.
    EXPECT_EQ(f1.Style, 1);
    EXPECT_EQ(f1.FirstChar, 65);
    EXPECT_EQ(f1.MissingWidth, 250);
    EXPECT_EQ(f1.Widths.Source(), TzpWidthSource::wsFont);
    // Code 66 reads FWidths at 66 - FirstChar 65 = 1, giving 600.
    EXPECT_EQ(f1.Widths.WidthOf(66, 66, "B"), 600);
    EXPECT_FALSE(f1.DrawCodes);

    const TzpSelectedFont corsiva = SelectFont(list, "/F2", 9, resolver);
    EXPECT_EQ(corsiva.FaceName, "Monotype Corsiva");
    EXPECT_EQ(corsiva.Style, 2);
    EXPECT_TRUE(corsiva.Italic);
    EXPECT_FALSE(corsiva.Mirrored);

    // A record with FInstalled set draws with its FInstalledName even though the resolver's list
    // lacks it, and its draw-code fields pass through unchanged.
    const TzpSelectedFont registered = SelectFont(list, "/F3", 10, resolver);
    EXPECT_EQ(registered.FaceName, "ABCDEFFrutiger-Italic");
    EXPECT_TRUE(registered.FaceMatched);
    EXPECT_TRUE(registered.SubsetEmbedded);
    EXPECT_EQ(registered.Style, 2);
    EXPECT_TRUE(registered.DrawCodes);
    EXPECT_EQ(registered.DrawCodeBase, 0xF000);

    // Inside the form XObject its own /F1 wins; elsewhere the page's.
    TzpSelectOptions form;
    // PreferFrom 3 makes records from index 3 on win over earlier ones of the same name. So /F1
    // finds the Courier record and the face Courier New, while /F2 has no later record and still
    // finds the page's.
    form.PreferFrom = 3;
    EXPECT_EQ(SelectFont(list, "/F1", 10, resolver, form).FaceName, "Courier New");
    EXPECT_EQ(SelectFont(list, "/F2", 10, resolver, form).FaceName, "Monotype Corsiva");

    // A name no record has draws with the fallback face, WinAnsi and the built-in widths.
    const TzpSelectedFont missing = SelectFont(list, "/F9", 10, resolver);
    EXPECT_EQ(missing.Record, nullptr);
    EXPECT_EQ(missing.FaceName, "Arial");
    ASSERT_NE(missing.Encoding, nullptr);
    EXPECT_EQ(missing.Encoding->Kind(), TzpEncodingKind::ekWinAnsi);
    EXPECT_TRUE(missing.Widths.Empty());
    // DingbatSubst turns the fallback face into Wingdings 2, as the Dingbat flag does in Resolve.
    TzpSelectOptions checkBox;
    checkBox.DingbatSubst = true;
    EXPECT_EQ(SelectFont(list, "/F9", 10, resolver, checkBox).FaceName, "Wingdings 2");
}

// MakeGPFont turns the selected face, size and style into a GDI+ font measured in points. It needs
// Arial to be available on the machine.
TEST(FontMatch, MakeGPFontUsesFaceSizeAndStyle) {
    TzpSelectedFont font;
    font.FaceName = "Arial";
    font.EmSize = 11.5;
    font.Style = FontStyleOf(true, true);
    const auto gp = MakeGPFont(font);
    ASSERT_TRUE(gp->IsAvailable());
    EXPECT_EQ(gp->GetSize(), 11.5f);
    EXPECT_EQ(gp->GetStyle(), 3);
    EXPECT_EQ(gp->GetUnit(), UnitPoint);
    EXPECT_EQ(gp->FamilyName(), "Arial");
    EXPECT_EQ(FontStyleOf(false, true), 2);
    EXPECT_EQ(FontStyleOf(false, false), 0);
}

}  // namespace
}  // namespace tolvane
