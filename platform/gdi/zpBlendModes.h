// Blend modes: how a translucent picture's colours combine with the pixels
// below it. Normal is plain source-over; the separable modes mix each
// channel by its own formula; Hue, Saturation, Color and Luminosity take
// those qualities from one side and the rest from the other.
//
// In a recorded metafile a mode other than Normal travels as a comment
// record (BlendModeComment) just before the alpha-blended bitmap it applies
// to; readers that do not know the comment draw the bitmap normally.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/zpPDFUtils.h"

class QImage;

namespace tolvane {

inline constexpr std::string_view kBlendModeTag = "TolvaneBlendMode1";

enum class TzpBlendMode : std::uint8_t {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight,
    Difference, Exclusion, Hue, Saturation, Color, Luminosity
};

// The mode of a name as PDF spells it (without the slash; "Compatible" is
// Normal); nullopt for a name that is none of them.
std::optional<TzpBlendMode> BlendModeFromName(std::string_view name);

// Composites the premultiplied layer (ARGB32_Premultiplied) onto the
// target (RGB32, ARGB32 or ARGB32_Premultiplied) with its top-left corner
// at offset, through the mode; the parts outside the target are left out.
void BlendLayer(QImage& target, const QImage& layer, int offsetX, int offsetY, TzpBlendMode mode);

// The comment record body that announces the mode of the next alpha blend,
// and its reading (nullopt for another comment).
Bytes BlendModeComment(TzpBlendMode mode);
std::optional<TzpBlendMode> ReadBlendModeComment(std::span<const std::uint8_t> data);

}  // namespace tolvane
