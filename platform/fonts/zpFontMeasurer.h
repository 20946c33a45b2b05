// The text measurer of device contexts backed by real faces: advances and
// metrics come from the font service, in the units of the logical font.
#pragma once

#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpTextMeasurer.h"

namespace tolvane {

class TzpFontMeasurer final : public TzpTextMeasurer {
public:
    explicit TzpFontMeasurer(const TzpFontService& fonts = TzpFontService::Default()) : FFonts(fonts) {}
    std::vector<double> Advances(const TzpLogFont& font, std::u16string_view text) const override {
        return FFonts.Advances(font, text);
    }
    TzpTextMetrics Metrics(const TzpLogFont& font) const override { return FFonts.TextMetrics(font); }

private:
    const TzpFontService& FFonts;
};

}  // namespace tolvane
