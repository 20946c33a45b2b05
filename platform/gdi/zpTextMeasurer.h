// The seam between device contexts and the font service: a device context
// asks its text measurer for character advances and font metrics. Every
// length is in the units of the logical font's height (logical units for a
// device context). Without a measurer of their own, device contexts use the
// estimating measurer below, which knows no real font.
#pragma once

#include <string_view>
#include <vector>

#include "platform/gdi/zpGdiTypes.h"

namespace tolvane {

class TzpTextMeasurer {
public:
    virtual ~TzpTextMeasurer() = default;
    // The advance of every UTF-16 unit of the text, in order.
    virtual std::vector<double> Advances(const TzpLogFont& font, std::u16string_view text) const = 0;
    virtual TzpTextMetrics Metrics(const TzpLogFont& font) const = 0;
    // The sum of the advances.
    double TextWidth(const TzpLogFont& font, std::u16string_view text) const;
};

// Proportions of a typical sans-serif face: ascent 0.905 em, descent 0.212 em,
// every character half an em wide (the font's Width when it gives one).
class TzpEstimatingTextMeasurer final : public TzpTextMeasurer {
public:
    std::vector<double> Advances(const TzpLogFont& font, std::u16string_view text) const override;
    TzpTextMetrics Metrics(const TzpLogFont& font) const override;
    // The em height a logical font asks for (its cell height less the leading when Height > 0).
    static double EmHeight(const TzpLogFont& font);
};

}  // namespace tolvane
