// Image samples: unpacking at every bit depth, the /Decode mapping, colour
// conversion of each family, palettes, and the sizes refused up front.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "render/images/zpImageSamples.h"

namespace tolvane {
namespace {

// Each value is narrowed to uint8_t, so a value above 255 would wrap modulo 256; every case here
// stays in 0..255.
Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The pixels of an image as 0xRRGGBB, rows from the top.
std::vector<std::uint32_t> Pixels(const TzpRasterImage& image) {
    // Row-major order, top row first, so the Expected lists in the cases below read left to right
    // and then down.
    std::vector<std::uint32_t> out;
    // Masking with 0xFFFFFF drops the alpha byte, so expected values are compared as plain
    // 0xRRGGBB.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(image.Pixel(x, y) & 0xFFFFFFu);
    return out;
}

// HiVal is computed from palette.size() before the move, since the moved-from vector can no longer
// be relied on; an empty palette would give HiVal -1.
TzpImageColorSpace Indexed(std::vector<std::uint32_t> palette) {
    TzpImageColorSpace cs = TzpImageColorSpace::Make(TzpImageColorFamily::Indexed, 1);
    cs.HiVal = static_cast<int>(palette.size()) - 1;
    cs.Palette = std::move(palette);
    return cs;
}

// Count is how many samples UnpackRow is asked for, which can exceed what Row holds; Expected is
// the whole output buffer afterwards.
struct UnpackCase {
    const char* Name;
    int Bpc;
    Bytes Row;
    std::size_t Count;
    std::vector<std::uint16_t> Expected;
};

class ImageUnpackRow : public testing::TestWithParam<UnpackCase> {};

TEST_P(ImageUnpackRow, ReadsSamplesMostSignificantFirst) {
    const UnpackCase& c = GetParam();
    // Prefilling with 0xEEEE shows which samples UnpackRow actually writes: the zeros expected in
    // the short cases prove that samples past the end of Row are written as zero, not left
    // untouched.
    std::vector<std::uint16_t> out(c.Count, 0xEEEE);
    UnpackRow(c.Row, c.Bpc, out);
    EXPECT_EQ(out, c.Expected);
}

// Samples are read from the high bits down. For example, two_bits reads 0b00011011 as 00, 01, 10,
// 11, which gives 0, 1, 2, 3, and then takes 3 from the top bits of the next byte.
// short_sixteen_bit_sample has only its high byte, 0xAB, so it reads as 0xAB00.
INSTANTIATE_TEST_SUITE_P(
    ImageDepths, ImageUnpackRow,
    testing::Values(UnpackCase{"one_bit", 1, B({0b10110000, 0x80}), 9, {1, 0, 1, 1, 0, 0, 0, 0, 1}},
                    UnpackCase{"two_bits", 2, B({0b00011011, 0b11000000}), 5, {0, 1, 2, 3, 3}},
                    UnpackCase{"four_bits", 4, B({0x1F, 0xA0}), 3, {1, 15, 10}},
                    UnpackCase{"eight_bits", 8, B({0, 127, 255}), 3, {0, 127, 255}},
                    UnpackCase{"sixteen_bits_big_endian", 16, B({0x12, 0x34, 0xFF, 0x01}), 2, {0x1234, 0xFF01}},
                    UnpackCase{"short_row_reads_zeros", 8, B({9}), 3, {9, 0, 0}},
                    UnpackCase{"short_sixteen_bit_sample", 16, B({0xAB}), 2, {0xAB00, 0}},
                    UnpackCase{"short_one_bit_row", 1, B({0xFF}), 10, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty Decode leaves the default mapping in place.
struct BitmapCase {
    const char* Name;
    TzpImageColorSpace Space;
    int Bpc;
    int Width;
    int Height;
    Bytes Data;
    std::vector<double> Decode;
    std::vector<std::uint32_t> Expected;
};

class ImageBuildBitmap : public testing::TestWithParam<BitmapCase> {};

// Size is checked before the pixels, so a wrong size fails with a clear message rather than a long
// list mismatch.
TEST_P(ImageBuildBitmap, GivesTheExpectedPixels) {
    const BitmapCase& c = GetParam();
    const TzpRasterImage image = BuildBitmap(c.Data, c.Width, c.Height, c.Bpc, c.Space, c.Decode);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.Width(), c.Width);
    EXPECT_EQ(image.Height(), c.Height);
    EXPECT_EQ(Pixels(image), c.Expected);
}

// Shared by the cases below; Make takes the family and its number of components.
const TzpImageColorSpace kGray = TzpImageColorSpace::Gray();
const TzpImageColorSpace kRGB = TzpImageColorSpace::RGB();
const TzpImageColorSpace kCMYK = TzpImageColorSpace::CMYK();
const TzpImageColorSpace kSeparation = TzpImageColorSpace::Make(TzpImageColorFamily::Separation, 1);
const TzpImageColorSpace kDeviceN2 = TzpImageColorSpace::Make(TzpImageColorFamily::DeviceN, 2);
const TzpImageColorSpace kLab = TzpImageColorSpace::Make(TzpImageColorFamily::Lab, 3);

// Samples scale to 0..255 by their maximum value. For example, gray4_middle 0x58 gives 5 × 17 =
// 0x55 and 8 × 17 = 0x88, and in rgb16 0x00FF becomes 1 only because all 16 bits are used.
// cmyk8_adds_black: c 128 + k 127 saturates to 0, and y 0 + k 127 gives 255 - 127 = 0x80. devicen:
// 100 + 55 = 155 inked, so 0x64. indexed4: 0x2F unpacks to 2 and 15, and 15 clamps to HiVal 2.
// indexed_decode_reversed: Decode [1 0] turns sample 0 into index 1.
INSTANTIATE_TEST_SUITE_P(
    ImageSpaces, ImageBuildBitmap,
    testing::Values(
        // 2 x 2 gray bytes 00 FF FF 00: a checkerboard.
        BitmapCase{"gray8_checkerboard", kGray, 8, 2, 2, B({0, 255, 255, 0}), {},
                   {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}},
        BitmapCase{"rgb8_red_pixel", kRGB, 8, 1, 1, B({255, 0, 0}), {}, {0xFF0000}},
        // 1 bit, 4 wide: one byte per row, its high four bits.
        BitmapCase{"gray1_four_wide_rows_start_on_a_byte", kGray, 1, 4, 2, B({0b10101111, 0b01011111}), {},
                   {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF}},
        // 1 bit, 12 wide: two bytes per row.
        BitmapCase{"gray1_twelve_wide_takes_two_bytes",
                   kGray, 1, 12, 1, B({0xF0, 0x80}), {},
                   {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF, 0, 0, 0}},
        BitmapCase{"gray2_levels", kGray, 2, 4, 1, B({0b00011011}), {}, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
        BitmapCase{"gray4_levels", kGray, 4, 2, 1, B({0x0F}), {}, {0x000000, 0xFFFFFF}},
        BitmapCase{"gray4_middle", kGray, 4, 2, 1, B({0x58}), {}, {0x555555, 0x888888}},
        BitmapCase{"rgb16_uses_full_precision", kRGB, 16, 1, 1, B({0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF}), {},
                   {0xFF8001}},
        BitmapCase{"rgb2_levels", kRGB, 2, 1, 1, B({0b11100100}), {}, {0xFFAA55}},
        BitmapCase{"cmyk8_primaries", kCMYK, 8, 3, 1, B({255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255}), {},
                   {0x00FFFF, 0xFF00FF, 0x000000}},
        // 255 - min(255, c + k) per channel, as the vector colour operators do.
        BitmapCase{"cmyk8_adds_black", kCMYK, 8, 1, 1, B({128, 128, 0, 127}), {}, {0x000080}},
        BitmapCase{"gray1_decode_inverted", kGray, 1, 8, 1, B({0b11110000}), {1, 0},
                   {0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        BitmapCase{"gray8_decode_range", kGray, 8, 2, 1, B({0, 255}), {0.5, 1}, {0x808080, 0xFFFFFF}},
        BitmapCase{"rgb8_decode_inverts_one_channel", kRGB, 8, 1, 1, B({0, 0, 0}), {1, 0, 0, 1, 0, 1},
                   {0xFF0000}},
        BitmapCase{"decode_too_short_is_ignored", kGray, 8, 1, 1, B({255}), {1}, {0xFFFFFF}},
        BitmapCase{"separation_tint_is_ink", kSeparation, 8, 3, 1, B({0, 128, 255}), {},
                   {0xFFFFFF, 0x7F7F7F, 0x000000}},
        BitmapCase{"devicen_inks_add_up", kDeviceN2, 8, 2, 1, B({100, 55, 0, 0}), {}, {0x646464, 0xFFFFFF}},
        BitmapCase{"lab_white_and_black", kLab, 8, 2, 1, B({255, 128, 128, 0, 128, 128}),
                   {0, 100, -128, 127, -128, 127}, {0xFFFFFF, 0x000000}},
        BitmapCase{"indexed1_two_entries", Indexed({0x112233, 0xAABBCC}), 1, 3, 1, B({0b01000000}), {},
                   {0x112233, 0xAABBCC, 0x112233}},
        BitmapCase{"indexed4_past_hival_clamps", Indexed({0x010101, 0x020202, 0x030303}), 4, 2, 1, B({0x2F}), {},
                   {0x030303, 0x030303}},
        BitmapCase{"indexed8", Indexed({0xFF0000, 0x00FF00, 0x0000FF}), 8, 3, 1, B({2, 0, 1}), {},
                   {0x0000FF, 0xFF0000, 0x00FF00}},
        BitmapCase{"indexed_decode_reversed", Indexed({0xFF0000, 0x00FF00}), 1, 2, 1, B({0b01000000}), {1, 0},
                   {0x00FF00, 0xFF0000}},
        BitmapCase{"short_data_pads_with_zero_samples", kGray, 8, 2, 2, B({255, 255, 255}), {},
                   {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000}},
        BitmapCase{"no_data_at_all", kRGB, 8, 1, 2, B({}), {}, {0x000000, 0x000000}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The hue checks ask only that the named channel exceed the others twofold, so they hold under
// small changes to the conversion; only the neutral gray is pinned exactly.
TEST(ImageLabToRgb, MapsTheAxesToTheirHues) {
    const TzpPixel red = LabToRgb(50, 80, 60), blue = LabToRgb(40, 50, -90), green = LabToRgb(60, -70, 60);
    EXPECT_GT(qRed(red), 2 * qBlue(red));
    EXPECT_GT(qRed(red), 2 * qGreen(red));
    EXPECT_GT(qBlue(blue), 2 * qGreen(blue));
    EXPECT_GT(qGreen(green), 2 * qRed(green));
    EXPECT_EQ(LabToRgb(50, 0, 0) & 0xFFFFFF, 0x777777u);  // mid gray (L* 50 is sRGB 119)
}

// Each palette entry takes as many Lookup bytes as Base has components, and HiVal + 1 entries are
// expected.
struct PaletteCase {
    const char* Name;
    TzpImageColorSpace Base;
    Bytes Lookup;
    int HiVal;
    std::vector<std::uint32_t> Expected;
};

class ImageExpandPalette : public testing::TestWithParam<PaletteCase> {};

// ExpandPalette returns each entry as 0xRRGGBB, already converted from Base.
TEST_P(ImageExpandPalette, ConvertsEveryEntry) {
    const PaletteCase& c = GetParam();
    EXPECT_EQ(ExpandPalette(c.Lookup, c.Base, c.HiVal), c.Expected);
}

// short_lookup: with RGB and HiVal 2, entry 1 gets only the byte 8, so 0x080000, and entry 2 gets
// no bytes and comes out black. A HiVal of 400 is clamped to 255, giving 256 entries. A negative
// HiVal still yields one entry.
INSTANTIATE_TEST_SUITE_P(
    ImageBases, ImageExpandPalette,
    testing::Values(PaletteCase{"rgb", kRGB, B({1, 2, 3, 4, 5, 6}), 1, {0x010203, 0x040506}},
                    PaletteCase{"gray", kGray, B({0, 128, 255}), 2, {0x000000, 0x808080, 0xFFFFFF}},
                    PaletteCase{"cmyk", kCMYK, B({255, 0, 0, 0, 0, 0, 0, 255}), 1, {0x00FFFF, 0x000000}},
                    PaletteCase{"short_lookup_gives_black", kRGB, B({9, 9, 9, 8}), 2, {0x090909, 0x080000, 0x000000}},
                    PaletteCase{"hival_beyond_255_is_clamped", kGray, B({7}), 400, [] {
                                    std::vector<std::uint32_t> p(256, 0);
                                    p[0] = 0x070707;
                                    return p;
                                }()},
                    PaletteCase{"negative_hival_gives_one_entry", kRGB, B({1, 2, 3}), -5, {0x010203}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The row size is width × components × bpc bits, rounded up to bytes: 9 × 1 × 1 = 9 bits needs 2
// bytes, 3 × 3 × 16 = 144 bits is 18 bytes, and 5 × 4 × 2 = 40 bits is 5 bytes.
TEST(ImageRowBytes, RefusesSizesOutOfRange) {
    EXPECT_EQ(ImageRowBytes(8, 1, 1), 1u);
    EXPECT_EQ(ImageRowBytes(9, 1, 1), 2u);
    EXPECT_EQ(ImageRowBytes(3, 3, 16), 18u);
    EXPECT_EQ(ImageRowBytes(5, 4, 2), 5u);
    // INT32_MAX × 32 × 16 bits is INT32_MAX × 64 bytes, which is accepted and needs a 64-bit
    // size_t to hold.
    EXPECT_EQ(ImageRowBytes(std::numeric_limits<std::int32_t>::max(), 32, 16),
              std::size_t{std::numeric_limits<std::int32_t>::max()} * 64);
    // A width of zero or less, a width of 2^40, zero components or more than kMaxImageComponents,
    // and any bpc outside 1, 2, 4, 8 and 16 all give a false result.
    EXPECT_FALSE(ImageRowBytes(0, 1, 8));
    EXPECT_FALSE(ImageRowBytes(-4, 1, 8));
    EXPECT_FALSE(ImageRowBytes(std::int64_t{1} << 40, 1, 8));
    EXPECT_FALSE(ImageRowBytes(4, 0, 8));
    EXPECT_FALSE(ImageRowBytes(4, kMaxImageComponents + 1, 8));
    for (const int bpc : {0, 3, 5, 7, 12, 32}) EXPECT_FALSE(ImageRowBytes(4, 1, bpc)) << bpc;
    // BuildBitmap refuses such sizes up front: bpc 3 and height 0 each give a null image. These
    // calls also leave the Decode argument defaulted.
    EXPECT_TRUE(BuildBitmap(B({1, 2, 3}), 1, 1, 3, kRGB).IsNull());
    EXPECT_TRUE(BuildBitmap(B({1, 2, 3}), 1, 0, 8, kRGB).IsNull());
}

// MaskLevels gives one flag per possible sample value (2^bpc of them). By default the upper half
// is on, so 2-bit values 2 and 3 are on; Decode [1 0] swaps the 1-bit flags.
TEST(ImageMaskLevels, DecodeDecidesWhichSamplesAreOn) {
    EXPECT_EQ(MaskLevels(1, {}), (std::vector<bool>{false, true}));
    const std::vector<double> inverted{1, 0};
    EXPECT_EQ(MaskLevels(1, inverted), (std::vector<bool>{true, false}));
    EXPECT_EQ(MaskLevels(2, {}), (std::vector<bool>{false, false, true, true}));
}

}  // namespace
}  // namespace tolvane
