// Glyph advances of a face against the program's own horizontal metrics
// ('hmtx'), read here independently of the face: every glyph, asked for in
// one order and again in another, so that advances kept between queries
// stay those of their own glyph.
#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/fonts/zpFontService.h"

namespace tolvane {
namespace {

int U16(const QByteArray& t, qsizetype at) { return (std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]); }

// Design advance of every glyph from 'hhea' and 'hmtx': glyphs past the
// last long metric take its advance.
std::vector<int> DesignAdvances(const TzpFontFace& face) {
    const QByteArray hhea = face.Reference().fontTable("hhea");
    const QByteArray hmtx = face.Reference().fontTable("hmtx");
    if (hhea.size() < 36) return {};
    const int longMetrics = U16(hhea, 34);
    if (longMetrics < 1 || hmtx.size() < 4 * qsizetype{longMetrics}) return {};
    std::vector<int> advances;
    for (int g = 0; g < face.Metrics().GlyphCount; ++g)
        advances.push_back(U16(hmtx, 4 * qsizetype{std::min(g, longMetrics - 1)}));
    return advances;
}

TEST(GlyphAdvances, EveryGlyphHasItsOwnDesignAdvanceOnEveryQuery) {
    for (const char* family : {"Liberation Sans", "Liberation Mono", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        const auto face = TzpFontService::Default().Face(family, false, false);
        ASSERT_NE(face, nullptr);
        const std::vector<int> expected = DesignAdvances(*face);
        ASSERT_GT(expected.size(), 100u);
        const double unitsPerEm = face->Metrics().UnitsPerEm;
        const auto check = [&](quint32 g) {
            ASSERT_NEAR(face->AdvanceOf(g), expected[g] / unitsPerEm, 1e-9) << "glyph " << g;
        };
        // Odd glyphs first, then every glyph from the last down, then again upwards.
        for (quint32 g = 1; g < expected.size(); g += 2) check(g);
        for (quint32 g = static_cast<quint32>(expected.size()); g-- > 0;) check(g);
        for (quint32 g = 0; g < expected.size(); ++g) check(g);
        // Past the program's glyphs: nothing.
        EXPECT_EQ(face->AdvanceOf(static_cast<quint32>(expected.size())), 0);
        EXPECT_EQ(face->AdvanceOf(0xFFFFFFFFu), 0);
    }
}

}  // namespace
}  // namespace tolvane
