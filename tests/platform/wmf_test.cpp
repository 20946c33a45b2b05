// The Windows-metafile converter: the placeable header, the metafile header
// and record chain, the object table as a reader rebuilds it, mapped
// coordinates, and a peer reader (wmf2svg from libwmf) on our output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpWmfWriter.h"
#include "tests/platform/metafile_samples.h"

namespace tolvane {
namespace {

struct TzpWmfRecord {
    std::uint16_t Function = 0;
    std::vector<std::uint8_t> Params;
    std::int16_t I16(std::size_t i) const { return static_cast<std::int16_t>(Params[2 * i] | (Params[2 * i + 1] << 8)); }
};

struct TzpWmfFile {
    std::vector<std::uint8_t> Placeable;
    std::vector<std::uint16_t> Header;  // the nine words
    std::vector<TzpWmfRecord> Records;
};

// Splits a placeable metafile into header and records, checking the chain.
TzpWmfFile Parse(const std::vector<std::uint8_t>& bytes) {
    TzpWmfFile f;
    EXPECT_GE(bytes.size(), kPlaceableHeaderSize + kWmfHeaderSize);
    f.Placeable.assign(bytes.begin(), bytes.begin() + kPlaceableHeaderSize);
    TzpLEReader r(bytes, kPlaceableHeaderSize);
    for (int i = 0; i < 9; ++i) f.Header.push_back(r.U16());
    while (r.Remaining() > 0) {
        const std::uint32_t words = r.U32();
        const std::uint16_t function = r.U16();
        EXPECT_GE(words, 3u);
        EXPECT_LE(std::size_t{words} * 2 - 6, r.Remaining());
        if (words < 3 || std::size_t{words} * 2 - 6 > r.Remaining()) break;
        TzpWmfRecord record{function, {}};
        for (std::size_t i = 0; i < std::size_t{words} * 2 - 6; ++i) record.Params.push_back(r.U8());
        f.Records.push_back(std::move(record));
        if (function == META_EOF) break;
    }
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    return f;
}

TEST(WmfWriter, PlaceableHeaderBytes) {
    // Letter at 96 dpi: 21590 × 27940 hundredths of a millimetre.
    const std::array<std::uint8_t, 22> letter = PlaceableHeader(21590, 27940, 96);
    const std::array<std::uint8_t, 22> expected = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x30, 0x03,
                                                   0x20, 0x04, 0x60, 0, 0, 0, 0, 0, 0x61, 0x50};
    EXPECT_EQ(letter, expected);
    struct TzpCase {
        std::int32_t width, height;
        int dpi;
        std::int16_t right, bottom;
    };
    for (const TzpCase& c : {TzpCase{12700, 9525, 96, 480, 360}, TzpCase{21590, 27940, 300, 2550, 3300},
                             TzpCase{2646, 2646, 96, 100, 100}}) {
        const std::array<std::uint8_t, 22> h = PlaceableHeader(c.width, c.height, c.dpi);
        TzpLEReader r(h);
        EXPECT_EQ(r.U32(), kPlaceableKey);
        EXPECT_EQ(r.U16(), 0);
        EXPECT_EQ(r.I16(), 0);
        EXPECT_EQ(r.I16(), 0);
        EXPECT_EQ(r.I16(), c.right);
        EXPECT_EQ(r.I16(), c.bottom);
        EXPECT_EQ(r.U16(), c.dpi);
        EXPECT_EQ(r.U32(), 0u);
        std::uint16_t x = 0;
        for (std::size_t i = 0; i < 20; i += 2) x ^= static_cast<std::uint16_t>(h[i] | (h[i + 1] << 8));
        EXPECT_EQ(r.U16(), x);
    }
}

TEST(WmfWriter, SampleConvertsToAWellFormedMetafile) {
    const std::vector<std::uint8_t> bytes = ConvertToPlaceableWmf(test::RecordSamplePage());
    const TzpWmfFile f = Parse(bytes);
    const std::array<std::uint8_t, 22> placeable = PlaceableHeader(12700, 9525, 96);
    EXPECT_TRUE(std::equal(placeable.begin(), placeable.end(), bytes.begin()));
    ASSERT_EQ(f.Header.size(), 9u);
    EXPECT_EQ(f.Header[0], 1);       // in memory
    EXPECT_EQ(f.Header[1], 9);       // header words
    EXPECT_EQ(f.Header[2], 0x0300);  // version
    EXPECT_EQ(f.Header[3] | (f.Header[4] << 16), (bytes.size() - 22) / 2);
    std::uint32_t largest = 0;
    for (const TzpWmfRecord& r : f.Records) largest = std::max<std::uint32_t>(largest, static_cast<std::uint32_t>(3 + r.Params.size() / 2));
    EXPECT_EQ(static_cast<std::uint32_t>(f.Header[6] | (f.Header[7] << 16)), largest);
    ASSERT_GE(f.Records.size(), 4u);
    EXPECT_EQ(f.Records.back().Function, META_EOF);
    // The anisotropic mapping with a window of the picture in pixels.
    EXPECT_EQ(f.Records[0].Function, META_SETMAPMODE);
    EXPECT_EQ(f.Records[0].I16(0), MM_ANISOTROPIC);
    EXPECT_EQ(f.Records[1].Function, META_SETWINDOWORG);
    EXPECT_EQ(f.Records[2].Function, META_SETWINDOWEXT);
    EXPECT_EQ(f.Records[2].I16(0), 360);
    EXPECT_EQ(f.Records[2].I16(1), 480);

    // A reader's object table: creations take the lowest free slot; every
    // selection and deletion names a live object; the header's count is the
    // table size needed.
    std::vector<char> table;  // kind per slot, 0 when free
    std::size_t used = 0;
    std::map<std::uint16_t, int> seen;
    for (const TzpWmfRecord& r : f.Records) {
        ++seen[r.Function];
        char kind = 0;
        if (r.Function == META_CREATEPENINDIRECT) kind = 'p';
        if (r.Function == META_CREATEBRUSHINDIRECT) kind = 'b';
        if (r.Function == META_CREATEFONTINDIRECT) kind = 'f';
        if (kind != 0) {
            std::size_t slot = 0;
            while (slot < table.size() && table[slot] != 0) ++slot;
            if (slot == table.size()) table.push_back(0);
            table[slot] = kind;
            used = std::max(used, slot + 1);
        }
        if (r.Function == META_SELECTOBJECT || r.Function == META_DELETEOBJECT) {
            const auto slot = static_cast<std::size_t>(r.I16(0));
            ASSERT_LT(slot, table.size());
            EXPECT_NE(table[slot], 0) << "slot " << slot;
            if (r.Function == META_DELETEOBJECT) table[slot] = 0;
        }
    }
    EXPECT_EQ(f.Header[5], used);
    // Every kind of drawing came through.
    for (const std::uint16_t function : {META_RECTANGLE, META_ELLIPSE, META_ROUNDRECT, META_ARC, META_CHORD, META_PIE,
                                         META_POLYLINE, META_POLYGON, META_POLYPOLYGON, META_EXTTEXTOUT, META_STRETCHDIB,
                                         META_SAVEDC, META_RESTOREDC, META_INTERSECTCLIPRECT, META_SETTEXTCOLOR,
                                         META_SETBKMODE, META_SETTEXTALIGN, META_SETPOLYFILLMODE, META_CREATEFONTINDIRECT}) {
        EXPECT_GT(seen[function], 0) << std::hex << function;
    }

    // The triangle, the text and its font, in pixels.
    for (const TzpWmfRecord& r : f.Records) {
        if (r.Function == META_POLYGON && r.I16(0) == 3) {
            EXPECT_EQ((std::vector<int>{r.I16(1), r.I16(2), r.I16(3), r.I16(4), r.I16(5), r.I16(6)}),
                      (std::vector<int>{150, 100, 190, 170, 110, 170}));
        }
        if (r.Function == META_CREATEFONTINDIRECT) {
            EXPECT_EQ(r.I16(0), -30);  // -24 under the world transform's 1.25
            EXPECT_EQ(r.I16(2), 300);  // escapement
            EXPECT_EQ(r.I16(4), 700);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Params.data()) + 18), "Liberation Sans");
        }
        if (r.Function == META_EXTTEXTOUT) {
            EXPECT_EQ(r.I16(0), 200);  // y, then x: (10, 0) under scale 1.25 and offset (60, 200)
            EXPECT_EQ(r.I16(1), 73);
            ASSERT_EQ(r.I16(2), 5);
            EXPECT_EQ(std::string(r.Params.begin() + 8, r.Params.begin() + 13), "Hello");
            // The advances × 1.25, rounded so that their sums stay on the true positions.
            EXPECT_EQ((std::vector<int>{r.I16(7), r.I16(8), r.I16(9), r.I16(10), r.I16(11)}),
                      (std::vector<int>{15, 14, 6, 6, 15}));
        }
    }
}

TEST(WmfWriter, RotationsBecomePolygonsAndFontEscapement) {
    TzpWmfDC dc({200, 200});
    dc.SetWorldTransform({0, 1, -1, 0, 150, 20});  // a quarter turn: x goes down, y goes left
    dc.Rectangle({10, 10, 60, 40});
    dc.Ellipse({10, 10, 60, 40});
    dc.PolyBezier(std::vector<TzpPoint>{{0, 0}, {10, 20}, {30, 20}, {40, 0}});
    TzpLogFont font;
    font.Height = -20;
    dc.SetFont(font);
    dc.ExtTextOut({0, 0}, 0, nullptr, u"A\u20AC\u4E2D", std::vector<std::int32_t>{10, 10, 10});
    TzpLEWriter out;
    out.Append(PlaceableHeader(5292, 5292, 96));
    out.Append(dc.Finish());
    const TzpWmfFile f = Parse(out.Bytes());
    std::vector<std::uint16_t> drawing;
    for (const TzpWmfRecord& r : f.Records) {
        if (r.Function == META_POLYGON || r.Function == META_POLYLINE || r.Function == META_RECTANGLE ||
            r.Function == META_ELLIPSE || r.Function == META_EXTTEXTOUT) {
            drawing.push_back(r.Function);
        }
        if (r.Function == META_POLYGON && r.I16(0) == 4) {
            // (10, 10) → (140, 30), (60, 10) → (140, 80), (60, 40) → (110, 80), (10, 40) → (110, 30)
            EXPECT_EQ((std::vector<int>{r.I16(1), r.I16(2), r.I16(3), r.I16(4), r.I16(5), r.I16(6), r.I16(7), r.I16(8)}),
                      (std::vector<int>{140, 30, 140, 80, 110, 80, 110, 30}));
        }
        if (r.Function == META_CREATEFONTINDIRECT) {
            EXPECT_EQ(r.I16(0), -20);
            EXPECT_EQ(r.I16(2), 2700);  // turned a quarter clockwise
        }
        if (r.Function == META_EXTTEXTOUT) {
            // The code page has the euro sign, not the CJK character.
            EXPECT_EQ(std::string(r.Params.begin() + 8, r.Params.begin() + 11), "A\x80?");
        }
    }
    EXPECT_EQ(drawing, (std::vector<std::uint16_t>{META_POLYGON, META_POLYGON, META_POLYLINE, META_EXTTEXTOUT}));
}

// A clip that changes is undone by restoring the state saved before it; the
// objects selected then come back, so the writer must not delete them early.
TEST(WmfWriter, ClipChangesRestoreTheSavedState) {
    TzpWmfDC dc({100, 100});
    dc.SetPen({PS_SOLID, 1, RGBColor(255, 0, 0), {}});
    dc.Rectangle({0, 0, 10, 10});
    const TzpRegion a{{0, 0, 50, 50}}, b{{20, 20, 80, 80}, {30, 90, 40, 95}};
    dc.SelectClipRegion(&a);
    dc.SetPen({PS_SOLID, 1, RGBColor(0, 255, 0), {}});
    dc.Rectangle({0, 0, 10, 10});
    dc.SelectClipRegion(&b);
    dc.Rectangle({0, 0, 10, 10});  // the green pen again, now after the restore
    dc.SelectClipRegion(nullptr);
    dc.Rectangle({0, 0, 10, 10});
    TzpLEWriter out;
    out.Append(PlaceableHeader(2646, 2646, 96));
    out.Append(dc.Finish());
    const TzpWmfFile f = Parse(out.Bytes());
    std::string trace;
    for (const TzpWmfRecord& r : f.Records) {
        switch (r.Function) {
            case META_CREATEPENINDIRECT: trace += "pen" + std::to_string(r.Params[6]) + " "; break;
            case META_SELECTOBJECT: trace += "sel" + std::to_string(r.I16(0)) + " "; break;
            case META_DELETEOBJECT: trace += "del" + std::to_string(r.I16(0)) + " "; break;
            case META_SAVEDC: trace += "save "; break;
            case META_RESTOREDC: trace += "restore" + std::to_string(r.I16(0)) + " "; break;
            case META_INTERSECTCLIPRECT:
                trace += "clip" + std::to_string(r.I16(3)) + "," + std::to_string(r.I16(1)) + " ";
                break;
            case META_RECTANGLE: trace += "draw "; break;
            default: break;
        }
    }
    // The red pen (255 in the colour's first byte); the clip saves the state
    // with it selected; green replaces it. The next clip restores (red is
    // back, green goes), clips to the region's bounding box, and makes green
    // again. Without a clip, the last restore leaves red selected and no
    // saved state refers to it: it goes once green replaces it.
    EXPECT_EQ(trace,
              "pen255 sel0 draw save clip0,50 pen0 sel1 draw restore-1 del1 save clip20,80 pen0 sel1 draw restore-1 "
              "del1 pen0 sel1 del0 draw ");
}

// ---- libwmf's reader ----

std::filesystem::path TempDir() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tolvane_wmf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The points of every <polygon> of an SVG, as numbers.
std::vector<std::vector<double>> SvgPolygons(const std::string& svg) {
    std::vector<std::vector<double>> out;
    const std::regex polygon(R"re(<polygon points="([^"]*)")re");
    const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon); it != std::sregex_iterator(); ++it) {
        const std::string points = (*it)[1];
        std::vector<double> values;
        for (auto n = std::sregex_iterator(points.begin(), points.end(), number); n != std::sregex_iterator(); ++n) {
            values.push_back(std::stod(n->str()));
        }
        out.push_back(values);
    }
    return out;
}

TEST(WmfPeer, LibwmfReadsOurMetafile) {
    if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    // A page as the engines draw it: the background first, then the shapes.
    TzpMetafileDC page({480, 360});
    page.FillRect({0, 0, 480, 360}, {BS_SOLID, RGBColor(255, 255, 255), 0});
    page.SetBrush({BS_SOLID, RGBColor(0, 0, 255), 0});
    page.Polygon(test::SampleTriangle());
    page.SetPen({PS_SOLID, 3, RGBColor(255, 0, 0), {}});
    page.Ellipse({300, 200, 400, 300});
    page.StretchDIBits({320, 100, 400, 160}, {0, 0, 4, 3}, test::SampleDib(), SRCCOPY);
    TzpLogFont font;
    font.Height = -20;
    font.FaceName = u"Liberation Sans";
    page.SetFont(font);
    page.ExtTextOut({20, 300}, 0, nullptr, u"Tolvane", {});
    const std::vector<std::uint8_t> wmf = ConvertToPlaceableWmf(page.Finish());

    const std::filesystem::path dir = TempDir();
    const std::filesystem::path in = dir / "page.wmf", out = dir / "page.svg";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wmf.data()), static_cast<std::streamsize>(wmf.size()));
    const std::string command = "wmf2svg -o '" + out.string() + "' '" + in.string() + "' 2> '" + (dir / "err").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir / "err");
    const std::string svg = ReadText(out);
    std::filesystem::remove_all(dir);

    EXPECT_NE(svg.find("width=\"480\" height=\"360\""), std::string::npos) << svg.substr(0, 400);
    // The triangle where it was drawn: the background fill spans the page, so
    // the reader's picture box is the page and its units are our pixels.
    bool found = false;
    for (const std::vector<double>& p : SvgPolygons(svg)) {
        if (p.size() != 6) continue;
        const double expected[] = {150, 100, 190, 170, 110, 170};
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && std::fabs(p[static_cast<std::size_t>(i)] - expected[i]) < 0.6;
        found = found || same;
    }
    EXPECT_TRUE(found) << svg;
    std::smatch ellipse;
    ASSERT_TRUE(std::regex_search(svg, ellipse, std::regex(R"re(<ellipse cx="([0-9.]+)" cy="([0-9.]+)" rx="([0-9.]+)")re")));
    EXPECT_NEAR(std::stod(ellipse[1]), 350, 0.6);
    EXPECT_NEAR(std::stod(ellipse[2]), 250, 0.6);
    EXPECT_NEAR(std::stod(ellipse[3]), 50, 0.6);
    EXPECT_NE(svg.find("stroke:red"), std::string::npos);
    EXPECT_NE(svg.find("fill:blue"), std::string::npos);
    // The text comes out a character at a time, placed by our advances.
    std::string text;
    const std::regex glyph(R"(>(.)</text>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), glyph); it != std::sregex_iterator(); ++it) text += (*it)[1];
    EXPECT_EQ(text, "Tolvane");
    std::smatch image;
    ASSERT_TRUE(std::regex_search(svg, image, std::regex(R"re(<image x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)")re")));
    EXPECT_NEAR(std::stod(image[1]), 320, 0.6);
    EXPECT_NEAR(std::stod(image[3]), 80, 0.6);
}

// ---- Damage ----

TEST(WmfWriter, DamagedEnhancedMetafilesConvertSafely) {
    const std::vector<std::uint8_t> good = test::RecordSamplePage().Bytes();
    std::mt19937 random(5);
    int converted = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[108 + random() % (bad.size() - 108)] = static_cast<std::uint8_t>(random());
        try {
            const TzpEnhMetafile emf = TzpEnhMetafile::FromBytes(bad);
            const TzpWmfFile f = Parse(ConvertToPlaceableWmf(emf));
            ASSERT_FALSE(f.Records.empty());
            EXPECT_EQ(f.Records.back().Function, META_EOF);
            ++converted;
        } catch (const EzpMetafileError&) {
        }
    }
    EXPECT_GT(converted, 50);
}

}  // namespace
}  // namespace tolvane
