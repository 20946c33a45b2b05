// Enumerations of the document component.
#pragma once

#include <cstdint>

namespace tolvane {

enum class TzpPDFVersion : std::uint8_t {
    pvPDF10, pvPDF11, pvPDF12, pvPDF13, pvPDF14, pvPDF15, pvPDF16, pvPDF17, pvPDF20
};

enum class TzpPageMode : std::uint8_t { pmNone, pmUseOutlines, pmUseThumbs, pmFullScreen, pmUseAttachments };

enum class TzpPageLayout : std::uint8_t {
    plNone, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight
};

enum class TzpMeasurementUnit : std::uint8_t { muPixels, muPoints, muInches, muMM, muTwips };

// The screen's pixels per inch on this platform.
inline constexpr int ScreenDPI = 96;

}  // namespace tolvane
