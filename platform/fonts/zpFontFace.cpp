/*
 * Builds a realised face from a Qt raw font. Design metrics come from the sfnt tables where they
 * are present, otherwise from Qt's pixel metrics scaled to design units, and otherwise from
 * defaults that are fractions of the em. The constructor computes the metrics once, then pins its
 * reference copy at one pixel per design unit, so glyph advances need only a division by the em.
 * Advances are cached per glyph behind a mutex because the face is shared and its query methods
 * are const.
 */
#include "platform/fonts/zpFontFace.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/fonts/zpFontTables.h"

namespace tolvane {

namespace {

// Views the array's bytes without copying. The view stays valid only while the array lives, and
// the table arrays outlive the ReadSfntMetrics call.
std::span<const std::uint8_t> Bytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

// Case-insensitive substring test, so "Bold Italic" matches "Bold". It is used only when the OS/2
// or head table gives no answer.
bool StyleNameSays(const QString& style, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (style.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    }
    return false;
}

TzpFaceMetrics ComputeMetrics(const QRawFont& raw) {
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray post = raw.fontTable("post");
    const QByteArray maxp = raw.fontTable("maxp");
    const TzpSfntMetrics t = ReadSfntMetrics(Bytes(head), Bytes(hhea), Bytes(os2), Bytes(post), Bytes(maxp));

    TzpFaceMetrics m;
    // A raw font that reports no em size counts as 1000 units.
    const double rawUpm = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000.0;
    m.UnitsPerEm = t.HasHead ? t.UnitsPerEm : static_cast<int>(std::lround(rawUpm));
    // Converts a length of the raw font at its current pixel size to design units.
    const double toUnits = raw.pixelSize() > 0 ? m.UnitsPerEm / raw.pixelSize() : 1.0;

    // The Windows ascent and descent come first because the cell metrics are defined by them; the
    // hhea values follow, and Qt's own metrics come last.
    if (t.HasOS2 && t.WinAscent + t.WinDescent > 0) {
        m.CellAscent = t.WinAscent;
        m.CellDescent = t.WinDescent;
    } else if (t.HasHhea && t.HheaAscender - t.HheaDescender > 0) {
        m.CellAscent = t.HheaAscender;
        // hhea stores the descender as a negative offset, so it is negated to give a positive cell
        // descent.
        m.CellDescent = -t.HheaDescender;
    } else {
        // Qt's ascent and descent are positive pixel lengths at the raw font's size. For example,
        // with 2048 units at 64 pixels toUnits is 32, so an ascent of 59.4 px becomes 1901 units.
        m.CellAscent = static_cast<int>(std::lround(raw.ascent() * toUnits));
        m.CellDescent = static_cast<int>(std::lround(raw.descent() * toUnits));
    }
    // A degenerate cell is split 9:1 over the em: 2048 units gives 1843 above the baseline and 205
    // below.
    if (m.CellAscent + m.CellDescent <= 0) {
        m.CellAscent = m.UnitsPerEm * 9 / 10;
        m.CellDescent = m.UnitsPerEm - m.CellAscent;
    }
    if (t.HasHhea) {
        const int hheaHeight = t.HheaAscender - t.HheaDescender;
        // Leading is the hhea line gap less the amount by which the cell already exceeds the hhea
        // height, and it is never negative. With a cell of 2400, hhea 1854/-434 (height 2288) and
        // a gap of 67, the result is 67 - 112 < 0, so 0; with equal heights the full 67 stays.
        m.ExternalLeading = std::max(0, t.HheaLineGap - ((m.CellAscent + m.CellDescent) - hheaHeight));
    } else {
        m.ExternalLeading = std::max(0, static_cast<int>(std::lround(raw.leading() * toUnits)));
    }
    m.LineSpacing = m.CellAscent + m.CellDescent + m.ExternalLeading;

    // Each width and height falls back from the table to Qt's scaled value and then to a fraction
    // of the em, so none is left at zero or below.
    m.AvgCharWidth = t.HasOS2 && t.AvgCharWidth > 0 ? t.AvgCharWidth
                                                    : static_cast<int>(std::lround(raw.averageCharWidth() * toUnits));
    if (m.AvgCharWidth <= 0) m.AvgCharWidth = m.UnitsPerEm / 2;
    m.MaxCharWidth = t.HasHhea && t.AdvanceWidthMax > 0 ? t.AdvanceWidthMax
                                                        : static_cast<int>(std::lround(raw.maxCharWidth() * toUnits));
    if (m.MaxCharWidth <= 0) m.MaxCharWidth = m.UnitsPerEm;
    m.XHeight = t.XHeight > 0 ? t.XHeight : static_cast<int>(std::lround(raw.xHeight() * toUnits));
    if (m.XHeight <= 0) m.XHeight = m.UnitsPerEm / 2;

    if (t.HasPost && t.UnderlineThickness > 0) {
        m.UnderlinePosition = t.UnderlinePosition;
        m.UnderlineThickness = t.UnderlineThickness;
    } else {
        // Defaults without post data: a tenth of an em below the baseline and a twentieth thick
        // (at least 1), e.g. -204 and 102 for 2048 units.
        m.UnderlinePosition = -m.UnitsPerEm / 10;
        m.UnderlineThickness = std::max(1, m.UnitsPerEm / 20);
    }
    if (t.HasOS2 && t.StrikeoutSize > 0) {
        m.StrikeoutPosition = t.StrikeoutPosition;
        m.StrikeoutSize = t.StrikeoutSize;
    } else {
        // Without OS/2 strikeout data the line sits at half the x-height and takes the underline's
        // thickness.
        m.StrikeoutPosition = m.XHeight / 2;
        m.StrikeoutSize = m.UnderlineThickness;
    }

    const QString style = raw.styleName();
    // The OS/2 weight class is clamped to 1..1000; without it, the style name decides between 700
    // and 400.
    if (t.HasOS2 && t.WeightClass > 0) m.Weight = std::clamp(t.WeightClass, 1, 1000);
    else m.Weight = StyleNameSays(style, {"Bold", "Black", "Heavy", "Demi", "Semibold"}) ? 700 : 400;
    // Bit 0 of OS/2 fsSelection and bit 1 of head macStyle are the italic flags, and either one
    // marks the face italic.
    if (t.HasOS2) m.Italic = (t.FsSelection & 0x01) != 0 || (t.HasHead && (t.MacStyle & 0x02) != 0);
    else if (t.HasHead) m.Italic = (t.MacStyle & 0x02) != 0;
    else m.Italic = StyleNameSays(style, {"Italic", "Oblique"});
    m.FixedPitch = t.HasPost ? t.FixedPitch : false;
    m.GlyphCount = t.GlyphCount;
    return m;
}

}  // namespace

TzpFontFace::TzpFontFace(const QRawFont& raw, std::string family, bool wantBold, bool wantItalic,
                         TzpSymbolSet symbols, std::shared_ptr<const TzpFontFace> fallback, int glyphCount)
    : FReference(raw), FFamily(std::move(family)), FSymbols(symbols), FFallback(std::move(fallback)) {
    FMetrics = ComputeMetrics(raw);
    // The tables' count wins. The caller's count is used only when the tables give none, and a
    // negative argument becomes 0, leaving HasGlyph false for every index.
    if (FMetrics.GlyphCount <= 0) FMetrics.GlyphCount = std::max(0, glyphCount);
    // Pinning the reference at one pixel per design unit makes Qt's pixel results equal design
    // units. It needs UnitsPerEm, so it must follow ComputeMetrics.
    FReference.setPixelSize(FMetrics.UnitsPerEm);
    // Bold is synthesised only when it is asked for and the face's own weight is below 600, the
    // same bold threshold the font service uses.
    FSyntheticBold = wantBold && FMetrics.Weight < 600;
    FSyntheticItalic = wantItalic && !FMetrics.Italic;
}

std::string TzpFontFace::ProgramFamily() const { return FReference.familyName().toStdString(); }

QRawFont TzpFontFace::AtPixelSize(double pixels) const {
    QRawFont sized = FReference;
    sized.setPixelSize(pixels);
    return sized;
}

quint32 TzpFontFace::GlyphOf(char32_t c) const {
    // 0 and values beyond the last Unicode code point give glyph 0, the face-lacks-it answer.
    if (c == 0 || c > 0x10FFFF) return 0;
    QChar chars[2];
    int count = 1;
    // Characters above the BMP go to Qt as a UTF-16 surrogate pair. glyphCount is in-out (capacity
    // 2 in, count written out), and only the first glyph is returned.
    if (c >= 0x10000) {
        chars[0] = QChar(QChar::highSurrogate(c));
        chars[1] = QChar(QChar::lowSurrogate(c));
        count = 2;
    } else {
        chars[0] = QChar(static_cast<char16_t>(c));
    }
    quint32 glyphs[2] = {0, 0};
    int glyphCount = 2;
    if (!FReference.glyphIndexesForChars(chars, count, glyphs, &glyphCount) || glyphCount < 1) return 0;
    return glyphs[0];
}

double TzpFontFace::AdvanceOf(quint32 glyph) const {
    // An index past a known glyph count answers 0 without touching Qt or the cache, which also
    // keeps the cache index below in range.
    if (FMetrics.GlyphCount > 0 && glyph >= static_cast<quint32>(FMetrics.GlyphCount)) return 0;
    const auto measure = [this](quint32 g) {
        QPointF advance;
        if (!FReference.advancesForGlyphIndexes(&g, &advance, 1, QRawFont::UseDesignMetrics)) return 0.0;
        const double size = FReference.pixelSize();
        // The reference is at one pixel per design unit, so dividing by its pixel size turns the
        // advance into ems: 1139 px at 2048 gives about 0.556.
        return size > 0 ? advance.x() / size : 0.0;
    };
    const std::lock_guard lock(FAdvanceMutex);
    if (FMetrics.GlyphCount <= 0) return measure(glyph);  // a program that does not say how many it has
    // The cache is sized to the glyph count on first use. NaN marks a glyph not yet asked for, and
    // a failed measurement is cached as 0.
    if (FAdvances.empty()) FAdvances.assign(static_cast<std::size_t>(FMetrics.GlyphCount), std::nan(""));
    double& known = FAdvances[glyph];
    if (std::isnan(known)) known = measure(glyph);
    return known;
}

}  // namespace tolvane
