// One realised face: the font program Qt loaded (installed, or registered
// from memory), its design metrics, what the renderer must synthesise (bold,
// italic) and the face that draws the characters it lacks.
#pragma once

#include <QRawFont>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fonts/zpSymbolFonts.h"

namespace tolvane {

// Metrics in design units (font units), as GDI+ reports them for a family.
struct TzpFaceMetrics {
    int UnitsPerEm = 2048;       // GetEmHeight
    int CellAscent = 0;          // GetCellAscent (OS/2 usWinAscent)
    int CellDescent = 0;         // GetCellDescent (OS/2 usWinDescent)
    int LineSpacing = 0;         // GetLineSpacing: cell height plus external leading
    int ExternalLeading = 0;
    int AvgCharWidth = 0;
    int MaxCharWidth = 0;
    int XHeight = 0;
    int UnderlinePosition = 0;   // below the baseline when negative
    int UnderlineThickness = 0;
    int StrikeoutPosition = 0;   // above the baseline
    int StrikeoutSize = 0;
    int Weight = 400;            // of the face itself
    bool Italic = false;         // of the face itself
    bool FixedPitch = false;
    int GlyphCount = 0;          // 0 when the program does not say
};

class TzpFontFace {
public:
    // raw: the face at any size (it is kept at a reference size of one em
    // per design unit). family: the name this face answers to. fallback:
    // the face for characters this one lacks (may be null).
    // glyphCount: the program's glyph count when its tables do not give it
    // (bare CFF and Type 1 programs have no 'maxp').
    TzpFontFace(const QRawFont& raw, std::string family, bool wantBold, bool wantItalic, TzpSymbolSet symbols,
                std::shared_ptr<const TzpFontFace> fallback, int glyphCount = 0);

    const std::string& Family() const { return FFamily; }
    // The family name inside the font program (may be empty or meaningless for subsets).
    std::string ProgramFamily() const;
    const TzpFaceMetrics& Metrics() const { return FMetrics; }
    // The font at the reference size: one pixel per design unit.
    const QRawFont& Reference() const { return FReference; }
    // A copy of the font at a pixel size (em height).
    QRawFont AtPixelSize(double pixels) const;
    bool SyntheticBold() const { return FSyntheticBold; }
    bool SyntheticItalic() const { return FSyntheticItalic; }
    TzpSymbolSet Symbols() const { return FSymbols; }
    const std::shared_ptr<const TzpFontFace>& Fallback() const { return FFallback; }

    // The glyph of a character, 0 when the face lacks it.
    quint32 GlyphOf(char32_t c) const;
    // True for a glyph index the program is known to have (text given by
    // glyph index is checked; a program that does not say its count has none).
    bool HasGlyph(quint32 glyph) const { return glyph < static_cast<quint32>(FMetrics.GlyphCount); }
    // The advance of a glyph in ems (design metrics, no hinting). Kept once
    // asked: Qt loads the whole glyph from the program for every query.
    double AdvanceOf(quint32 glyph) const;

private:
    QRawFont FReference;
    std::string FFamily;
    TzpFaceMetrics FMetrics;
    bool FSyntheticBold = false;
    bool FSyntheticItalic = false;
    TzpSymbolSet FSymbols = TzpSymbolSet::None;
    std::shared_ptr<const TzpFontFace> FFallback;
    // Advances asked for so far, by glyph (NaN: not yet), under the mutex.
    mutable std::mutex FAdvanceMutex;
    mutable std::vector<double> FAdvances;
};

}  // namespace tolvane
