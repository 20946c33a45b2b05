// Text output of the bitmap device context: glyphs of the selected font's
// faces placed one by one at their advances, rotated by the escapement.
#include <QGlyphRun>
#include <QList>
#include <cmath>
#include <numbers>

#include "platform/fonts/zpGlyphLayout.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpQtGdiObjects.h"

namespace tolvane {

namespace {

constexpr double kItalicSlant = 0.2;          // tangent of the synthetic slant
constexpr double kMinPixels = 0.05;           // glyphs smaller than this are not drawn
constexpr double kMaxPixels = 100000;         // nor larger than this

constexpr double kMaxAnisotropy = 4;          // beyond this glyphs are filled as outlines

QTransform ToQTransform(const TzpAffine& a) { return QTransform(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy); }

// True when the transform stretches one way much more than the other: Qt's
// glyph cache would rasterise such glyphs at their full stretched size.
bool IsStretched(const QTransform& t) {
    const double a = t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
    const double det = t.m11() * t.m22() - t.m12() * t.m21();
    const double root = std::sqrt(std::max(0.0, a * a - 4 * det * det));
    const double largest = std::sqrt((a + root) / 2), smallest = std::sqrt(std::max(0.0, (a - root) / 2));
    return !(largest <= kMaxAnisotropy * smallest);
}

}  // namespace

void TzpBitmapDC::SyncFont() {
    if (!FFontDirty) return;
    FFontDirty = false;
    const TzpLogFont& font = State().Font;
    FFace = FFonts.Face(font);
    FEm = FFonts.EmHeight(font);
    FWidthScale = FFonts.WidthScale(font);
}

void TzpBitmapDC::ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect,
                             std::u16string_view text, std::span<const std::int32_t> dx) {
    const TzpDCState& s = State();
    const bool updateCp = (s.TextAlign & TA_UPDATECP) != 0;
    const TzpPoint ref = updateCp ? s.CurrentPosition : reference;

    // Advances in logical units: the given ones, the face's own for the rest.
    SyncFont();
    const std::shared_ptr<const TzpFontFace> face = FFace;
    const double em = FEm;
    const double widthScale = FWidthScale;
    const TzpGlyphLayout layout = LayoutGlyphs(face, text, (options & ETO_GLYPH_INDEX) != 0);
    std::vector<double> pen(text.size() + 1, 0.0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const double advance = i < dx.size() ? dx[i] : layout.Advances[i] * em * widthScale;
        pen[i + 1] = pen[i] + advance;
    }
    const double total = pen.back();

    const std::uint32_t horizontal = s.TextAlign & TA_CENTER;
    const std::uint32_t vertical = s.TextAlign & TA_BASELINE;
    const TzpFaceMetrics& m = face->Metrics();
    const double unit = em / m.UnitsPerEm;
    const double ascent = m.CellAscent * unit, descent = m.CellDescent * unit;
    const double x0 = horizontal == TA_CENTER ? -total / 2 : horizontal == TA_RIGHT ? -total : 0;
    const double y0 = vertical == TA_TOP ? ascent : vertical == TA_BOTTOM ? -descent : 0;

    // The glyph frame in logical units: u along the baseline, v towards the
    // glyphs' bottom; upright on the device whichever way the mapping turns y.
    SyncTransform();
    const double theta = s.Font.Escapement / 10.0 * std::numbers::pi / 180.0;
    const bool yUp = FToImage.Determinant() < 0;
    const double ux = std::cos(theta), uy = yUp ? std::sin(theta) : -std::sin(theta);
    const double vx = std::sin(theta), vy = yUp ? -std::cos(theta) : std::cos(theta);

    if (updateCp) {
        const double move = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -total : total;
        MutableState().CurrentPosition = {RoundToInt32(ref.x + move * ux), RoundToInt32(ref.y + move * uy)};
    }
    if (!BeginDrawing()) return;
    UseComposition(QPainter::CompositionMode_SourceOver);

    bool clipChanged = false;
    if (rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
        const QRectF box(QPointF(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom)),
                         QPointF(std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)));
        UseSpace(TzpSpace::Fill);
        if (options & ETO_OPAQUE) {
            QPainterPath path;
            path.addRect(box);
            FPainter.fillPath(path, QColorOf(s.BkColor));
        }
        if (options & ETO_CLIPPED) {
            FPainter.setClipRect(box, Qt::IntersectClip);
            clipChanged = true;
        }
    }

    const TzpAffine glyphToImage = Multiply(TzpAffine{ux, uy, vx, vy, double(ref.x), double(ref.y)}, FToImage);
    const double k = glyphToImage.MeanScale();
    const double pixels = em * k;
    if (!text.empty() && pixels >= kMinPixels && pixels <= kMaxPixels && widthScale > 0) {
        const QTransform glyphSpace = ToQTransform(glyphToImage);
        FPainter.setWorldTransform(glyphSpace);
        FSpace = TzpSpace::None;
        const QColor ink = QColorOf(s.TextColor);
        if (s.BkMode == OPAQUE) {
            QPainterPath cell;
            cell.addRect(QRectF(QPointF(x0, y0 - ascent), QPointF(x0 + total, y0 + descent)).normalized());
            FPainter.fillPath(cell, QColorOf(s.BkColor));
        }

        // Glyphs are drawn in raster units: the face at its device pixel size,
        // stretched back by the font's width scale.
        const QTransform raster = QTransform::fromScale(widthScale / k, 1 / k) * glyphSpace;
        FPainter.setPen(ink);
        FPenDirty = true;
        // Glyph indices address the program itself, which is the style it
        // stands for: nothing is synthesised for them.
        const bool synthesise = (options & ETO_GLYPH_INDEX) == 0;
        for (const TzpGlyphRunSpec& spec : layout.Runs) {
            const bool slant = synthesise && spec.Face->SyntheticItalic();
            const double py = y0 * k;
            QList<quint32> glyphs(spec.Glyphs.begin(), spec.Glyphs.end());
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            for (const std::size_t unitIndex : spec.Units) {
                // A slant turns about the baseline: shift the origin back by it.
                const double px = (x0 + pen[unitIndex]) * k / widthScale + (slant ? kItalicSlant * py : 0);
                positions.append(QPointF(px, py));
            }
            const QRawFont sized = FSizedFonts->At(spec.Face, pixels);
            const QTransform transform = slant ? QTransform(1, 0, -kItalicSlant, 1, 0, 0) * raster : raster;
            FPainter.setWorldTransform(transform);
            // Emboldened by a second pass a fraction of the em to the right.
            const double boldShift = synthesise && spec.Face->SyntheticBold() ? std::max(0.5, pixels / 40) : 0;
            if (IsStretched(transform)) {
                QPainterPath outlines;
                for (qsizetype g = 0; g < glyphs.size(); ++g)
                    outlines.addPath(sized.pathForGlyph(glyphs[g]).translated(positions[g]));
                FPainter.fillPath(outlines, ink);
                if (boldShift > 0) FPainter.fillPath(outlines.translated(boldShift, 0), ink);
                continue;
            }
            QGlyphRun run;
            run.setRawFont(sized);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            FPainter.drawGlyphRun(QPointF(0, 0), run);
            if (boldShift > 0) FPainter.drawGlyphRun(QPointF(boldShift, 0), run);
        }

        if (s.Font.Underline || s.Font.StrikeOut) {
            FPainter.setWorldTransform(glyphSpace);
            const double minimum = 1 / k;  // one device pixel
            const auto line = [&](double position, double thickness) {
                const double t = std::max(thickness, minimum);
                QPainterPath bar;
                bar.addRect(QRectF(QPointF(x0, y0 - position - t / 2), QPointF(x0 + total, y0 - position + t / 2))
                                .normalized());
                FPainter.fillPath(bar, ink);
            };
            // The tables give the top of each stroke.
            if (s.Font.Underline)
                line((m.UnderlinePosition - m.UnderlineThickness / 2.0) * unit, m.UnderlineThickness * unit);
            if (s.Font.StrikeOut) line((m.StrikeoutPosition - m.StrikeoutSize / 2.0) * unit, m.StrikeoutSize * unit);
        }
    }
    if (clipChanged) FClipDirty = true;
}

}  // namespace tolvane
