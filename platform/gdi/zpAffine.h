// A 2-D affine transform in doubles, for the places that must keep sub-pixel
// precision (mapping, playback, conversion). Same element order and meaning
// as TzpXForm: (x, y) maps to (x·m11 + y·m21 + dx, x·m12 + y·m22 + dy).
#pragma once

#include <cmath>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

struct TzpAffine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static TzpAffine FromXForm(const TzpXForm& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
    TzpXForm ToXForm() const {
        return {static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m21),
                static_cast<float>(m22), static_cast<float>(dx),  static_cast<float>(dy)};
    }
    static TzpAffine Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static TzpAffine Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    void Map(double x, double y, double& ox, double& oy) const {
        ox = x * m11 + y * m21 + dx;
        oy = x * m12 + y * m22 + dy;
    }
    // Maps a vector (no translation).
    void MapVector(double x, double y, double& ox, double& oy) const {
        ox = x * m11 + y * m21;
        oy = x * m12 + y * m22;
    }
    double Determinant() const { return m11 * m22 - m12 * m21; }
    // The mean linear scale: the square root of the area factor.
    double MeanScale() const { return std::sqrt(std::fabs(Determinant())); }
    // True when axis-parallel rectangles stay axis-parallel (no rotation or skew).
    bool IsAxisAligned() const { return m12 == 0 && m21 == 0; }
    bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    bool IsInvertible() const { return std::fabs(Determinant()) > 1e-300; }

    TzpAffine Inverted() const {
        const double det = Determinant();
        if (std::fabs(det) <= 1e-300) return {};
        TzpAffine r;
        r.m11 = m22 / det;
        r.m12 = -m12 / det;
        r.m21 = -m21 / det;
        r.m22 = m11 / det;
        r.dx = -(dx * r.m11 + dy * r.m21);
        r.dy = -(dx * r.m12 + dy * r.m22);
        return r;
    }

    bool operator==(const TzpAffine&) const = default;
};

// a then b (a point is mapped by a first).
inline TzpAffine Multiply(const TzpAffine& a, const TzpAffine& b) {
    TzpAffine r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return r;
}

// A rectangle in doubles (device-space bounds of mapped shapes).
struct TzpBoundsD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The bounding box of a rectangle's four mapped corners.
inline TzpBoundsD MapRectBounds(const TzpAffine& m, double l, double t, double r, double b) {
    double xs[4], ys[4];
    m.Map(l, t, xs[0], ys[0]);
    m.Map(r, t, xs[1], ys[1]);
    m.Map(r, b, xs[2], ys[2]);
    m.Map(l, b, xs[3], ys[3]);
    TzpBoundsD out{xs[0], ys[0], xs[0], ys[0]};
    for (int i = 1; i < 4; ++i) {
        out.left = std::fmin(out.left, xs[i]);
        out.right = std::fmax(out.right, xs[i]);
        out.top = std::fmin(out.top, ys[i]);
        out.bottom = std::fmax(out.bottom, ys[i]);
    }
    return out;
}

// Rounds to the nearest integer, clamped to the 32-bit range (NaN gives 0).
inline std::int32_t RoundToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace tolvane
