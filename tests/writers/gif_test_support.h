// Shared by the GIF tests: a GIF file read back with giflib's own reader
// (DGifSlurp), its first image as 0xRRGGBB pixels.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::giftest {

// Read is true only when the first image covers the whole logical screen, has a colour table, and
// every raster index lies inside that table. Otherwise Pixels may be empty or partial.
struct TGifPicture {
    bool Read = false;
    int Width = 0;
    int Height = 0;
    int Images = 0;
    int PaletteSize = 0;  // entries of the colour table in the file
    std::vector<std::uint32_t> Pixels;
    // Pixels are row-major. at() throws for a point outside the picture instead of reading past
    // the end.
    std::uint32_t At(int x, int y) const { return Pixels.at(static_cast<std::size_t>(y) * Width + x); }
};

inline TGifPicture ReadGif(const std::string& path) {
    TGifPicture out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // If the file cannot be opened, the default picture comes back with Read false and no sizes.
    if (gif == nullptr) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& image = gif->SavedImages[0];
        // The image's own colour table takes precedence. The global table is used only when the
        // image has none.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        out.Width = gif->SWidth;
        out.Height = gif->SHeight;
        out.Images = gif->ImageCount;
        out.PaletteSize = map != nullptr ? map->ColorCount : 0;
        // Pixels are compared against whole pages, so an image placed at an offset or smaller than
        // the screen is not decoded.
        const bool whole = image.ImageDesc.Left == 0 && image.ImageDesc.Top == 0 &&
                           image.ImageDesc.Width == out.Width && image.ImageDesc.Height == out.Height;
        if (map != nullptr && whole) {
            out.Read = true;
            const std::size_t count = static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height);
            for (std::size_t i = 0; i < count && out.Read; ++i) {
                const int index = image.RasterBits[i];
                // An index beyond the table ends decoding with Read false, leaving the pixels
                // gathered so far.
                if (index >= map->ColorCount) {
                    out.Read = false;
                    break;
                }
                const GifColorType& c = map->Colors[index];
                out.Pixels.push_back((std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue);
            }
        }
    }
    // Once the open has succeeded, the handle is closed on every path, whether the slurp succeeded
    // or not.
    DGifCloseFile(gif, &error);
    return out;
}

}  // namespace tolvane::giftest
