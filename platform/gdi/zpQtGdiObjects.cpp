#include "platform/gdi/zpQtGdiObjects.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

constexpr std::uint32_t kPsAlternate = 8;
constexpr std::size_t kMaxDashEntries = 32;

QList<qreal> CosmeticPattern(std::uint32_t style) {
    switch (style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        case kPsAlternate: return {1, 1};
        default: return {};
    }
}

QList<qreal> GeometricPattern(std::uint32_t style) {
    switch (style) {
        case PS_DASH: return {3, 1};
        case PS_DOT: return {1, 1};
        case PS_DASHDOT: return {3, 1, 1, 1};
        case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
        default: return {};
    }
}

// User dash lengths (logical units, or pixels for a cosmetic pen) in pen widths.
QList<qreal> UserPattern(const std::vector<std::uint32_t>& dashes, double unit) {
    QList<qreal> pattern;
    double total = 0;
    for (std::size_t i = 0; i < dashes.size() && i < kMaxDashEntries; ++i) {
        const double length = std::min<double>(dashes[i], 1e6) / unit;
        pattern.append(length);
        total += length;
    }
    if (total <= 0) return {};
    if (pattern.size() % 2 != 0) pattern.append(QList<qreal>(pattern));  // an odd list alternates on repeat
    return pattern;
}

void SetGeometry(QPen& q, std::uint32_t style, float miterLimit) {
    switch (style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap); break;
    }
    switch (style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER:
            q.setJoinStyle(Qt::MiterJoin);
            q.setMiterLimit(std::max(1.0f, miterLimit));
            break;
        default: q.setJoinStyle(Qt::RoundJoin); break;
    }
}

}  // namespace

QPen MakeQPen(const TzpLogPen& pen, double scale, float miterLimit, bool& visible) {
    const std::uint32_t style = pen.Style & PS_STYLE_MASK;
    visible = style != PS_NULL;
    if (!visible) return QPen(Qt::NoPen);

    const bool geometric = (pen.Style & PS_GEOMETRIC) != 0;
    const double deviceWidth = pen.Width * scale;
    const bool cosmetic = pen.Width <= 0 || !(deviceWidth >= 1.0);

    QPen q(QColorOf(pen.Color));
    if (cosmetic) {
        // One device pixel wide, with corners fully covered as a pixel line
        // draws them. A hair over one pixel, so that Qt strokes it with its
        // joins instead of as thin lines, which leave corners partly covered.
        q.setWidthF(1.001 / scale);
        q.setCapStyle(Qt::SquareCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setWidthF(pen.Width);
        SetGeometry(q, pen.Style, miterLimit);
    }
    QList<qreal> pattern;
    if (style == PS_USERSTYLE) {
        pattern = UserPattern(pen.Dashes, cosmetic ? 1.0 : static_cast<double>(pen.Width));  // in pen widths
    } else if (cosmetic) {
        pattern = CosmeticPattern(style);
    } else if (geometric) {
        pattern = GeometricPattern(style);
    }  // a wide pen that is not geometric draws solid
    if (!pattern.isEmpty()) {
        if (cosmetic) q.setCapStyle(Qt::FlatCap);  // pixel dashes keep their length
        q.setDashPattern(pattern);
    }
    return q;
}

QImage HatchTile(std::uint32_t hatch, TColorRef color, bool opaque, TColorRef background) {
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(opaque ? QColorOf(background) : QColor(Qt::transparent));
    const QRgb ink = QColorOf(color).rgba();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
                case HS_HORIZONTAL: on = y == 7; break;
                case HS_VERTICAL: on = x == 7; break;
                case HS_FDIAGONAL: on = x == y; break;
                case HS_BDIAGONAL: on = x + y == 7; break;
                case HS_CROSS: on = x == 7 || y == 7; break;
                case HS_DIAGCROSS: on = x == y || x + y == 7; break;
                default: on = false; break;
            }
            if (on) tile.setPixel(x, y, ink);
        }
    }
    return tile;
}

QBrush MakeQBrush(const TzpLogBrush& brush, bool opaqueBackground, TColorRef background, bool& visible) {
    visible = brush.Style != BS_NULL;
    if (!visible) return QBrush(Qt::NoBrush);
    if (brush.Style == BS_HATCHED && brush.Hatch <= HS_DIAGCROSS)
        return QBrush(HatchTile(brush.Hatch, brush.Color, opaqueBackground, background));
    // Pattern brushes carry no pattern here: their colour stands for them.
    return QBrush(QColorOf(brush.Color));
}

}  // namespace tolvane
