/*
 * Turns paths into device-space polylines and cuts polylines into dashes. PathFigures walks the
 * path's points and type bytes and maps each point through the transform. It starts a new figure
 * at a start point or after a closing point, and hands each Bézier's three points to
 * FlattenBezier, which appends sampled points to the figure's outline. The mapped control points
 * are kept in Curve beside the outline and cleared afterwards from figures that are not curves
 * only. SplitDashes walks a polyline segment by segment through TSegmentWalk, using up the
 * pattern's lengths as it goes.
 */
#include "platform/gdiplus/zpGPGeometry.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

bool Finite(const TGPDevPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Exact equality, used only to avoid repeating a dash's end vertex.
bool Same(const TGPDevPoint& a, const TGPDevPoint& b) { return a.x == b.x && a.y == b.y; }

// Lengths of a polyline's segments walked in order (with the closing one).
struct TSegmentWalk {
    const std::vector<TGPDevPoint>& Points;
    bool Closed;
    // Fewer than two points give no segments; e.g. four points make three segments open and four
    // closed.
    std::size_t SegmentCount() const {
        if (Points.size() < 2) return 0;
        return Closed ? Points.size() : Points.size() - 1;
    }
    const TGPDevPoint& From(std::size_t i) const { return Points[i]; }
    // The modulo wraps the last index to 0, so the closing segment runs from the last point back
    // to the first.
    const TGPDevPoint& To(std::size_t i) const { return Points[(i + 1) % Points.size()]; }
};

}  // namespace

void FlattenBezier(const TGPDevPoint& p0, const TGPDevPoint& p1, const TGPDevPoint& p2, const TGPDevPoint& p3,
                   double tolerance, std::vector<TGPDevPoint>& out) {
    // Uniform steps: with n steps the distance from the curve stays below
    // 3/4 · max second difference / n².
    const double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    // ax/ay and bx/by are the second differences of the first three and the last three control
    // points.
    const double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    const double dd = std::max(std::hypot(ax, ay), std::hypot(bx, by));
    // The 1e-3 floor keeps a zero or negative tolerance from driving the step count to infinity.
    const double tol = std::max(tolerance, 1e-3);
    // E.g. dd = 40 and tol = 0.1 give sqrt(300) ≈ 17.3, so 18 steps.
    double steps = std::ceil(std::sqrt(0.75 * dd / tol));
    // Non-finite control points make steps NaN or infinite; one step then emits only p3.
    if (!std::isfinite(steps)) steps = 1;
    const int n = static_cast<int>(std::clamp(steps, 1.0, 1000.0));
    // Only interior samples are computed here; p3 is appended exactly below, so the end point
    // carries no rounding error.
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        const double c0 = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, c3 = t * t * t;
        out.push_back({c0 * p0.x + c1 * p1.x + c2 * p2.x + c3 * p3.x, c0 * p0.y + c1 * p1.y + c2 * p2.y + c3 * p3.y});
    }
    out.push_back(p3);
}

bool PathFigures(const TGPGraphicsPath& path, const TGPAffine& transform, double tolerance,
                 std::vector<TGPFigure>& figures) {
    const auto& pts = path.Points();
    const auto& types = path.Types();
    // Points of the figures already accepted, for the kMaxFlattenedPoints check.
    std::size_t total = 0;
    TGPFigure figure;
    bool valid = true;
    // Drops an empty figure or one with a non-finite point, then resets both the figure and the
    // validity flag.
    auto finish = [&]() {
        if (valid && !figure.Points.empty()) {
            total += figure.Points.size();
            figures.push_back(std::move(figure));
        }
        figure = TGPFigure{};
        valid = true;
    };
    auto map = [&](std::size_t i) {
        TGPDevPoint p;
        transform.Map(pts[i].X, pts[i].Y, p.x, p.y);
        if (!Finite(p)) valid = false;
        return p;
    };
    std::size_t i = 0;
    while (i < pts.size()) {
        const std::uint8_t kind = types[i] & PathPointTypeTypeMask;
        // A non-start point arriving with no open figure (first point of the path, or right after
        // a close) also opens a figure.
        if (kind == PathPointTypeStart || figure.Points.empty()) {
            finish();
            figure.Points.push_back(map(i));
            figure.Curve.push_back(figure.Points.back());
            figure.CurvesOnly = true;
        } else if (kind == PathPointTypeBezier && i + 2 < pts.size()) {
            const TGPDevPoint p0 = figure.Points.back();
            const TGPDevPoint p1 = map(i), p2 = map(i + 1), p3 = map(i + 2);
            // Flattening is skipped once the figure is invalid, since finish() will drop it
            // anyway.
            if (valid) FlattenBezier(p0, p1, p2, p3, tolerance, figure.Points);
            figure.Curve.insert(figure.Curve.end(), {p1, p2, p3});
            // Advances to the curve's end point, so the close flag below is read from that point's
            // type.
            i += 2;
        } else {
            figure.Points.push_back(map(i));
            figure.CurvesOnly = false;
        }
        // Counts the unfinished figure too; on false, figures holds only the figures finished
        // before.
        if (total + figure.Points.size() > kMaxFlattenedPoints) return false;
        if (types[i] & PathPointTypeCloseSubpath) {
            figure.Closed = true;
            finish();
        }
        ++i;
    }
    finish();
    for (auto& f : figures) {
        // Fewer than four curve points means no Bézier was added (e.g. a lone start point), so it
        // is not a curve.
        if (f.Curve.size() < 4) f.CurvesOnly = false;
        if (!f.CurvesOnly) f.Curve.clear();
    }
    return true;
}

bool SplitDashes(const std::vector<TGPDevPoint>& points, bool closed, const std::vector<double>& pattern,
                 double offset, std::size_t maxDashes, std::vector<std::vector<TGPDevPoint>>& dashes) {
    double period = 0;
    for (double v : pattern) period += v;
    // Rejects an empty pattern and a total length that is zero, negative, NaN or infinite.
    if (pattern.empty() || !(period > 0) || !std::isfinite(period)) return false;
    // Position inside the pattern where the line starts.
    double phase = std::fmod(offset, period);
    // fmod keeps the sign of offset; e.g. pattern {4, 2} with offset -1 gives -1, shifted to 5.
    if (phase < 0) phase += period;
    std::size_t index = 0;
    // Skips whole elements; continuing the example, 5 passes the 4 and leaves index 1, phase 1.
    while (phase >= pattern[index]) {
        phase -= pattern[index];
        index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - phase;  // length left in the current element
    // Even indices are dashes and odd ones gaps; in the example left = 1 inside a gap.
    bool on = index % 2 == 0;

    const TSegmentWalk walk{points, closed};
    std::vector<TGPDevPoint> current;
    // Starting inside a dash, the first dash begins at the polyline's first point.
    if (on && !points.empty()) current.push_back(points.front());
    for (std::size_t s = 0; s < walk.SegmentCount(); ++s) {
        const TGPDevPoint a = walk.From(s), b = walk.To(s);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        double done = 0;
        // The current element ends inside this segment at distance done + left. Length is positive
        // whenever this holds, so t never divides by zero.
        while (length - done > left) {
            done += left;
            const double t = done / length;
            const TGPDevPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            // A dash ends at p and is emitted; otherwise a gap ends and p starts the next dash.
            if (on) {
                current.push_back(p);
                dashes.push_back(std::move(current));
                current.clear();
                // Checked after the push, so dashes holds maxDashes + 1 entries when false is
                // returned.
                if (dashes.size() > maxDashes) return false;
            } else {
                current.push_back(p);
            }
            on = !on;
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
        // The rest of this segment uses up part of the element; the remainder carries into the
        // next segment. E.g. a 10-long segment with {4, 2} cuts at 4 and 6, leaving left = 0.
        left -= length - done;
        // Inside a dash the segment's end becomes a vertex, unless it repeats the last one (a
        // zero-length segment).
        if (on && (current.empty() || !Same(current.back(), b))) current.push_back(b);
    }
    // A trailing dash needs two points; a lone point has no length.
    if (on && current.size() >= 2) dashes.push_back(std::move(current));
    return true;
}

}  // namespace tolvane
