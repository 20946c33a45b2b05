#include "platform/gdi/zpGdiGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvane {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kSegmentsPerCircle = 96;
constexpr int kSegmentsPerBezier = 16;

struct TzpEllipse {
    double cx, cy, rx, ry;
    explicit TzpEllipse(const TzpRect& box)
        : cx((box.left + static_cast<double>(box.right)) / 2), cy((box.top + static_cast<double>(box.bottom)) / 2),
          rx(std::fabs(static_cast<double>(box.right) - box.left) / 2),
          ry(std::fabs(static_cast<double>(box.bottom) - box.top) / 2) {}
    // Angles grow counterclockwise on a y-down surface.
    double AngleOf(TzpPoint p) const { return std::atan2(-(p.y - cy) * (rx > 0 ? rx : 1), (p.x - cx) * (ry > 0 ? ry : 1)); }
    TzpVertexD At(double angle) const { return {cx + rx * std::cos(angle), cy - ry * std::sin(angle)}; }
};

void AddArc(std::vector<TzpVertexD>& out, const TzpEllipse& e, double from, double sweep) {
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / kTwoPi * kSegmentsPerCircle)));
    for (int i = 0; i <= steps; ++i) out.push_back(e.At(from + sweep * i / steps));
}

}  // namespace

std::vector<TzpVertexD> FlattenArc(const TzpRect& box, TzpPoint start, TzpPoint end) {
    const TzpEllipse e(box);
    const double from = e.AngleOf(start);
    double to = e.AngleOf(end);
    while (to <= from) to += kTwoPi;
    std::vector<TzpVertexD> out;
    AddArc(out, e, from, to - from);
    return out;
}

std::vector<TzpVertexD> FlattenEllipse(const TzpRect& box) {
    std::vector<TzpVertexD> out;
    AddArc(out, TzpEllipse(box), 0, kTwoPi);
    out.pop_back();
    return out;
}

std::vector<TzpVertexD> FlattenRoundRect(const TzpRect& box, TzpSize corner) {
    const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const double t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    const double rx = std::min(std::fabs(static_cast<double>(corner.cx)) / 2, (r - l) / 2);
    const double ry = std::min(std::fabs(static_cast<double>(corner.cy)) / 2, (b - t) / 2);
    std::vector<TzpVertexD> out;
    const auto quarter = [&out, rx, ry](double cx, double cy, double from) {
        const int steps = kSegmentsPerCircle / 4;
        for (int i = 0; i <= steps; ++i) {
            const double a = from + (std::numbers::pi / 2) * i / steps;
            out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
        }
    };
    quarter(r - rx, t + ry, 0);                          // top right
    quarter(l + rx, t + ry, std::numbers::pi / 2);       // top left
    quarter(l + rx, b - ry, std::numbers::pi);           // bottom left
    quarter(r - rx, b - ry, 3 * std::numbers::pi / 2);   // bottom right
    return out;
}

std::vector<TzpVertexD> FlattenBeziers(std::span<const TzpPoint> points) {
    std::vector<TzpVertexD> out;
    if (points.empty()) return out;
    out.push_back({static_cast<double>(points[0].x), static_cast<double>(points[0].y)});
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
        const TzpPoint p0 = points[i - 1], p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
        for (int s = 1; s <= kSegmentsPerBezier; ++s) {
            const double t = static_cast<double>(s) / kSegmentsPerBezier, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
    return out;
}

}  // namespace tolvane
