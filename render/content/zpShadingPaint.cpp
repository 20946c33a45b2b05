// Painting a shading into a raster image, pixel by pixel.
#include <algorithm>
#include <cmath>
#include <optional>

#include "render/content/zpShading.h"

namespace tolvane {

namespace {

// Entries of the colour table of axial and radial shadings along t: more
// than a byte's steps between any two colours, so no banding shows.
constexpr int kTableSize = 1024;

TzpPixel Pixel(const TzpRGBBytes& c) { return MakePixel(c.R, c.G, c.B); }

// The colours of s from 0 to 1 (t from T0 to T1).
std::vector<TzpPixel> ColorTable(const TzpShading& shading) {
    std::vector<TzpPixel> table(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        const double t = shading.T0 + (shading.T1 - shading.T0) * i / (kTableSize - 1);
        table[static_cast<std::size_t>(i)] = Pixel(shading.ColorOf({&t, 1}));
    }
    return table;
}

TzpPixel FromTable(const std::vector<TzpPixel>& table, double s) {
    const double at = std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0;
    const int i = static_cast<int>(std::lround(at * (kTableSize - 1)));
    return table[static_cast<std::size_t>(i)];
}

// s where the shading's geometry puts a point, or nothing where it paints nothing.
std::optional<double> Within(const TzpShading& shading, double s) {
    if (s < 0) return shading.ExtendStart ? std::optional<double>(0.0) : std::nullopt;
    if (s > 1) return shading.ExtendEnd ? std::optional<double>(1.0) : std::nullopt;
    return s;
}

std::optional<double> AxialParameter(const TzpShading& sh, double x, double y) {
    const double dx = sh.Coords[2] - sh.Coords[0], dy = sh.Coords[3] - sh.Coords[1];
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0) return std::nullopt;
    return Within(sh, ((x - sh.Coords[0]) * dx + (y - sh.Coords[1]) * dy) / len2);
}

// The largest s whose circle passes through the point with a radius of at
// least 0, within the extended range.
std::optional<double> RadialParameter(const TzpShading& sh, double x, double y) {
    const double x0 = sh.Coords[0], y0 = sh.Coords[1], r0 = sh.Coords[2];
    const double cdx = sh.Coords[3] - x0, cdy = sh.Coords[4] - y0, dr = sh.Coords[5] - r0;
    const double pdx = x - x0, pdy = y - y0;
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const double b = pdx * cdx + pdy * cdy + r0 * dr;
    const double c = pdx * pdx + pdy * pdy - r0 * r0;
    const auto valid = [&](double s) -> std::optional<double> {
        if (!std::isfinite(s) || r0 + s * dr < 0) return std::nullopt;
        return Within(sh, s);
    };
    if (std::fabs(a) < 1e-9 * std::max(1.0, dr * dr)) {
        if (b == 0) return std::nullopt;
        return valid(c / (2 * b));
    }
    const double disc = b * b - a * c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    const double s1 = (b + root) / a, s2 = (b - root) / a;
    if (auto s = valid(std::max(s1, s2))) return s;
    return valid(std::min(s1, s2));
}

bool InBox(const TzpShading& sh, double x, double y) {
    if (!sh.BBox) return true;
    const auto& b = *sh.BBox;
    return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
}

void PaintParametric(const TzpShading& sh, const TzpAffine& toShading, TzpRasterImage& image) {
    const std::vector<TzpPixel> table = ColorTable(sh);
    const bool radial = sh.Type == 3;
    for (int py = 0; py < image.Height(); ++py) {
        TzpPixel* row = image.Row(py);
        for (int px = 0; px < image.Width(); ++px) {
            double x, y;
            toShading.Map(px + 0.5, py + 0.5, x, y);
            if (!InBox(sh, x, y)) continue;
            const std::optional<double> s = radial ? RadialParameter(sh, x, y) : AxialParameter(sh, x, y);
            if (s) row[px] = FromTable(table, *s);
        }
    }
}

void PaintFunctionBased(const TzpShading& sh, const TzpAffine& toShading, TzpRasterImage& image) {
    const TzpAffine toDomain = Multiply(toShading, sh.Matrix.Inverted());
    const auto& d = sh.Domain;
    for (int py = 0; py < image.Height(); ++py) {
        TzpPixel* row = image.Row(py);
        for (int px = 0; px < image.Width(); ++px) {
            double x, y, u, v;
            toShading.Map(px + 0.5, py + 0.5, x, y);
            if (!InBox(sh, x, y)) continue;
            toDomain.Map(px + 0.5, py + 0.5, u, v);
            if (u < std::min(d[0], d[1]) || u > std::max(d[0], d[1]) || v < std::min(d[2], d[3]) ||
                v > std::max(d[2], d[3]))
                continue;
            const double in[2] = {u, v};
            row[px] = Pixel(sh.ColorOf(in));
        }
    }
}

// One triangle, its corners in image pixels, each corner's values
// interpolated to the pixel (with a function: t, converted per pixel;
// without: the corners' colours, interpolated as RGB).
void PaintTriangle(const TzpShading& sh, const TzpMeshTriangle& tri, const TzpAffine& toPixel,
                   const TzpAffine& toShading, TzpRasterImage& image) {
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) toPixel.Map(tri.V[static_cast<std::size_t>(i)].X, tri.V[static_cast<std::size_t>(i)].Y, px[i], py[i]);
    const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (!std::isfinite(area) || std::fabs(area) < 1e-12) return;
    // The bounds within the image (corners far outside it included).
    const auto within = [](double v, int size) { return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(size))); };
    const int x0 = std::max(0, within(std::floor(std::min({px[0], px[1], px[2]})), image.Width()));
    const int x1 = std::min(image.Width() - 1, within(std::ceil(std::max({px[0], px[1], px[2]})), image.Width()));
    const int y0 = std::max(0, within(std::floor(std::min({py[0], py[1], py[2]})), image.Height()));
    const int y1 = std::min(image.Height() - 1, within(std::ceil(std::max({py[0], py[1], py[2]})), image.Height()));
    const TzpMeshVertex* corner = tri.V.data();
    // A pixel whose centre is on an edge belongs to both triangles; a small
    // tolerance closes the seams rounding would leave between them.
    constexpr double kEdge = -1e-6;
    for (int y = y0; y <= y1; ++y) {
        TzpPixel* row = image.Row(y);
        for (int x = x0; x <= x1; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
            const double w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
            const double w2 = 1 - w0 - w1;
            if (w0 < kEdge || w1 < kEdge || w2 < kEdge) continue;
            if (sh.BBox) {
                double sx, sy;
                toShading.Map(cx, cy, sx, sy);
                if (!InBox(sh, sx, sy)) continue;
            }
            if (sh.Function) {
                const double t = w0 * corner[0].T + w1 * corner[1].T + w2 * corner[2].T;
                row[x] = Pixel(sh.ColorOf({&t, 1}));
            } else {
                const auto mix = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
                    return static_cast<int>(std::lround(std::clamp(w0 * a + w1 * b + w2 * c, 0.0, 255.0)));
                };
                row[x] = MakePixel(mix(corner[0].R, corner[1].R, corner[2].R),
                                   mix(corner[0].G, corner[1].G, corner[2].G),
                                   mix(corner[0].B, corner[1].B, corner[2].B));
            }
        }
    }
}

}  // namespace

void PaintShading(const TzpShading& shading, const TzpAffine& pixelToShading, TzpRasterImage& image) {
    if (image.IsNull() || !pixelToShading.IsInvertible()) return;
    switch (shading.Type) {
        case 1: PaintFunctionBased(shading, pixelToShading, image); break;
        case 2: case 3: PaintParametric(shading, pixelToShading, image); break;
        default: {
            const TzpAffine toPixel = pixelToShading.Inverted();
            for (const TzpMeshTriangle& tri : shading.Triangles) PaintTriangle(shading, tri, toPixel, pixelToShading, image);
            break;
        }
    }
}

}  // namespace tolvane
