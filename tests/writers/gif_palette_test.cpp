// The palette reduction of the GIF writer: pictures of up to 256 colours
// kept exactly, richer ones reduced to 256 entries whose error diffusion
// keeps the local mean of the colours, and the degenerate sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "writers/zpGIFPalette.h"

namespace tolvane {
namespace {

std::uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// width × height pixels of the colour the function gives for (x, y).
template <class F>
TPicture Make(int width, int height, F colour) {
    TPicture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Pixels.push_back(colour(x, y));
    return p;
}

int Channel(std::uint32_t p, int c) { return static_cast<int>((p >> (16 - 8 * c)) & 0xFF); }
int Channel(const TzpPaletteColor& p, int c) { return c == 0 ? p.R : c == 1 ? p.G : p.B; }

TEST(GIFPalette, PicturesOfFewColoursKeepThemExactly) {
    struct TCase {
        const char* Name;
        TPicture Picture;
        std::size_t Colours;
    };
    const TCase cases[] = {
        {"1x1", Make(1, 1, [](int, int) { return Rgb(12, 34, 56); }), 1},
        {"one colour, alpha ignored", Make(7, 3, [](int x, int) { return (Rgb(1, 2, 3) & 0xFFFFFF) | (x % 2 ? 0 : 0xFF000000u); }), 1},
        {"three colours", Make(9, 4, [](int x, int y) { return (x + y) % 3 == 0 ? Rgb(255, 255, 255) : (x + y) % 3 == 1 ? Rgb(255, 0, 0) : Rgb(0, 0, 1); }), 3},
        {"grey ramp of 256", Make(256, 2, [](int x, int) { return Rgb(x, x, x); }), 256},
        {"256 close colours", Make(16, 16, [](int x, int y) { return Rgb(100 + x % 2, 100 + y, 100 + x / 2); }), 256},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TzpIndexedPicture out = IndexPicture(c.Picture.Pixels, c.Picture.Width, c.Picture.Height);
        EXPECT_EQ(out.Width, c.Picture.Width);
        EXPECT_EQ(out.Height, c.Picture.Height);
        ASSERT_EQ(out.Palette.size(), c.Colours);
        ASSERT_EQ(out.Indices.size(), c.Picture.Pixels.size());
        for (std::size_t i = 0; i < out.Indices.size(); ++i) {
            ASSERT_LT(out.Indices[i], out.Palette.size());
            const TzpPaletteColor& got = out.Palette[out.Indices[i]];
            const std::uint32_t want = c.Picture.Pixels[i];
            ASSERT_EQ(got, (TzpPaletteColor{std::uint8_t(Channel(want, 0)), std::uint8_t(Channel(want, 1)),
                                            std::uint8_t(Channel(want, 2))}))
                << "pixel " << i;
        }
    }
}

TEST(GIFPalette, EmptyOrMismatchedSizesGiveTheEmptyPicture) {
    const std::vector<std::uint32_t> six(6, Rgb(1, 1, 1));
    struct TCase {
        int Width, Height;
        std::size_t Pixels;
    };
    for (const TCase c : {TCase{0, 0, 0}, TCase{0, 5, 0}, TCase{2, 2, 6}, TCase{-2, -3, 6}, TCase{4, 2, 6}}) {
        const TzpIndexedPicture out = IndexPicture(std::span(six).first(c.Pixels), c.Width, c.Height);
        EXPECT_EQ(out.Width, 0);
        EXPECT_TRUE(out.Palette.empty());
        EXPECT_TRUE(out.Indices.empty());
    }
}

// Richer pictures: 256 entries, a small error per pixel, and, thanks to the
// error diffusion, the mean of every inner 8 × 8 block close to the source's.
TEST(GIFPalette, RichPicturesGetAGoodPaletteWithErrorDiffusion) {
    std::mt19937 random(7);
    struct TCase {
        const char* Name;
        TPicture Picture;
        double MeanError;   // mean absolute difference per channel
        double BlockError;  // largest difference of an 8 × 8 block's mean, per channel
    };
    const TCase cases[] = {
        {"256 greys and red", Make(257, 8, [](int x, int) { return x < 256 ? Rgb(x, x, x) : Rgb(255, 0, 0); }), 0.5, 1.0},
        {"two-way gradient", Make(256, 256, [](int x, int y) { return Rgb(x, y, 255 - (x + y) / 2); }), 8.0, 2.0},
        {"noise", Make(128, 128, [&](int, int) { return Rgb(random() % 256, random() % 256, random() % 256); }), 40.0, 12.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPicture& in = c.Picture;
        const TzpIndexedPicture out = IndexPicture(in.Pixels, in.Width, in.Height);
        ASSERT_EQ(out.Palette.size(), 256u);
        ASSERT_EQ(out.Indices.size(), in.Pixels.size());
        double total = 0;
        for (std::size_t i = 0; i < in.Pixels.size(); ++i)
            for (int ch = 0; ch < 3; ++ch) total += std::abs(Channel(out.Palette[out.Indices[i]], ch) - Channel(in.Pixels[i], ch));
        EXPECT_LT(total / (3.0 * in.Pixels.size()), c.MeanError);
        double worst = 0;
        // Blocks on the picture's edges are left out: there the colours reach
        // the ends of their range, beyond the means the palette holds.
        for (int by = 8; by + 16 <= in.Height; by += 8) {
            for (int bx = 8; bx + 16 <= in.Width; bx += 8) {
                for (int ch = 0; ch < 3; ++ch) {
                    double source = 0, mapped = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x) {
                            const std::size_t i = static_cast<std::size_t>(y) * in.Width + x;
                            source += Channel(in.Pixels[i], ch);
                            mapped += Channel(out.Palette[out.Indices[i]], ch);
                        }
                    worst = std::max(worst, std::abs(source - mapped) / 64);
                }
            }
        }
        EXPECT_LT(worst, c.BlockError);
        // Every entry stands for some pixels: no entry is wasted.
        EXPECT_EQ(std::set<std::uint8_t>(out.Indices.begin(), out.Indices.end()).size(), 256u);
    }
}

TEST(GIFPalette, LargePicturesOfManyColoursStayQuick) {
    // A page-sized picture of 2^24 / 64 distinct colours.
    const TPicture in = Make(1024, 1024, [](int x, int y) { return Rgb(x & 0xFF, y & 0xFF, ((x >> 8) << 6) | ((y >> 8) << 4)); });
    const auto start = std::chrono::steady_clock::now();
    const TzpIndexedPicture out = IndexPicture(in.Pixels, in.Width, in.Height);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out.Palette.size(), 256u);
    EXPECT_EQ(out.Indices.size(), in.Pixels.size());
    EXPECT_LT(seconds, 10.0);
}

}  // namespace
}  // namespace tolvane
