// The JBIG2 and JPEG 2000 codecs behind our wrappers: JPEG 2000 colours from
// the data or /ColorSpace, /Decode, the alpha channel under /SMaskInData;
// damaged data of either codec loses only its image, with one warning; sizes
// past the limits are refused before decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpStreamReader.h"
#include "render/images/zpJbig2Decode.h"
#include "render/images/zpJpxDecode.h"
#include "render/images/zpPDFImage.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

// Reads a fixture from the colour folder as raw bytes; the std::string is only a container on the
// way to Bytes.
Bytes FixtureBytes(const std::string& name) {
    const std::string data = test::ReadFile(test::FixturePath("colour/" + name));
    return Bytes(data.begin(), data.end());
}

// An image dictionary decoded with the data; warnings collected.
struct TDecoded {
    TzpPDFImageItem Item;
    // Every message passed to the context's Warn, in call order; the damage test requires exactly
    // one.
    std::vector<std::string> Warnings;
};

// Wraps the entries in an image XObject dictionary, parses it and decodes data with a context
// whose Warn appends to result.Warnings. If the text does not parse to a dictionary, the failure
// is recorded and an empty result returned, so the caller's checks fail instead of the test
// crashing.
TDecoded Decode(const std::string& entries, const Bytes& data) {
    TDecoded result;
    const std::string text = "<< /Type /XObject /Subtype /Image " + entries + " >>";
    TzpPDFStreamReader reader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0);
    const TzpPDFObjectPtr dict = reader.ReadObject();
    EXPECT_TRUE(dict && dict->IsDictionary()) << text;
    if (!dict || !dict->IsDictionary()) return result;
    TzpImageContext context;
    // The lambda holds a reference to result; it is only called during DecodeImageDict below,
    // while result is alive.
    context.Warn = [&result](const std::string& w) { result.Warnings.push_back(w); };
    result.Item = DecodeImageDict(static_cast<const TzpPDFDictObject&>(*dict), data, context);
    return result;
}

TEST(Jpx, DecodesColoursAndTheAlphaChannel) {
    const TzpJpxImage image = DecodeJpx(FixtureBytes("rgba.jp2"));
    EXPECT_EQ(image.Width, 64);
    EXPECT_EQ(image.Height, 48);
    // Components counts colour channels only. The alpha channel is kept apart in Alpha, one byte
    // per pixel.
    EXPECT_EQ(image.Components, 3);
    EXPECT_EQ(image.Color, TzpJpxColor::RGB);
    // 64 × 48 = 3072 alpha bytes, one per pixel, in rows of 64.
    ASSERT_EQ(image.Alpha.size(), 64u * 48u);
    EXPECT_EQ(image.Alpha[0], 0);               // outside the ellipse
    // Index 24 × 64 + 32 = 1568 is pixel (32, 24), the same pixel the dictionary cases read below.
    EXPECT_EQ(image.Alpha[24 * 64 + 32], 255);  // its middle
    // The yellow ellipse in the middle of the picture (lossless).
    const std::uint8_t* middle = &image.Samples[(24 * 64 + 32) * 3];
    // Samples hold three bytes per pixel, so the middle pixel starts at 1568 × 3; lossless data
    // lets these be compared exactly.
    EXPECT_EQ(middle[0], 250);
    EXPECT_EQ(middle[1], 240);
    EXPECT_EQ(middle[2], 30);
}

TEST(Jpx, ImageDictionaries) {
    const Bytes rgba = FixtureBytes("rgba.jp2");
    // The trailing space lets each case's entries be appended directly.
    const std::string size = "/Width 64 /Height 48 /BitsPerComponent 8 /Filter /JPXDecode ";
    struct Case {
        const char* Name;
        std::string Entries;
        TzpPixel Middle;   // pixel (32, 24), alpha included
        int CornerAlpha;   // of pixel (0, 0)
    };
    // /Decode [1 0 ...] inverts each component: 255 − 250 = 5, 255 − 240 = 15, 255 − 30 = 225.
    // /SMaskInData 1 turns the data's alpha into the pixels' alpha, so the corner outside the
    // ellipse becomes 0. Without it, or with 0, every pixel stays opaque. A one-component
    // /ColorSpace against three components in the data changes nothing and gives no warning.
    const Case cases[] = {
        {"colour from the data", "", MakePixel(250, 240, 30), 255},
        {"alpha as soft mask", "/SMaskInData 1", MakePixel(250, 240, 30), 0},
        {"/SMaskInData 0", "/SMaskInData 0", MakePixel(250, 240, 30), 255},
        {"/Decode inverts", "/Decode [1 0 1 0 1 0]", MakePixel(5, 15, 225), 255},
        {"a /ColorSpace of another size", "/ColorSpace /DeviceGray", MakePixel(250, 240, 30), 255},
        {"/ColorSpace that fits", "/ColorSpace /DeviceRGB", MakePixel(250, 240, 30), 255},
    };
    for (const Case& c : cases) {
        const TDecoded d = Decode(size + c.Entries, rgba);
        // ASSERT stops at the first case that fails to decode, since the pixel reads below would
        // be meaningless.
        ASSERT_EQ(d.Item.Kind, TzpImageKind::ikDecoded) << c.Name << ": " << d.Item.Problem;
        EXPECT_EQ(d.Item.Bitmap.Pixel(32, 24), c.Middle) << c.Name;
        EXPECT_EQ(PixelAlpha(d.Item.Bitmap.Pixel(0, 0)), c.CornerAlpha) << c.Name;
        EXPECT_TRUE(d.Warnings.empty()) << c.Name;
    }
}

TEST(ImageCodecs, DamagedDataLosesTheImageWithAWarning) {
    // Keeping only the first 300 bytes cuts the coded data short.
    Bytes truncated = FixtureBytes("rgb.jp2");
    truncated.resize(300);
    struct Case {
        const char* Name;
        std::string Entries;
        Bytes Data;
        const char* Told;
    };
    // Bytes(64, 0x41) is 64 copies of one byte, valid in neither format. The last case has no
    // bytes at all, so there is no page to find.
    const Case cases[] = {
        {"truncated JPEG 2000", "/Width 96 /Height 64 /BitsPerComponent 8 /Filter /JPXDecode", truncated,
         "JPEG 2000 data"},
        {"JPEG 2000 garbage", "/Width 8 /Height 8 /BitsPerComponent 8 /Filter /JPXDecode", Bytes(64, 0x41),
         "JPEG 2000 data"},
        {"JBIG2 garbage", "/Width 8 /Height 8 /BitsPerComponent 1 /Filter /JBIG2Decode", Bytes(64, 0x41),
         "JBIG2 data"},
        {"JBIG2 without a page", "/Width 8 /Height 8 /BitsPerComponent 1 /Filter /JBIG2Decode", Bytes(),
         "JBIG2 data"},
    };
    for (const Case& c : cases) {
        const TDecoded d = Decode(c.Entries, c.Data);
        EXPECT_FALSE(d.Item.HasGraphic()) << c.Name;
        // Exactly one warning per damaged image: neither silence nor one message per stage.
        ASSERT_EQ(d.Warnings.size(), 1u) << c.Name;
        EXPECT_NE(d.Warnings[0].find(c.Told), std::string::npos) << c.Name << ": " << d.Warnings[0];
    }
}

TEST(Jbig2, SizesPastTheLimitAreRefusedBeforeDecoding) {
    const Bytes nothing;
    // 2^20 by 2^20 is 2^40 pixels. The data is empty, so the refusal must come from the sizes
    // alone, before any decoding.
    EXPECT_THROW(DecodeJbig2(nothing, {}, 1 << 20, 1 << 20), ELimitExceeded);
    // A zero size is refused with the same exception type as an oversized one.
    EXPECT_THROW(DecodeJbig2(nothing, {}, 0, 10), ELimitExceeded);
    // A page information segment that declares 2^31 × 2^31 pixels.
    const std::uint8_t huge[] = {0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19,  0x80, 0, 0, 0, 0x80, 0, 0, 0,
                                 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0,   0,    0, 0, 0};
    // Here the size arguments are small, so any refusal comes from the page size declared in the
    // data. Only the base Exception type is required.
    EXPECT_THROW(DecodeJbig2(huge, {}, 8, 8), Exception);
}

}  // namespace
}  // namespace tolvane
