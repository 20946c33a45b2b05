/*
 * Implements TextWidth for every measurer on top of its Advances, and the estimating measurer,
 * which derives every metric from one em height through fixed proportions.
 */
#include "platform/gdi/zpTextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace tolvane {

namespace {

constexpr double kAscent = 0.905;
constexpr double kDescent = 0.212;
constexpr double kAverageWidth = 0.5;
constexpr double kDefaultEm = 16;  // a height of 0 asks for the default size

// A metric rounded to whole units; the sizes of hostile fonts stop at the edge of 32 bits.
std::int32_t Whole(double v) {
    return static_cast<std::int32_t>(std::clamp(std::round(v), double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace

double TzpTextMeasurer::TextWidth(const TzpLogFont& font, std::u16string_view text) const {
    const std::vector<double> advances = Advances(font, text);
    return std::accumulate(advances.begin(), advances.end(), 0.0);
}

double TzpEstimatingTextMeasurer::EmHeight(const TzpLogFont& font) {
    // A negative height is the em height itself; a positive one is the cell height, divided by
    // ascent plus descent. Example: Height 20 gives 20 / 1.117, about 17.9; Height -20 gives 20.
    if (font.Height < 0) return -static_cast<double>(font.Height);
    if (font.Height > 0) return font.Height / (kAscent + kDescent);
    return kDefaultEm;
}

std::vector<double> TzpEstimatingTextMeasurer::Advances(const TzpLogFont& font, std::u16string_view text) const {
    // Every UTF-16 unit gets the same advance, so a surrogate pair gets two.
    const double advance = font.Width != 0 ? std::fabs(static_cast<double>(font.Width)) : EmHeight(font) * kAverageWidth;
    return std::vector<double>(text.size(), advance);
}

TzpTextMetrics TzpEstimatingTextMeasurer::Metrics(const TzpLogFont& font) const {
    const double em = EmHeight(font);
    TzpTextMetrics m;
    m.Ascent = Whole(em * kAscent);
    m.Descent = Whole(em * kDescent);
    // Height is built from the rounded parts so that Ascent + Descent equals it exactly. Example
    // at em 16: ascent round(14.48) = 14, descent round(3.392) = 3, height 17, internal leading 17
    // - 16 = 1.
    m.Height = Whole(static_cast<double>(m.Ascent) + m.Descent);
    m.InternalLeading = Whole(m.Height - std::round(em));
    m.AveCharWidth = Whole(font.Width != 0 ? std::fabs(double(font.Width)) : em * kAverageWidth);
    // The widest character is taken to be one em.
    m.MaxCharWidth = Whole(em);
    m.Weight = font.Weight;
    m.Italic = font.Italic;
    m.Underlined = font.Underline;
    m.StruckOut = font.StrikeOut;
    m.PitchAndFamily = font.PitchAndFamily;
    m.CharSet = font.CharSet;
    return m;
}

}  // namespace tolvane
