// The font service: installed families, substitutes, metrics against the
// faces' own tables, symbol stand-ins, registration from memory.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainterPath>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fonts/zpFontRegistration.h"
#include "platform/fonts/zpFontService.h"
#include "platform/fonts/zpFontTables.h"
#include "platform/fonts/zpGlyphLayout.h"
#include "platform/fonts/zpSymbolFonts.h"

namespace tolvane {
namespace {

// A font program installed by the set-up (fonts-liberation), read as bytes.
std::vector<std::uint8_t> ReadFontFile(const std::string& name) {
    // Tries each directory in turn, since the Liberation files may sit under either path; the
    // first file that opens is read whole, and binary mode with stream-buffer iterators keeps
    // every byte as stored.
    for (const char* dir : {"/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/truetype/liberation2/"}) {
        std::ifstream in(std::string(dir) + name, std::ios::binary);
        if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Records a non-fatal failure and returns an empty vector, so a test that asserts the program
    // is non-empty stops there, while one that passes it straight on hands an empty program to the
    // service.
    ADD_FAILURE() << name << " not found: install fonts-liberation";
    return {};
}

// The same program with its 'name' table hidden (its tag renamed in the
// table directory), as in subsets that carry no usable name.
std::vector<std::uint8_t> WithoutNameTable(std::vector<std::uint8_t> program) {
    // The sfnt header keeps the table count as a big-endian 16-bit value at offset 4, so bytes
    // 0x00 0x10 give 16 tables; with fewer than 6 bytes the count is zero and nothing is changed.
    const std::size_t tables = program.size() >= 6 ? (program[4] << 8 | program[5]) : 0;
    // Directory entries start at byte 12 and are 16 bytes each, with the tag first; the bound
    // stops the loop before it reads past the end of a short program.
    for (std::size_t i = 0; i < tables && 12 + 16 * i + 4 <= program.size(); ++i) {
        std::uint8_t* tag = program.data() + 12 + 16 * i;
        // Only the first tag byte becomes 'x', so the entry and its data stay in place but nothing
        // looking up the tag 'name' finds it.
        if (std::equal(tag, tag + 4, "name")) tag[0] = 'x';
    }
    return program;
}

// Big-endian fields of a table the face hands out, read independently of the service.
int U16(const QByteArray& t, int at) { return (std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]); }
// Reinterprets the unsigned value as a signed 16-bit field, so 0xFE4E reads as -434; hhea
// ascender, descender and line gap and the OS/2 average width are signed fields.
int S16(const QByteArray& t, int at) { return static_cast<std::int16_t>(U16(t, at)); }

// Every test goes through the one service that Default returns, so a registration a test still
// holds is seen by the lookups that follow it.
TzpFontService& Fonts() { return TzpFontService::Default(); }

// A trailing bracketed foundry tag and surrounding spaces are removed; an unclosed bracket is left
// as written, and the loop checks that the installed-family listing is already stripped.
TEST(FontService, StripsFoundrySuffixes) {
    EXPECT_EQ(TzpFontService::StripFoundry("Standard Symbols PS [URW ]"), "Standard Symbols PS");
    EXPECT_EQ(TzpFontService::StripFoundry("Nimbus Sans [urw]"), "Nimbus Sans");
    EXPECT_EQ(TzpFontService::StripFoundry("  Arial  "), "Arial");
    EXPECT_EQ(TzpFontService::StripFoundry("Arial [Bold"), "Arial [Bold");  // not a suffix
    for (const std::string& family : Fonts().InstalledFamilies()) {
        EXPECT_EQ(family.find(" ["), std::string::npos) << family;
    }
}

// Each expected family must appear exactly once, and the sorted copy with adjacent_find shows that
// no name at all is listed twice.
TEST(FontService, ListsInstalledFamiliesOnce) {
    const std::vector<std::string> families = Fonts().InstalledFamilies();
    for (const char* expected : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"}) {
        EXPECT_EQ(std::count(families.begin(), families.end(), expected), 1) << expected;
    }
    std::vector<std::string> sorted = families;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// The name the service resolves and the family of the program Face actually loads must agree for
// each request.
TEST(FontService, ResolvesFamiliesToInstalledFacesOrTheirTwins) {
    struct Case {
        const char* Asked;
        const char* Drawn;  // the family of the program that is loaded
    };
    // Covers display names, PostScript names, a lower-case name and a foundry suffix that reach a
    // metric twin, plus unknown, empty and symbol families that all end at DejaVu Sans.
    const Case cases[] = {
        {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
        {"Arial MT", "Liberation Sans"},       {"ArialMT", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"TimesNewRomanPSMT", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},         {"liberation sans", "Liberation Sans"},
        {"Liberation Serif [ABC ]", "Liberation Serif"}, {"No Such Family Xyz", "DejaVu Sans"},
        {"", "DejaVu Sans"},                    {"Wingdings 2", "DejaVu Sans"},
        {"Symbol", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fonts().ResolveFamily(c.Asked), c.Drawn) << c.Asked;
        EXPECT_EQ(Fonts().Face(c.Asked, false, false)->ProgramFamily(), c.Drawn) << c.Asked;
    }
}

TEST(FontService, PicksBoldAndItalicFacesByWeightAndStyle) {
    TzpLogFont font;
    font.FaceName = u"Arial";
    // 599 and 600 bracket the point where a bold face is chosen: from 600 up the loaded face's
    // weight must be at least 700, and below it under 700.
    for (const int weight : {400, 599, 600, 700, 900}) {
        for (const std::uint8_t italic : {0, 1}) {
            font.Weight = weight;
            font.Italic = italic;
            const auto face = Fonts().Face(font);
            EXPECT_EQ(face->Metrics().Weight >= 700, weight >= 600) << weight;
            EXPECT_EQ(face->Metrics().Italic, italic != 0) << weight;
            // Liberation Sans ships all four styles, so no combination here may fall back to a
            // synthesised bold or italic.
            EXPECT_FALSE(face->SyntheticBold());
            EXPECT_FALSE(face->SyntheticItalic());
        }
    }
    // DejaVu Sans Mono has both; the symbol stand-in in bold is DejaVu Sans Bold.
    EXPECT_GE(Fonts().Face("Wingdings 2", true, false)->Metrics().Weight, 700);
}

// Each face's metrics are checked twice: against Arial's published numbers and against the raw
// tables read with U16 and S16 above.
TEST(FontService, DesignMetricsComeFromTheFacesOwnTables) {
    // Arial's metric twins report Arial's numbers, as GDI+ GetEmHeight and GetCellAscent would.
    struct Case {
        const char* Family;
        int Em, Ascent, Descent;
    };
    for (const Case c : {Case{"Arial", 2048, 1854, 434}, Case{"Times New Roman", 2048, 1825, 443},
                         Case{"Courier New", 2048, 1705, 615}}) {
        const auto face = Fonts().Face(c.Family, false, false);
        const TzpFaceMetrics& m = face->Metrics();
        EXPECT_EQ(m.UnitsPerEm, c.Em) << c.Family;
        EXPECT_EQ(m.CellAscent, c.Ascent) << c.Family;
        EXPECT_EQ(m.CellDescent, c.Descent) << c.Family;

        // The tables are taken from the face's reference font rather than from the service, so the
        // comparison does not depend on the service's own parser.
        const QByteArray os2 = face->Reference().fontTable("OS/2");
        const QByteArray head = face->Reference().fontTable("head");
        const QByteArray hhea = face->Reference().fontTable("hhea");
        // These sizes cover the furthest field read: OS/2 usWinDescent ends at byte 78, and 54 and
        // 36 are the full head and hhea table lengths.
        ASSERT_GE(os2.size(), 78);
        ASSERT_GE(head.size(), 54);
        ASSERT_GE(hhea.size(), 36);
        // Standard offsets: head unitsPerEm at 18, OS/2 usWinAscent at 74, usWinDescent at 76,
        // xAvgCharWidth at 2, usWeightClass at 4, and hhea advanceWidthMax at 10.
        EXPECT_EQ(m.UnitsPerEm, U16(head, 18));
        EXPECT_EQ(m.CellAscent, U16(os2, 74));
        EXPECT_EQ(m.CellDescent, U16(os2, 76));
        EXPECT_EQ(m.AvgCharWidth, S16(os2, 2));
        EXPECT_EQ(m.MaxCharWidth, U16(hhea, 10));
        EXPECT_EQ(m.Weight, U16(os2, 4));
        // External leading as the platform computes it from the hhea line gap.
        const int hheaHeight = S16(hhea, 4) - S16(hhea, 6);
        // The hhea line gap is reduced by however much the win ascent plus descent exceeds the
        // hhea height, and clamped at zero; when the two heights match, the full gap remains, as
        // the 67 expected for Arial below shows.
        const int leading = std::max(0, S16(hhea, 8) - (m.CellAscent + m.CellDescent - hheaHeight));
        EXPECT_EQ(m.ExternalLeading, leading);
        EXPECT_EQ(m.LineSpacing, m.CellAscent + m.CellDescent + leading);
    }
    EXPECT_TRUE(Fonts().Face("Courier New", false, false)->Metrics().FixedPitch);
    EXPECT_FALSE(Fonts().Face("Arial", false, false)->Metrics().FixedPitch);
}

// A negative height is the em size, so -2048 against a 2048-unit em scales by exactly one: height
// 1854 + 434 = 2288 and internal leading 2288 - 2048 = 240.
TEST(FontService, LogicalFontMetricsScaleTheDesignMetrics) {
    TzpLogFont font;
    font.FaceName = u"Arial";
    font.Height = -2048;  // one unit per design unit
    TzpTextMetrics t = Fonts().TextMetrics(font);
    EXPECT_EQ(t.Ascent, 1854);
    EXPECT_EQ(t.Descent, 434);
    EXPECT_EQ(t.Height, 2288);
    EXPECT_EQ(t.InternalLeading, 240);
    EXPECT_EQ(t.ExternalLeading, 67);
    EXPECT_EQ(t.PitchAndFamily & 0x01, 0x01);  // variable pitch
    EXPECT_EQ(t.CharSet, 0);

    // At -20 the scale is 20/2048, so the ascent of 18.1 and the descent of 4.24 both round down,
    // to 18 and 4.
    font.Height = -20;
    t = Fonts().TextMetrics(font);
    EXPECT_EQ(t.Ascent, 18);
    EXPECT_EQ(t.Descent, 4);

    // A positive height is the cell height: the em is what makes the cell that tall.
    font.Height = 2288;
    // A positive height is the cell height, so the em is 2288 × 2048 / 2288 = 2048.
    EXPECT_NEAR(Fonts().EmHeight(font), 2048, 1e-9);
    EXPECT_EQ(Fonts().TextMetrics(font).Height, 2288);
    // A zero height still has to produce some positive default em rather than zero.
    font.Height = 0;
    EXPECT_GT(Fonts().EmHeight(font), 0);

    // A symbol family reports character set 2, the GDI symbol set, instead of 0.
    font.FaceName = u"Wingdings 2";
    EXPECT_EQ(Fonts().TextMetrics(font).CharSet, 2);
}

TEST(FontService, AdvancesAreTheFacesWidthsScaledToTheFont) {
    TzpLogFont font;
    font.FaceName = u"Arial";
    // A height of -1000 makes the em 1000 units, so each advance is its design width divided by
    // 2048 and multiplied by 1000.
    font.Height = -1000;
    // Arial's widths in thousandths of an em: A 667, B 667, i 222, W 944.
    const std::vector<double> advances = Fonts().Advances(font, u"ABiW");
    ASSERT_EQ(advances.size(), 4u);
    const double expected[] = {1366.0 / 2048 * 1000, 1366.0 / 2048 * 1000, 455.0 / 2048 * 1000, 1933.0 / 2048 * 1000};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(advances[i], expected[i], 0.01) << i;

    const TzpSize extent = Fonts().TextExtent(font, u"ABiW");
    // The extent rounds the sum of the unrounded advances once, instead of adding rounded widths;
    // its height is the same cell height TextMetrics reports.
    EXPECT_EQ(extent.cx, static_cast<int>(std::lround(expected[0] + expected[1] + expected[2] + expected[3])));
    EXPECT_EQ(extent.cy, Fonts().TextMetrics(font).Height);

    // Width asks for glyphs stretched to that average character width.
    const TzpTextMetrics natural = Fonts().TextMetrics(font);
    // Doubling the average character width doubles the advance of A, within two units, and
    // TextMetrics then reports the requested width, within one.
    font.Width = natural.AveCharWidth * 2;
    const std::vector<double> wide = Fonts().Advances(font, u"A");
    EXPECT_NEAR(wide[0], 2 * expected[0], 2.0);
    EXPECT_NEAR(Fonts().TextMetrics(font).AveCharWidth, font.Width, 1);

    // A surrogate pair advances once; control codes advance nothing.
    font.Width = 0;
    // Advances come one per UTF-16 unit: U+1D400 takes two units and the tab one, giving three
    // entries, with the low surrogate and the tab both 0.
    const std::vector<double> special = Fonts().Advances(font, u"\U0001D400\t");
    ASSERT_EQ(special.size(), 3u);
    EXPECT_EQ(special[1], 0);
    EXPECT_EQ(special[2], 0);
}

TEST(FontService, MissingCharactersComeFromTheFallbackFace) {
    // Liberation Sans has no check mark; DejaVu Sans draws it.
    const auto face = Fonts().Face("Arial", false, false);
    // Glyph index 0 means the face has no glyph for the character.
    ASSERT_EQ(face->GlyphOf(U'\u2713'), 0u);
    // Layout splits the text into runs by the face that draws each part; the second run covers
    // only unit 1 and takes its advance from DejaVu Sans.
    const TzpGlyphLayout layout = LayoutGlyphs(face, u"A\u2713");
    ASSERT_EQ(layout.Runs.size(), 2u);
    EXPECT_EQ(layout.Runs[0].Face->ProgramFamily(), "Liberation Sans");
    EXPECT_EQ(layout.Runs[1].Face->ProgramFamily(), "DejaVu Sans");
    EXPECT_EQ(layout.Runs[1].Units, std::vector<std::size_t>{1});
    EXPECT_GT(layout.Advances[1], 0);
}

TEST(FontService, QtFontsCarryTheLogicalFont) {
    TzpLogFont font;
    font.FaceName = u"Times New Roman";
    font.Height = -20;
    font.Weight = 700;
    font.Italic = 1;
    font.Underline = 1;
    const QFont q = Fonts().ToQFont(font);
    EXPECT_EQ(q.family(), "Liberation Serif");
    // A 20-pixel em becomes 15 points, which is 20 × 72 / 96; QFontInfo then confirms that Qt
    // actually matched Liberation Serif.
    EXPECT_DOUBLE_EQ(q.pointSizeF(), 15.0);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_EQ(QFontInfo(q).family(), "Liberation Serif");

    const QRawFont raw = Fonts().ToRawFont(font);
    // The raw font keeps the size in pixels, 20, and carries the italic style.
    EXPECT_DOUBLE_EQ(raw.pixelSize(), 20.0);
    EXPECT_EQ(raw.familyName(), "Liberation Serif");
    EXPECT_EQ(raw.style(), QFont::StyleItalic);
}

// Codes are accepted both as plain bytes and shifted into the 0xF000 range; unmapped codes give 0,
// the Symbol set passes digits and characters above the byte range through, and None returns any
// code unchanged.
TEST(SymbolFonts, MapCodesToUnicodeShapes) {
    struct Case {
        TzpSymbolSet Set;
        char32_t Code;
        char32_t Expected;
    };
    const Case cases[] = {
        {TzpSymbolSet::Wingdings2, 0x50, U'\u2713'},    // check mark
        {TzpSymbolSet::Wingdings2, 0xF050, U'\u2713'},  // the same code in the symbol range
        {TzpSymbolSet::Wingdings2, 0x4F, U'\u2717'},    // ballot X
        {TzpSymbolSet::Wingdings2, 0x52, U'\u2611'},    // ballot box with check
        {TzpSymbolSet::Wingdings2, 0x54, U'\u2612'},    // ballot box with X
        {TzpSymbolSet::Wingdings2, 0x98, U'\u25CF'},    // black circle
        {TzpSymbolSet::Wingdings2, 0x99, U'\u25CB'},    // white circle
        {TzpSymbolSet::Wingdings2, 0xA2, U'\u25A0'},    // black square
        {TzpSymbolSet::Wingdings2, 0xA3, U'\u25A1'},    // white square
        {TzpSymbolSet::Wingdings2, 0xAE, U'\u25C6'},    // black diamond
        {TzpSymbolSet::Wingdings2, 0xD3, U'\u2716'},    // heavy saltire
        {TzpSymbolSet::Wingdings2, 0xEA, U'\u2605'},    // five-pointed star
        {TzpSymbolSet::Wingdings2, 0xF3, U'\u272F'},    // pinwheel star
        {TzpSymbolSet::Wingdings2, 0x95, U'\u22C5'},    // dot
        {TzpSymbolSet::Wingdings2, 0x1F, 0},            // control code
        {TzpSymbolSet::Wingdings2, 0xFA, 0},            // undefined
        {TzpSymbolSet::Symbol, 'a', U'\u03B1'},
        {TzpSymbolSet::Symbol, 'W', U'\u03A9'},
        {TzpSymbolSet::Symbol, 0xF070, U'\u03C0'},
        {TzpSymbolSet::Symbol, 0xB7, U'\u2022'},
        {TzpSymbolSet::Symbol, 0xD6, U'\u221A'},
        {TzpSymbolSet::Symbol, 0xE5, U'\u2211'},
        {TzpSymbolSet::Symbol, '1', U'1'},
        {TzpSymbolSet::Symbol, 0x80, 0},
        {TzpSymbolSet::Symbol, U'\u0416', U'\u0416'},  // already Unicode
        {TzpSymbolSet::None, 0x50, 0x50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapSymbolCode(c.Set, c.Code), c.Expected) << std::hex << static_cast<std::uint32_t>(c.Code);
    }
    // Family matching ignores case, and plain Wingdings is not one of the mapped sets.
    EXPECT_EQ(SymbolSetOfFamily("wingdings 2"), TzpSymbolSet::Wingdings2);
    EXPECT_EQ(SymbolSetOfFamily("Symbol"), TzpSymbolSet::Symbol);
    EXPECT_EQ(SymbolSetOfFamily("Wingdings"), TzpSymbolSet::None);
    // Codes that map to 0, here 0x01, are dropped from the text, so three input units give two
    // characters.
    EXPECT_EQ(MapSymbolText(TzpSymbolSet::Wingdings2, u"P\x01O"), u"\u2713\u2717");
}

TEST(SymbolFonts, EveryMappedCodeHasAGlyphInTheStandIn) {
    for (const char* family : {"Wingdings 2", "Symbol"}) {
        const auto face = Fonts().Face(family, false, false);
        ASSERT_NE(face->Symbols(), TzpSymbolSet::None) << family;
        for (char32_t code = 0x20; code <= 0xFF; ++code) {
            const char32_t mapped = MapSymbolCode(face->Symbols(), code);
            // Unmapped codes are skipped, and so is a space, which has a glyph but no outline, so
            // its path would be empty.
            if (mapped == 0 || mapped == U' ') continue;
            const quint32 glyph = face->GlyphOf(mapped);
            EXPECT_NE(glyph, 0u) << family << " code " << std::hex << static_cast<std::uint32_t>(code);
            EXPECT_FALSE(face->Reference().pathForGlyph(glyph).isEmpty())
                << family << " code " << std::hex << static_cast<std::uint32_t>(code);
        }
    }
}

TEST(FontRegistration, RegisteredProgramIsFoundByOurNameAndGoneAfterwards) {
    const std::vector<std::uint8_t> program = ReadFontFile("LiberationMono-Regular.ttf");
    ASSERT_FALSE(program.empty());
    // The name must be unknown before registering, or the before-and-after checks would prove
    // nothing.
    ASSERT_FALSE(Fonts().HasFamily("TolvaneTestMono"));
    // Unknown before: the default, proportional face.
    EXPECT_NE(Fonts().Face("TolvaneTestMono", false, false)->ProgramFamily(), "Liberation Mono");
    {
        // The registration lasts only while the returned handle lives; this block's end is what
        // removes it.
        const auto registration = Fonts().Register(program, "TolvaneTestMono");
        ASSERT_NE(registration, nullptr);
        EXPECT_EQ(registration->Name(), "TolvaneTestMono");
        EXPECT_EQ(registration->ProgramFamily(), "Liberation Mono");
        // The registered name is found regardless of case and resolves to itself rather than to a
        // twin.
        EXPECT_TRUE(Fonts().HasFamily("tolvanetestmono"));
        EXPECT_EQ(Fonts().ResolveFamily("TolvaneTestMono"), "TolvaneTestMono");
        const auto families = Fonts().InstalledFamilies();
        EXPECT_NE(std::find(families.begin(), families.end(), "TolvaneTestMono"), families.end());

        TzpLogFont font;
        font.FaceName = u"TolvaneTestMono";
        font.Height = -100;
        const std::vector<double> advances = Fonts().Advances(font, u"iW");
        EXPECT_NEAR(advances[0], advances[1], 1e-9);  // monospaced: the registered program measures
        // Liberation Mono's advance is 1229 of 2048 units, so at an em of 100 both i and W measure
        // 1229 / 2048 × 100.
        EXPECT_NEAR(advances[0], 1229.0 / 2048 * 100, 1e-6);
        // Qt's database does not know the program: its QFont is the face the name stands for.
        EXPECT_EQ(Fonts().ToQFont(font).family(), "DejaVu Sans");
    }
    // With the handle gone the name falls back to the default proportional face, where i is
    // narrower than W.
    EXPECT_FALSE(Fonts().HasFamily("TolvaneTestMono"));
    TzpLogFont font;
    font.FaceName = u"TolvaneTestMono";
    const std::vector<double> advances = Fonts().Advances(font, u"iW");
    EXPECT_LT(advances[0], advances[1]);
}

TEST(FontRegistration, SubsetWithoutNameTableIsUsableByOurName) {
    const std::vector<std::uint8_t> program = WithoutNameTable(ReadFontFile("LiberationMono-Regular.ttf"));
    // With no name table the program reports an empty family, yet lookup by the registered name
    // still finds the face, maps glyphs, draws outlines and reads the OS/2 ascent of 1705.
    const auto registration = Fonts().Register(program, "ABCDEF+Subset");
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->ProgramFamily(), "");
    const auto face = Fonts().Face("ABCDEF+Subset", false, false);
    EXPECT_EQ(face->Family(), "ABCDEF+Subset");
    const quint32 glyph = face->GlyphOf(U'W');
    ASSERT_NE(glyph, 0u);
    EXPECT_FALSE(face->AtPixelSize(40).pathForGlyph(glyph).isEmpty());
    EXPECT_EQ(face->Metrics().CellAscent, 1705);
}

TEST(FontRegistration, OneProgramUnderSeveralNames) {
    // A subset is known by its /BaseFont family and by the stem the loader forms.
    const auto registration =
        Fonts().RegisterNames(ReadFontFile("LiberationMono-Regular.ttf"), {"ABCDEF+MonoFace", "ABCDEFMonoFace"});
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->Name(), "ABCDEF+MonoFace");
    const auto families = Fonts().InstalledFamilies();
    for (const char* name : {"ABCDEF+MonoFace", "ABCDEFMonoFace"}) {
        EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;
        EXPECT_EQ(Fonts().Face(name, false, false)->Metrics().CellAscent, 1705) << name;
    }
}

// Registering a name a second time shadows the first until the later handle ends: 1825 is the
// serif ascent and 1705 the mono one.
TEST(FontRegistration, LaterRegistrationOfANameWinsUntilItEnds) {
    const auto mono = Fonts().Register(ReadFontFile("LiberationMono-Regular.ttf"), "TolvaneShared");
    ASSERT_NE(mono, nullptr);
    {
        const auto serif = Fonts().Register(ReadFontFile("LiberationSerif-Regular.ttf"), "TolvaneShared");
        ASSERT_NE(serif, nullptr);
        EXPECT_EQ(Fonts().Face("TolvaneShared", false, false)->Metrics().CellAscent, 1825);
    }
    EXPECT_EQ(Fonts().Face("TolvaneShared", false, false)->Metrics().CellAscent, 1705);
}

TEST(FontRegistration, StyleChoosesAmongRegistrationsOfOneName) {
    const auto regular = Fonts().Register(ReadFontFile("LiberationSans-Regular.ttf"), "TolvaneStyled");
    const auto bold = Fonts().Register(ReadFontFile("LiberationSans-Bold.ttf"), "TolvaneStyled");
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // The bold request chooses the weight-700 registration and the regular request the weight-400
    // one.
    EXPECT_EQ(Fonts().Face("TolvaneStyled", true, false)->Metrics().Weight, 700);
    EXPECT_EQ(Fonts().Face("TolvaneStyled", false, false)->Metrics().Weight, 400);
    // A style no registration has is synthesised from the nearest one.
    EXPECT_TRUE(Fonts().Face("TolvaneStyled", false, true)->SyntheticItalic());
}

// An empty buffer, repeated filler bytes, a program cut to 200 bytes and a blank name all give
// nullptr, and none of them leaves X registered.
TEST(FontRegistration, RejectsWhatIsNotAFontProgram) {
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(Fonts().Register(empty, "X"), nullptr);
    const std::vector<std::uint8_t> junk(4096, 0x5A);
    EXPECT_EQ(Fonts().Register(junk, "X"), nullptr);
    std::vector<std::uint8_t> truncated = ReadFontFile("LiberationMono-Regular.ttf");
    truncated.resize(200);
    EXPECT_EQ(Fonts().Register(truncated, "X"), nullptr);
    EXPECT_EQ(Fonts().Register(ReadFontFile("LiberationMono-Regular.ttf"), "   "), nullptr);  // no name
    EXPECT_FALSE(Fonts().HasFamily("X"));
}

TEST(FontTables, ShortTablesLeaveTheirFieldsUnset) {
    // Twenty bytes are too short for any of the four tables, so every presence flag stays false.
    const std::vector<std::uint8_t> shortTable(20, 0xFF);
    const TzpSfntMetrics m = ReadSfntMetrics(shortTable, shortTable, shortTable, shortTable);
    EXPECT_FALSE(m.HasHead);
    EXPECT_FALSE(m.HasHhea);
    EXPECT_FALSE(m.HasOS2);
    EXPECT_FALSE(m.HasPost);

    std::vector<std::uint8_t> head(54, 0);
    head[18] = 0x00;
    // 5 units per em is rejected, while 0x0800, that is 2048, is accepted.
    head[19] = 0x05;  // 5 units per em is outside what the format allows
    EXPECT_FALSE(ReadSfntMetrics(head, {}, {}, {}).HasHead);
    head[18] = 0x08;
    head[19] = 0x00;
    EXPECT_EQ(ReadSfntMetrics(head, {}, {}, {}).UnitsPerEm, 2048);

    // maxp holds the glyph count big-endian at offset 4, so 0x01 0x02 gives 258; cut to five
    // bytes, the table is treated as absent.
    const std::vector<std::uint8_t> maxp = {0x00, 0x00, 0x50, 0x00, 0x01, 0x02};
    EXPECT_EQ(ReadSfntMetrics({}, {}, {}, {}, maxp).GlyphCount, 258);
    EXPECT_FALSE(ReadSfntMetrics({}, {}, {}, {}, std::span(maxp).first(5)).HasMaxp);

    // A 78-byte version-0 OS/2 table still yields usWinAscent 0x073E, that is 1854, but has no
    // x-height field, so the x-height reads 0.
    std::vector<std::uint8_t> os2(78, 0);  // version 0: no x-height
    os2[74] = 0x07;
    os2[75] = 0x3E;
    const TzpSfntMetrics v0 = ReadSfntMetrics({}, {}, os2, {});
    EXPECT_TRUE(v0.HasOS2);
    EXPECT_EQ(v0.WinAscent, 1854);
    EXPECT_EQ(v0.XHeight, 0);
}

}  // namespace
}  // namespace tolvane
