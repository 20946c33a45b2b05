// Blend modes: the formulas of each mode on colours from 0 to 1, and the
// compositing of a premultiplied layer onto a picture through them.
#include "platform/gdi/zpBlendModes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <QImage>
#include <QPainter>

namespace tolvane {

namespace {

struct TzpRGB {
    double R, G, B;
};

// The per-channel formula of a separable mode, with b the backdrop channel and s the source
// channel, both from 0 to 1; Normal and every mode without a case here return the source channel.
// Example for Screen with b = 0.5, s = 0.5: 0.5 + 0.5 - 0.25 = 0.75.
double Separable(TzpBlendMode mode, double b, double s) {
    switch (mode) {
        case TzpBlendMode::Multiply: return b * s;
        case TzpBlendMode::Screen: return b + s - b * s;
        // Overlay is hard light with the two sides swapped, so the backdrop decides whether the
        // channel is multiplied or screened.
        case TzpBlendMode::Overlay: return Separable(TzpBlendMode::HardLight, s, b);
        case TzpBlendMode::Darken: return std::min(b, s);
        case TzpBlendMode::Lighten: return std::max(b, s);
        case TzpBlendMode::ColorDodge:
            // A black backdrop stays black even under a white source, and s = 1 returns before the
            // division by zero. Example b = 0.3, s = 0.5: 0.3 / 0.5 = 0.6.
            if (b <= 0) return 0;
            return s >= 1 ? 1 : std::min(1.0, b / (1 - s));
        case TzpBlendMode::ColorBurn:
            // The mirror of colour dodge: a white backdrop stays white, and s = 0 returns 0 before
            // dividing by zero. Example b = 0.6, s = 0.5: 1 - min(1, 0.4 / 0.5) = 0.2.
            if (b >= 1) return 1;
            return s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
        case TzpBlendMode::HardLight:
            // Below one half the source is doubled and multiplied; above, it is stretched to 2s -
            // 1 and screened. Example b = 0.5, s = 0.75: Screen(0.5, 0.5) = 0.75.
            return s <= 0.5 ? b * 2 * s : Separable(TzpBlendMode::Screen, b, 2 * s - 1);
        case TzpBlendMode::SoftLight: {
            // s = 0.5 leaves the backdrop unchanged, because the factor (1 - 2s) is then 0.
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            // A cubic for dark backdrops and a square root above 0.25; both give 0.5 at b = 0.25
            // (((4 - 12) * 0.25 + 4) * 0.25 = 0.5), so the curve has no jump.
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case TzpBlendMode::Difference: return std::fabs(b - s);
        case TzpBlendMode::Exclusion: return b + s - 2 * b * s;
        default: return s;
    }
}

// The weights add up to 1, so a grey (v, v, v) has luminosity v.
double Lum(const TzpRGB& c) { return 0.3 * c.R + 0.59 * c.G + 0.11 * c.B; }

// Pulls channels that fell below 0 or above 1 towards the colour's luminosity, keeping l. The l -
// n > 0 and x - l > 0 tests keep the divisors positive. Example (1.2, 0.6, 0.6): l = 0.78, factor
// (1 - 0.78) / (1.2 - 0.78) ≈ 0.524, giving about (1.0, 0.686, 0.686).
TzpRGB ClipColor(TzpRGB c) {
    const double l = Lum(c);
    const double n = std::min({c.R, c.G, c.B}), x = std::max({c.R, c.G, c.B});
    // Rewrites all three channels of c through f.
    auto each = [&c](auto f) { c = {f(c.R), f(c.G), f(c.B)}; };
    if (n < 0 && l - n > 0) each([&](double v) { return l + (v - l) * l / (l - n); });
    if (x > 1 && x - l > 0) each([&](double v) { return l + (v - l) * (1 - l) / (x - l); });
    return c;
}

// Shifts every channel by the same amount so the luminosity becomes l, then clips. Example (0.2,
// 0.2, 0.2) to l = 0.5 gives (0.5, 0.5, 0.5).
TzpRGB SetLum(const TzpRGB& c, double l) {
    const double d = l - Lum(c);
    return ClipColor({c.R + d, c.G + d, c.B + d});
}

double Sat(const TzpRGB& c) { return std::max({c.R, c.G, c.B}) - std::min({c.R, c.G, c.B}); }

TzpRGB SetSat(const TzpRGB& c, double s) {
    std::array<double, 3> v{c.R, c.G, c.B};
    std::array<int, 3> order{0, 1, 2};
    // order holds the channel indices from smallest to largest value. Tied channels give the same
    // output whichever order the sort leaves them in.
    std::sort(order.begin(), order.end(), [&v](int a, int b) { return v[a] < v[b]; });
    const double lo = v[order[0]], hi = v[order[2]];
    std::array<double, 3> out{};
    if (hi > lo) {
        out[order[1]] = (v[order[1]] - lo) * s / (hi - lo);
        out[order[2]] = s;
    }
    return {out[0], out[1], out[2]};
}

// Hue, Saturation, Color and Luminosity work on whole colours, and the final SetLum keeps the
// result within 0 to 1. Every other mode goes through Separable channel by channel.
TzpRGB Blend(TzpBlendMode mode, const TzpRGB& b, const TzpRGB& s) {
    switch (mode) {
        case TzpBlendMode::Hue: return SetLum(SetSat(s, Sat(b)), Lum(b));
        case TzpBlendMode::Saturation: return SetLum(SetSat(b, Sat(s)), Lum(b));
        case TzpBlendMode::Color: return SetLum(s, Lum(b));
        case TzpBlendMode::Luminosity: return SetLum(b, Lum(s));
        default: return {Separable(mode, b.R, s.R), Separable(mode, b.G, s.G), Separable(mode, b.B, s.B)};
    }
}

// Clamps to 0..1, then scales and rounds half away from zero. Example 0.5 gives 127.5, which
// rounds to 128.
int ToByte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

// A linear search with exact, case-sensitive comparison; two spellings map to Normal.
std::optional<TzpBlendMode> BlendModeFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, TzpBlendMode>, 17> kNames{{
        {"Normal", TzpBlendMode::Normal}, {"Compatible", TzpBlendMode::Normal},
        {"Multiply", TzpBlendMode::Multiply}, {"Screen", TzpBlendMode::Screen},
        {"Overlay", TzpBlendMode::Overlay}, {"Darken", TzpBlendMode::Darken},
        {"Lighten", TzpBlendMode::Lighten}, {"ColorDodge", TzpBlendMode::ColorDodge},
        {"ColorBurn", TzpBlendMode::ColorBurn}, {"HardLight", TzpBlendMode::HardLight},
        {"SoftLight", TzpBlendMode::SoftLight}, {"Difference", TzpBlendMode::Difference},
        {"Exclusion", TzpBlendMode::Exclusion}, {"Hue", TzpBlendMode::Hue},
        {"Saturation", TzpBlendMode::Saturation}, {"Color", TzpBlendMode::Color},
        {"Luminosity", TzpBlendMode::Luminosity},
    }};
    for (const auto& [n, mode] : kNames)
        if (n == name) return mode;
    return std::nullopt;
}

// Normal is drawn by QPainter as source-over. Other modes composite pixel by pixel in straight
// colour: the backdrop is unpremultiplied, the source colour is divided by its alpha, the mode
// mixes the two, and the result is written back in the target's own format.
void BlendLayer(QImage& target, const QImage& layer, int offsetX, int offsetY, TzpBlendMode mode) {
    if (target.isNull() || layer.isNull()) return;
    if (mode == TzpBlendMode::Normal) {
        QPainter painter(&target);
        painter.drawImage(offsetX, offsetY, layer);
        return;
    }
    // The loop reads the layer as premultiplied 32-bit pixels. Any other format is converted into
    // a local copy.
    const QImage src = layer.format() == QImage::Format_ARGB32_Premultiplied
                           ? layer
                           : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultipliedTarget = target.format() == QImage::Format_ARGB32_Premultiplied;
    // RGB32, ARGB32 and ARGB32_Premultiplied are read directly as 32-bit QRgb rows; any other
    // format is converted first.
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32 && !premultipliedTarget)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = target.format() == QImage::Format_ARGB32_Premultiplied;
    // The overlap of the target with the layer placed at the offset. Example: offsetX = -5, layer
    // width 20, target width 10 gives x from 0 to 10, reading layer columns 5 to 14.
    const int x0 = std::max(0, offsetX), y0 = std::max(0, offsetY);
    const int x1 = std::min(target.width(), offsetX + src.width()), y1 = std::min(target.height(), offsetY + src.height());
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y - offsetY));
        for (int x = x0; x < x1; ++x) {
            const QRgb s = in[x - offsetX];
            const int sa = qAlpha(s);
            // A fully transparent source pixel leaves the target pixel as it is.
            if (sa == 0) continue;
            const QRgb d = premultiplied ? qUnpremultiply(out[x]) : out[x];
            const double as = sa / 255.0;
            // An RGB32 target has no alpha and counts as opaque.
            const double ab = target.hasAlphaChannel() ? qAlpha(d) / 255.0 : 1.0;
            // sa is above 0 here, so dividing the premultiplied channels by as is defined and
            // recovers the straight colour.
            const TzpRGB cs{qRed(s) / 255.0 / as, qGreen(s) / 255.0 / as, qBlue(s) / 255.0 / as};
            const TzpRGB cb{qRed(d) / 255.0, qGreen(d) / 255.0, qBlue(d) / 255.0};
            const TzpRGB mixed = Blend(mode, cb, cs);
            // The source colour where the backdrop is transparent, the mix where it is opaque.
            const TzpRGB c{(1 - ab) * cs.R + ab * mixed.R, (1 - ab) * cs.G + ab * mixed.G,
                           (1 - ab) * cs.B + ab * mixed.B};
            // The alpha of the union of both layers. Example: as = 0.5 and ab = 0.5 give 0.75.
            const double ar = as + ab - as * ab;
            // Source-over in straight colour: the backdrop weighted by (1 - as) * ab and the mixed
            // colour by as, divided by ar to unpremultiply. Example: as = 0.5, ab = 1, cb = 0.2, c
            // = 0.6 gives (0.1 + 0.3) / 1 = 0.4.
            const auto channel = [&](double cbv, double cv) {
                return ar > 0 ? ((1 - as) * ab * cbv + as * cv) / ar : 0.0;
            };
            const QRgb result = qRgba(ToByte(channel(cb.R, c.R)), ToByte(channel(cb.G, c.G)),
                                      ToByte(channel(cb.B, c.B)), ToByte(ar));
            out[x] = premultiplied ? qPremultiply(result) : result;
        }
    }
}

// The tag's bytes followed by one byte holding the mode's enumerator value.
Bytes BlendModeComment(TzpBlendMode mode) {
    Bytes out(kBlendModeTag.begin(), kBlendModeTag.end());
    out.push_back(static_cast<std::uint8_t>(mode));
    return out;
}

std::optional<TzpBlendMode> ReadBlendModeComment(std::span<const std::uint8_t> data) {
    // Only a body of exactly the tag plus one byte, starting with the tag, is a blend-mode
    // comment.
    if (data.size() != kBlendModeTag.size() + 1 ||
        std::memcmp(data.data(), kBlendModeTag.data(), kBlendModeTag.size()) != 0)
        return std::nullopt;
    const std::uint8_t value = data.back();
    // Values past the last enumerator are rejected, so the cast below always names a declared
    // mode.
    if (value > static_cast<std::uint8_t>(TzpBlendMode::Luminosity)) return std::nullopt;
    return static_cast<TzpBlendMode>(value);
}

}  // namespace tolvane
