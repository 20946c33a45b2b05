/*
 * Resolves a TColor to an RGB value, looking system colours up by index in a fixed table.
 */
#include "platform/vcl/zpVclTypes.h"

#include <array>

namespace tolvane {

TColorRef ColorToRGB(TColor color) {
    // The classic Windows scheme, by system colour index.
    static constexpr std::array<TColorRef, 25> kSystem = {
        RGBColor(200, 200, 200), RGBColor(0, 0, 0),       RGBColor(153, 180, 209), RGBColor(191, 205, 219),
        RGBColor(240, 240, 240), RGBColor(255, 255, 255), RGBColor(100, 100, 100), RGBColor(0, 0, 0),
        RGBColor(0, 0, 0),       RGBColor(0, 0, 0),       RGBColor(180, 180, 180), RGBColor(244, 247, 252),
        RGBColor(171, 171, 171), RGBColor(0, 120, 215),   RGBColor(255, 255, 255), RGBColor(240, 240, 240),
        RGBColor(160, 160, 160), RGBColor(109, 109, 109), RGBColor(0, 0, 0),       RGBColor(0, 0, 0),
        RGBColor(255, 255, 255), RGBColor(105, 105, 105), RGBColor(227, 227, 227), RGBColor(0, 0, 0),
        RGBColor(255, 255, 225)};
    const auto bits = static_cast<std::uint32_t>(color);
    if (bits & 0x80000000u) {
        // The low byte is the index, so clWindow gives index 5; an index past the last entry gives
        // black.
        const std::uint32_t index = bits & 0xFF;
        return index < kSystem.size() ? kSystem[index] : 0;
    }
    // This check comes before the mask, because otherwise clNone's low three bytes would be
    // returned as a colour.
    if (color == clNone || color == clDefault) return 0;
    // The mask drops the high byte, so clRed stays 0x0000FF.
    return bits & 0x00FFFFFF;
}

}  // namespace tolvane
