// Arcs, chords and pies: one path element with an elliptical arc from the
// start point's angle to the end point's, counter-clockwise on the page.
#include <cmath>
#include <numbers>

#include "writers/zpSVGEng.h"

namespace tolvane {

namespace {

// The angle of p about c, 0 to 2π, counter-clockwise with y pointing up.
double AngleAbout(const TzpPointD& c, const TzpPointD& p) {
    constexpr double pi = std::numbers::pi;
    if (p.X == c.X) return p.Y > c.Y ? 3 * pi / 2 : pi / 2;
    const double t = std::atan(std::abs((c.Y - p.Y) / (p.X - c.X)));
    if (p.X > c.X) return p.Y <= c.Y ? t : 2 * pi - t;
    return p.Y <= c.Y ? pi - t : pi + t;
}

}  // namespace

std::string TzpSVGEngine::WriteArcPath(const TzpShapeItem& item, TzpArcKind kind) const {
    const TzpPointD& a = item.Points[0];
    const TzpPointD& b = item.Points[1];
    const TzpPointD c{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    const double rx = std::abs(a.X - b.X) / 2;
    const double ry = std::abs(a.Y - b.Y) / 2;
    const double s = AngleAbout(c, item.Points[2]);
    const double e = AngleAbout(c, item.Points[3]);
    // Counter-clockwise from s to e: the arc is large when it covers half a
    // turn or more.
    const double sweep = e >= s ? e - s : 2 * std::numbers::pi - (s - e);
    const bool large = sweep >= std::numbers::pi;
    const TzpPointD start{c.X + rx * std::cos(s), c.Y - ry * std::sin(s)};
    const TzpPointD end{c.X + rx * std::cos(e), c.Y - ry * std::sin(e)};
    std::string data = "M " + SVGNumber(start.X) + " " + SVGNumber(start.Y) + " A " + SVGNumber(rx) + " " +
                       SVGNumber(ry) + " 0 " + (large ? "1" : "0") + " 0 " + SVGNumber(end.X) + " " + SVGNumber(end.Y);
    if (kind == TzpArcKind::akPie) data += " L " + SVGNumber(c.X) + " " + SVGNumber(c.Y);
    if (kind != TzpArcKind::akArc) data += " z";
    return data;
}

void TzpSVGEngine::DrawArc(const TzpShapeItem& item) {
    if (item.Count() < 4) return;
    WriteShape("path", SVGAttr("d", WriteArcPath(item, TzpArcKind::akArc)), &item.Pen, nullptr);
}

void TzpSVGEngine::DrawPie(const TzpShapeItem& item) {
    if (item.Count() < 4) return;
    WriteShape("path", SVGAttr("d", WriteArcPath(item, TzpArcKind::akPie)), &item.Pen,
               item.Brush ? &*item.Brush : nullptr);
}

void TzpSVGEngine::DrawChord(const TzpShapeItem& item) {
    if (item.Count() < 4) return;
    WriteShape("path", SVGAttr("d", WriteArcPath(item, TzpArcKind::akChord)), &item.Pen,
               item.Brush ? &*item.Brush : nullptr);
}

}  // namespace tolvane
