// Reduction of a true-colour picture to at most 256 palette entries, as a
// GIF file holds it. A picture of at most 256 distinct colours keeps them
// exactly; a richer one gets a palette by median cut over a histogram of
// its colours (of 5 bits per channel when it has more than 65536), each
// entry the mean of the pixels it stands for, and its pixels are mapped
// with Floyd-Steinberg error diffusion.
//
// Time and memory are bounded by the pixel count and the histogram's
// fixed largest size; no step depends on how the colours are spread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tolvane {

struct TzpPaletteColor {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    bool operator==(const TzpPaletteColor&) const = default;
};

inline constexpr int kMaxPaletteColors = 256;

struct TzpIndexedPicture {
    int Width = 0;
    int Height = 0;
    // At most kMaxPaletteColors entries; empty for an empty picture.
    std::vector<TzpPaletteColor> Palette;
    // One palette index per pixel, rows from the top.
    std::vector<std::uint8_t> Indices;
};

// Pixels are 0xAARRGGBB (the alpha byte is ignored), Width × Height of them
// in rows from the top. A size that does not match the pixels gives the
// empty picture.
TzpIndexedPicture IndexPicture(std::span<const std::uint32_t> pixels, int width, int height);

}  // namespace tolvane
