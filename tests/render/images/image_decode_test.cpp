// Image dictionaries decoded: colour spaces as files write them, the filter
// chains with predictors, JPEG data kept or decoded, facsimile data, the
// masks, inline images, and hostile sizes and values.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/zpFilters.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpStreamReader.h"
#include "platform/vcl/zpJPEGCodec.h"
#include "render/images/zpImageFilters.h"
#include "render/images/zpPDFImage.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using namespace std::string_literals;

// Parses one object from the text, with the reader starting at offset 0. Null or non-dictionary
// results are left for the callers to handle.
TzpPDFObjectPtr Parse(const std::string& text) {
    TzpPDFStreamReader reader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0);
    return reader.ReadObject();
}

// Takes ownership of the parsed object as a dictionary. Anything else is freed here and null
// returned, which the stream constructor and Images::Decode callers must expect.
std::unique_ptr<TzpPDFDictObject> ParseDict(const std::string& text) {
    TzpPDFObjectPtr object = Parse(text);
    if (!object || !object->IsDictionary()) return nullptr;
    return std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(object.release()));
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Pixels in row-major order as the raster's 32-bit values. Without withAlpha the top byte is
// masked off, so the expectations are written as plain 0xRRGGBB.
std::vector<std::uint32_t> Pixels(const TzpRasterImage& image, bool withAlpha = false) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(withAlpha ? image.Pixel(x, y) : image.Pixel(x, y) & 0xFFFFFFu);
    return out;
}

// Objects for references (document id 0, generation 0) and the decoder's context.
class Images {
public:
    // The context's store points at FStore, so "N 0 R" in any dictionary passed to Decode finds
    // the objects added through Object and Stream. The context must not be used after this Images
    // is gone.
    Images() { Context.Store = &FStore; }

    // Stored under document id 0, generation 0, the only ids the tests' references use.
    void Object(int number, const std::string& text) {
        FStore.Add(std::make_unique<TzpPDFIndirectObject>(0, number, 0, Parse(text)));
    }
    // The dictionary and raw data are stored as given. Any /Filter in dict applies when the stream
    // is read, as for palette stream 15 below.
    void Stream(int number, const std::string& dict, const std::string& data) {
        auto stream = std::make_unique<TzpPDFStreamObject>(ParseDict(dict), std::make_unique<TzpMemoryStream>(data));
        FStore.Add(std::make_unique<TzpPDFIndirectObject>(0, number, 0, std::move(stream)));
    }

    // Decodes with the shared Context. A dictionary that does not parse fails the expectation and
    // yields a default item, which has no graphic.
    TzpPDFImageItem Decode(const std::string& dict, const std::string& data) {
        const auto parsed = ParseDict(dict);
        EXPECT_NE(parsed, nullptr) << dict;
        if (!parsed) return {};
        return DecodeImageDict(*parsed, ToBytes(data), Context);
    }

    // Public so tests can set ColorSpaces resources or read Store before decoding.
    TzpImageContext Context;

private:
    TzpPDFObjectStore FStore;
};

// Every test dictionary is an image XObject; the entries go inside the brackets.
std::string Dict(const std::string& entries) { return "<< /Type /XObject /Subtype /Image " + entries + " >>"; }

// ---- colour spaces as files name them ----

struct SpaceCase {
    const char* Name;
    std::string ColorSpace;
    int Bpc;
    int Width;
    std::string Data;
    // An empty Expected means the case must give no graphic and a non-empty Problem.
    std::vector<std::uint32_t> Expected;
};

class ImageColorSpaces : public testing::TestWithParam<SpaceCase> {};

TEST_P(ImageColorSpaces, DecodeToTheExpectedPixels) {
    const SpaceCase& c = GetParam();
    Images images;
    // The ICC streams carry /N and at most /Alternate, with no profile data. The decoder must
    // choose the space from /N, or from /Alternate where it agrees with /N.
    images.Stream(10, "<< /N 1 >>", "");
    images.Stream(11, "<< /N 3 /Alternate /DeviceRGB >>", "");
    images.Stream(12, "<< /N 4 >>", "");
    images.Stream(13, "<< /N 3 /Alternate /DeviceGray >>", "");  // an alternate that does not fit /N
    images.Object(14, "[/ICCBased 11 0 R]");
    // A deflated palette with two RGB entries, FF0000 and 0000FF, read through the stream's own
    // filter.
    images.Stream(15, "<< /Filter /FlateDecode >>", test::Deflate(std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
    // A palette given as a string object with two entries: 102030 and 405060.
    images.Object(16, "(\x10\x20\x30\x40\x50\x60)");
    images.Stream(17, "<< /N 5 >>", "");
    // CS1 and CS2 name each other, a loop that must end in a refusal. CS3 reaches ICC stream 11
    // through the array in object 14.
    const auto resources = ParseDict("<< /CS0 [/Indexed /DeviceGray 1 <00FF>] /CS1 /CS2 /CS2 /CS1 /CS3 14 0 R >>");
    images.Context.ColorSpaces = resources.get();
    const TzpPDFImageItem item = images.Decode(
        Dict("/Width " + std::to_string(c.Width) + " /Height 1 /BitsPerComponent " + std::to_string(c.Bpc) +
             " /ColorSpace " + c.ColorSpace),
        c.Data);
    // An empty expectation means refusal: no graphic, and a reason recorded.
    if (c.Expected.empty()) {
        EXPECT_FALSE(item.HasGraphic());
        EXPECT_FALSE(item.Problem.empty());
        return;
    }
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    EXPECT_EQ(Pixels(item.Bitmap), c.Expected);
}

// Worked cases. In the literal palette, \001\002\003 is entry 0 and \n\r\006 is entry 1 (0A 0D
// 06), so data 01 00 gives 0A0D06 then 010203. With one bit per sample, 0x40 is 0, 1, 0 for three
// pixels. With two bits, 0x40 is 01 then 00, picking C0 then 40. Object 20, named as the tint
// transform, is not stored in this test, so the separation and DeviceN cases rest on the values
// read as ink: 00 is white and FF is black.
INSTANTIATE_TEST_SUITE_P(
    ImageFiles, ImageColorSpaces,
    testing::Values(
        SpaceCase{"device_gray", "/DeviceGray", 8, 2, std::string("\x00\xFF", 2), {0x000000, 0xFFFFFF}},
        SpaceCase{"device_rgb", "/DeviceRGB", 8, 1, std::string("\xFF\x00\x00", 3), {0xFF0000}},
        SpaceCase{"device_cmyk", "/DeviceCMYK", 8, 1, std::string("\x00\xFF\x00\x00", 4), {0xFF00FF}},
        SpaceCase{"cal_rgb", "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", 8, 1, "\x01\x02\x03", {0x010203}},
        SpaceCase{"cal_gray", "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 8, 1, "\x80", {0x808080}},
        SpaceCase{"icc_n1_is_gray", "[/ICCBased 10 0 R]", 8, 3, std::string("\x00\x80\xFF", 3),
                  {0x000000, 0x808080, 0xFFFFFF}},
        SpaceCase{"icc_n3_alternate_rgb", "[/ICCBased 11 0 R]", 8, 1, "\x11\x22\x33", {0x112233}},
        SpaceCase{"icc_n4_is_cmyk", "[/ICCBased 12 0 R]", 8, 1, std::string("\x00\x00\xFF\x00", 4), {0xFFFF00}},
        SpaceCase{"icc_alternate_not_fitting_n_uses_n", "[/ICCBased 13 0 R]", 8, 1, "\x11\x22\x33", {0x112233}},
        SpaceCase{"icc_odd_n_draws_nothing", "[/ICCBased 17 0 R]", 8, 1, "\x11\x22\x33\x44\x55", {}},
        SpaceCase{"indexed_literal_string", "[/Indexed /DeviceRGB 1 (\\001\\002\\003\\n\\r\\006)]", 8, 2,
                  std::string("\x01\x00", 2), {0x0A0D06, 0x010203}},
        SpaceCase{"indexed_hex_string", "[/Indexed /DeviceRGB 1 <0A0B0C 0D0E0F>]", 1, 3, "\x40", {0x0A0B0C, 0x0D0E0F, 0x0A0B0C}},
        SpaceCase{"indexed_palette_stream_flate", "[/Indexed /DeviceRGB 1 15 0 R]", 1, 2, "\x40", {0xFF0000, 0x0000FF}},
        SpaceCase{"indexed_lookup_by_reference", "[/Indexed /DeviceRGB 1 16 0 R]", 8, 1, "\x01", {0x405060}},
        SpaceCase{"indexed_over_icc", "[/Indexed 14 0 R 1 <FFFFFF 000000>]", 8, 2, std::string("\x01\x00", 2),
                  {0x000000, 0xFFFFFF}},
        SpaceCase{"indexed_over_cmyk", "[/Indexed /DeviceCMYK 0 <00FF0000>]", 8, 1, std::string("\x00", 1), {0xFF00FF}},
        SpaceCase{"indexed_over_gray_short_name", "[/I /G 1 <40C0>]", 2, 2, "\x40", {0xC0C0C0, 0x404040}},
        SpaceCase{"lab", "[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]", 8, 1,
                  std::string("\xFF\x80\x80", 3), {0xFFFFFF}},
        SpaceCase{"separation_is_ink", "[/Separation /Spot /DeviceCMYK 20 0 R]", 8, 2, std::string("\x00\xFF", 2),
                  {0xFFFFFF, 0x000000}},
        SpaceCase{"devicen_four_as_cmyk", "[/DeviceN [/C /M /Y /K] /DeviceCMYK 20 0 R]", 8, 1,
                  std::string("\xFF\x00\x00\x00", 4), {0x00FFFF}},
        SpaceCase{"resource_name", "/CS0", 1, 2, "\x40", {0x000000, 0xFFFFFF}},
        SpaceCase{"resource_name_to_an_icc_reference", "/CS3", 8, 1, "\x07\x08\x09", {0x070809}},
        SpaceCase{"resource_names_in_a_loop", "/CS1", 8, 1, "\x00", {}},
        SpaceCase{"unknown_name", "/NoSuchSpace", 8, 1, "\x00", {}},
        SpaceCase{"pattern", "/Pattern", 8, 1, "\x00", {}},
        SpaceCase{"indexed_over_indexed", "[/Indexed [/Indexed /DeviceRGB 0 <000000>] 0 <00>]", 8, 1, "\x00", {}},
        SpaceCase{"indexed_without_lookup", "[/Indexed /DeviceRGB 1]", 8, 1, "\x00", {}},
        SpaceCase{"indexed_negative_hival", "[/Indexed /DeviceRGB -1 <000000>]", 8, 1, "\x00", {}},
        SpaceCase{"empty_array", "[]", 8, 1, "\x00", {}},
        SpaceCase{"number", "7", 8, 1, "\x00", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// With no /ColorSpace, the components per pixel come from the data size. For two 8-bit pixels, 2,
// 6 and 8 bytes give gray, RGB and CMYK. In CMYK, FF 00 00 00 is full cyan (00FFFF) and 00 00 00
// FF is full black.
TEST(ImageColorSpaceGuess, MissingSpaceIsGuessedFromTheDataSize) {
    Images images;
    const std::string dict = Dict("/Width 2 /Height 1 /BitsPerComponent 8");
    EXPECT_EQ(Pixels(images.Decode(dict, std::string("\x00\xFF", 2)).Bitmap),
              (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(Pixels(images.Decode(dict, "\x01\x02\x03\x04\x05\x06").Bitmap),
              (std::vector<std::uint32_t>{0x010203, 0x040506}));
    EXPECT_EQ(Pixels(images.Decode(dict, std::string("\xFF\x00\x00\x00\x00\x00\x00\xFF", 8)).Bitmap),
              (std::vector<std::uint32_t>{0x00FFFF, 0x000000}));
}

// ---- filters ----

// Rows of an RGB image with a PNG predictor tag before each: Sub, Up, Average, Paeth.
std::string PngPredicted() {
    // Two pixels a row, three rows. Decoded rows:
    //   10 20 30 | 40 50 60
    //   11 22 33 | 44 55 66
    //   12 24 36 | 48 60 72
    std::string out;
    // Tag 1 is Sub. The first pixel is kept as 10, 20, 30, and each later byte adds the byte three
    // places back: 10 + 30 = 40, 20 + 30 = 50, 30 + 30 = 60.
    out += std::string("\x01\x0A\x14\x1E\x1E\x1E\x1E", 7);  // Sub: second pixel minus the first
    // Tag 2 is Up. Each byte adds the byte above it: 10 + 1 = 11, up to 60 + 6 = 66.
    out += std::string("\x02\x01\x02\x03\x04\x05\x06", 7);  // Up
    // Tag 4 is Paeth. For the first pixel, left and upper-left are 0 and up is 11, so p = 11, up
    // is nearest, and 11 + 1 = 12. For the second, left 12, up 44 and upper-left 11 give p = 45,
    // at distances 33, 1 and 34, so up wins and 44 + 4 = 48.
    out += std::string("\x04\x01\x02\x03\x04\x05\x06", 7);  // Paeth: up wins for both pixels
    return out;
}

struct FilterCase {
    const char* Name;
    std::string Entries;
    std::string Data;
    std::vector<std::uint32_t> Expected;  // empty: no graphic
};

class ImageFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(ImageFilters, DecodeTheChain) {
    const FilterCase& c = GetParam();
    Images images;
    // Object 30 is the bare name /FlateDecode, used by the case whose /Filter is a reference.
    images.Object(30, "/FlateDecode");
    const TzpPDFImageItem item = images.Decode(Dict(c.Entries), c.Data);
    if (c.Expected.empty()) {
        EXPECT_FALSE(item.HasGraphic());
        EXPECT_FALSE(item.Problem.empty());
        return;
    }
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    EXPECT_EQ(Pixels(item.Bitmap), c.Expected);
}

// The trailing spaces let filter entries be appended directly.
const std::string kGray2x1 = "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ";
const std::string kRgb2x3 = "/Width 2 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";

// Worked cases. For /AHx then /RL, the hex gives 01 30 31 80: run-length byte 1 copies the next
// two bytes, 30 and 31, and 80 ends the data. For the TIFF predictor, 10, then 10 + 05 = 15, then
// 15 + F5 wraps modulo 256 to 0A. With four bits, nibbles 3, 1, 1 and F give 3, 4, 5 and 20 mod 16
// = 4, and a 4-bit gray level v shows as v × 17, so 3 is 0x33. The last seven cases must each give
// no graphic and a reason.
INSTANTIATE_TEST_SUITE_P(
    ImageChains, ImageFilters,
    testing::Values(
        FilterCase{"none", kGray2x1, std::string("\x10\x20", 2), {0x101010, 0x202020}},
        FilterCase{"flate", kGray2x1 + "/Filter /FlateDecode", test::Deflate("\x10\x20"), {0x101010, 0x202020}},
        FilterCase{"flate_by_reference", kGray2x1 + "/Filter 30 0 R", test::Deflate("\x10\x20"), {0x101010, 0x202020}},
        FilterCase{"ascii_hex", kGray2x1 + "/Filter /ASCIIHexDecode", "10 20>", {0x101010, 0x202020}},
        FilterCase{"short_names", kGray2x1 + "/Filter [/AHx /RL]", "01 30 31 80>", {0x303030, 0x313131}},
        FilterCase{"png_predictor", kRgb2x3 + "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
                   test::Deflate(PngPredicted()),
                   {0x0A141E, 0x28323C, 0x0B1621, 0x2C3742, 0x0C1824, 0x303C48}},
        FilterCase{"png_predictor_in_parms_array",
                   kRgb2x3 + "/Filter [/FlateDecode] /DecodeParms [<< /Predictor 12 /Colors 3 /Columns 2 >>]",
                   test::Deflate(PngPredicted()), {0x0A141E, 0x28323C, 0x0B1621, 0x2C3742, 0x0C1824, 0x303C48}},
        FilterCase{"lone_parms_dictionary_serves_the_list",
                   kRgb2x3 + "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
                   [] {
                       // Hex-encodes the deflated rows, high nibble first, ending with '>', so
                       // ASCIIHexDecode runs before FlateDecode.
                       std::string hex;
                       for (const unsigned char b : test::Deflate(PngPredicted()))
                           hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
                       return hex + ">";
                   }(),
                   {0x0A141E, 0x28323C, 0x0B1621, 0x2C3742, 0x0C1824, 0x303C48}},
        FilterCase{"tiff_predictor",
                   "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode "
                   "/DecodeParms << /Predictor 2 /Columns 3 >>",
                   test::Deflate(std::string("\x10\x05\xF5", 3)), {0x101010, 0x151515, 0x0A0A0A}},
        FilterCase{"tiff_predictor_four_bits",
                   "/Width 4 /Height 1 /BitsPerComponent 4 /ColorSpace /DeviceGray /Filter /FlateDecode "
                   "/DecodeParms << /Predictor 2 /Columns 4 /BitsPerComponent 4 >>",
                   test::Deflate(std::string("\x31\x1F", 2)), {0x333333, 0x444444, 0x555555, 0x444444}},
        FilterCase{"jbig2", kGray2x1 + "/Filter /JBIG2Decode", "xx", {}},
        FilterCase{"jpx", kGray2x1 + "/Filter /JPXDecode", "xx", {}},
        FilterCase{"unknown", kGray2x1 + "/Filter /Bogus", "xx", {}},
        FilterCase{"not_a_name", kGray2x1 + "/Filter 5", "xx", {}},
        FilterCase{"dct_not_last", kGray2x1 + "/Filter [/DCTDecode /FlateDecode]", "xx", {}},
        FilterCase{"damaged_flate", kGray2x1 + "/Filter /FlateDecode", "this is not zlib data", {}},
        FilterCase{"damaged_jpeg", kGray2x1 + "/Filter /DCTDecode", "not a jpeg", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageFilterChain, Ascii85ThenFlate) {
    Images images;
    // "x" is not base-85, so encode with a known vector: zlib data of 10 20 in base 85.
    const Bytes zlib = TzpFlateFilter::CompressBytes(Bytes{0x10, 0x20}, 9);
    // Builds the base-85 text by hand. Each group of up to four bytes is a big-endian 32-bit
    // value, padded with zeros when short. It is written as five digits counted from '!', and a
    // last group of n bytes keeps only n + 1 digits.
    std::string a85;
    for (std::size_t i = 0; i < zlib.size(); i += 4) {
        std::uint32_t v = 0;
        const std::size_t n = std::min<std::size_t>(4, zlib.size() - i);
        for (std::size_t k = 0; k < 4; ++k) v = v * 256 + (k < n ? zlib[i + k] : 0);
        char group[5];
        for (int k = 4; k >= 0; --k) group[k] = static_cast<char>('!' + v % 85), v /= 85;
        a85.append(group, n + 1);
    }
    // "~>" ends the ASCII85 data, so the flate stage receives exactly the compressed bytes.
    a85 += "~>";
    const TzpPDFImageItem item = images.Decode(Dict(kGray2x1 + "/Filter [/ASCII85Decode /FlateDecode]"), a85);
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    EXPECT_EQ(Pixels(item.Bitmap), (std::vector<std::uint32_t>{0x101010, 0x202020}));
}

// ---- JPEG ----

QImage FourColours() {
    // Four 8 × 8 quadrants: red top left, green top right, blue bottom left and white bottom
    // right, all opaque.
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, y < 8 ? (x < 8 ? 0xFFFF0000 : 0xFF00FF00) : (x < 8 ? 0xFF0000FF : 0xFFFFFFFF));
    return image;
}

// Compares red, green and blue only, ignoring alpha. The default tolerance of 40 allows for lossy
// JPEG.
bool Near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(ImageJpeg, PlainDataIsKeptAsStored) {
    const Bytes jpeg = EncodeJpeg(FourColours(), 90, false);
    const std::string data(jpeg.begin(), jpeg.end());
    Images images;
    // DeviceRGB, an ICC stream with /N 3, and no /ColorSpace at all must each keep the JPEG bytes
    // as stored.
    for (const std::string& space : {std::string("/DeviceRGB"), std::string("[/ICCBased 10 0 R]"), std::string()}) {
        // Stream 10 is added again on each pass, with the same dictionary each time.
        images.Stream(10, "<< /N 3 >>", "");
        const std::string cs = space.empty() ? "" : "/ColorSpace " + space;
        const TzpPDFImageItem item =
            images.Decode(Dict("/Width 16 /Height 16 /BitsPerComponent 8 /Filter /DCTDecode " + cs), data);
        ASSERT_EQ(item.Kind, TzpImageKind::ikJpeg) << space << ": " << item.Problem;
        // Byte equality shows the data was passed through, not decoded and re-encoded.
        EXPECT_EQ(item.Jpeg, jpeg);
    }
    // Through a text filter first: the JPEG file is what that filter gives.
    std::string hex;
    // Hex-encodes the JPEG as above, so the DCT stage sees the output of AHx.
    for (const std::uint8_t b : jpeg) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
    const TzpPDFImageItem viaHex = images.Decode(
        Dict("/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/AHx /DCT]"), hex + ">");
    ASSERT_EQ(viaHex.Kind, TzpImageKind::ikJpeg) << viaHex.Problem;
    EXPECT_EQ(viaHex.Jpeg, jpeg);
}

TEST(ImageJpeg, DataThatNeedsChangingIsDecoded) {
    QImage gray(8, 8, QImage::Format_RGB32);
    gray.fill(qRgb(200, 200, 200));
    const Bytes grayJpeg = EncodeJpeg(gray, 95, false, true);
    Images images;
    // An inverting /Decode.
    TzpPDFImageItem item = images.Decode(
        Dict("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode /Decode [1 0]"),
        std::string(grayJpeg.begin(), grayJpeg.end()));
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    // /Decode [1 0] turns gray 200 into 255 − 200 = 55. A tolerance of 4 allows for the JPEG loss
    // at quality 95.
    EXPECT_TRUE(Near(item.Bitmap.Pixel(4, 4), qRgb(55, 55, 55), 4));
    // A separation: gray levels are ink.
    item = images.Decode(
        Dict("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace [/Separation /Spot /DeviceGray 9 0 R] /Filter /DCTDecode"),
        std::string(grayJpeg.begin(), grayJpeg.end()));
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    EXPECT_TRUE(Near(item.Bitmap.Pixel(4, 4), qRgb(55, 55, 55), 4));
    // A soft mask: the pixels with its coverage as alpha.
    images.Stream(20, "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x40");
    const Bytes rgbJpeg = EncodeJpeg(FourColours(), 90, false);
    item = images.Decode(Dict("/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode "
                              "/SMask 20 0 R"),
                         std::string(rgbJpeg.begin(), rgbJpeg.end()));
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    // (2, 2) lies in the red quadrant and (13, 13) in the white one, both well away from the
    // quadrant edges where JPEG blurs.
    EXPECT_EQ(qAlpha(item.Bitmap.Pixel(2, 2)), 0x40);
    EXPECT_TRUE(Near(item.Bitmap.Pixel(2, 2), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(item.Bitmap.Pixel(13, 13), qRgb(255, 255, 255)));
}

TEST(ImageJpeg, CmykValuesAreUsedAsStoredAndDecodeInvertsThem) {
    // Inverted CMYK with an Adobe marker: patches C, M, Y, K at full ink, then
    // no ink, C 50 %, M+Y 60 %, all four inks.
    const std::string jpeg = test::ReadFile(test::FixturePath("platform/cmyk_adobe.jpg"));
    Images images;
    const std::string dict = "/Width 32 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode ";
    const TzpPDFImageItem inverted = images.Decode(Dict(dict + "/Decode [1 0 1 0 1 0 1 0]"), jpeg);
    const TzpPDFImageItem stored = images.Decode(Dict(dict), jpeg);
    ASSERT_EQ(inverted.Kind, TzpImageKind::ikDecoded) << inverted.Problem;
    ASSERT_EQ(stored.Kind, TzpImageKind::ikDecoded) << stored.Problem;
    // C at 50 % leaves red at about 255 × 0.5, which is 0x80. M + Y at 60 % leaves green and blue
    // at 255 × 0.4 = 102, which is 0x66.
    const QRgb expected[] = {0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0xFFFFFF, 0x80FFFF, 0xFF6666, 0x000000};
    for (int i = 0; i < 8; ++i) {
        // Centres of 8 × 8 patches, four to a row; for example, i = 5 gives (12, 12).
        const int x = 4 + 8 * (i % 4), y = 4 + 8 * (i / 4);
        EXPECT_TRUE(Near(inverted.Bitmap.Pixel(x, y), expected[i], 12)) << i;
        // As stored the inks read inverted: the patches of full ink are
        // black, the one without ink too, the one with every ink white.
        const QRgb negative = i == 7 ? 0xFFFFFF : (i == 5 || i == 6 ? stored.Bitmap.Pixel(x, y) : 0x000000);
        EXPECT_TRUE(Near(stored.Bitmap.Pixel(x, y), negative, 12)) << i;
    }
}

// ---- facsimile data ----

struct Pbm {
    int Width = 0, Height = 0;
    std::string Bits;  // 1 = black
};

// Reads a binary PBM. It skips the two-byte magic, then, for each of width and height, skips
// whitespace and '#' comments to the end of the line and reads decimal digits. The raster starts
// after exactly one more byte. Its rows are packed most significant bit first and padded to whole
// bytes.
Pbm ReadPbm(const std::string& path) {
    const std::string data = test::ReadFile(path);
    Pbm pbm;
    std::size_t at = 2;
    int* fields[2] = {&pbm.Width, &pbm.Height};
    for (int* field : fields) {
        for (;;) {
            while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
            // A comment without a newline sets at to npos; the next bounds check then ends the
            // loop.
            if (at < data.size() && data[at] == '#') at = data.find('\n', at);
            else break;
        }
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) *field = *field * 10 + (data[at++] - '0');
    }
    pbm.Bits = data.substr(at + 1);
    return pbm;
}

TEST(ImageFax, GroupFourPageMatchesTheBitmap) {
    const Pbm pbm = ReadPbm(test::FixturePath("fax/page.pbm"));
    const std::string size = "/Width " + std::to_string(pbm.Width) + " /Height " + std::to_string(pbm.Height);
    Images images;
    // /K -1 selects pure two-dimensional (Group 4) coding. /Columns must equal the width for the
    // rows to line up.
    const TzpPDFImageItem fax = images.Decode(
        Dict(size + " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                    "/DecodeParms << /K -1 /Columns " + std::to_string(pbm.Width) + " >>"),
        test::ReadFile(test::FixturePath("fax/page_g4.bin")));
    ASSERT_EQ(fax.Kind, TzpImageKind::ikDecoded) << fax.Problem;
    // The same bitmap as plain samples: 1 is black, so decoded inverted.
    const TzpPDFImageItem plain =
        images.Decode(Dict(size + " /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0]"), pbm.Bits);
    ASSERT_EQ(plain.Kind, TzpImageKind::ikDecoded);
    EXPECT_EQ(fax.Bitmap, plain.Bitmap);
    // 595 × 842 confirms the size came from the PBM header and not from a default.
    EXPECT_EQ(fax.Bitmap.Width(), 595);
    EXPECT_EQ(fax.Bitmap.Height(), 842);
}

TEST(ImageFax, BlackIs1AndStencilMasks) {
    const std::string coded = test::ReadFile(test::FixturePath("fax/coverage_ps_g4_align_blackis1.bin"));
    const Pbm pbm = ReadPbm(test::FixturePath("fax/coverage.pbm"));
    const std::string size = "/Width " + std::to_string(pbm.Width) + " /Height " + std::to_string(pbm.Height);
    // /CCF is the short filter name. /EncodedByteAlign true starts each coded row on a byte
    // boundary, and /EndOfBlock false means the data carries no end-of-block code.
    const std::string parms = "/Filter /CCF /DecodeParms << /K -1 /EncodedByteAlign true /BlackIs1 true /EndOfBlock false /Columns " +
                              std::to_string(pbm.Width) + " >>";
    Images images;
    const TzpPDFImageItem gray = images.Decode(Dict(size + " /BitsPerComponent 1 /ColorSpace /DeviceGray " + parms), coded);
    // Read without /Decode, the PBM's 1 bits stay 1, matching the fax output under /BlackIs1.
    const TzpPDFImageItem plain = images.Decode(Dict(size + " /BitsPerComponent 1 /ColorSpace /DeviceGray"), pbm.Bits);
    ASSERT_EQ(gray.Kind, TzpImageKind::ikDecoded) << gray.Problem;
    // BlackIs1 gives 1 for black, as the bitmap's own bits.
    EXPECT_EQ(gray.Bitmap, plain.Bitmap);
    // As a stencil mask with [1 0]: 1 bits (black) are painted.
    const TzpPDFImageItem mask = images.Decode(Dict(size + " /ImageMask true /Decode [1 0] " + parms), coded);
    ASSERT_EQ(mask.Kind, TzpImageKind::ikDecoded) << mask.Problem;
    ASSERT_TRUE(mask.Stencil);
    int mismatches = 0;
    for (int y = 0; y < pbm.Height; ++y)
        for (int x = 0; x < pbm.Width; ++x) {
            // Rows are (Width + 7) / 8 bytes. For example, at width 10 each row takes 2 bytes, and
            // x = 9 is byte 1 under mask 0x80 >> 1 = 0x40.
            const bool black = (static_cast<std::uint8_t>(pbm.Bits[static_cast<std::size_t>(y) * ((pbm.Width + 7) / 8) + x / 8]) &
                                (0x80 >> (x % 8))) != 0;
            // An opaque pixel is a painted one; any pixel that disagrees with the PBM bit counts.
            if ((qAlpha(mask.Bitmap.Pixel(x, y)) == 255) != black) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

// ---- masks ----

TEST(ImageMasks, StencilMaskPaintsWhereSamplesAreClear) {
    Images images;
    // Data 0x40 0x80 gives row 0 the bits 0, 1 and row 1 the bits 1, 0, each row padded to a byte.
    // By default the 0 bits are painted in opaque black (pixels 0 and 3), and [1 0] paints the 1
    // bits instead.
    for (const auto& [decode, expected] :
         {std::pair{std::string(), std::vector<std::uint32_t>{0xFF000000, 0, 0, 0xFF000000}},
          std::pair{std::string("/Decode [1 0]"), std::vector<std::uint32_t>{0, 0xFF000000, 0xFF000000, 0}}}) {
        // No /BitsPerComponent: a stencil mask has one bit.
        const TzpPDFImageItem item = images.Decode(Dict("/Width 2 /Height 2 /ImageMask true " + decode),
                                                   std::string("\x40\x80", 2));
        ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
        EXPECT_TRUE(item.Stencil);
        // Alpha is kept, so painted pixels read FF000000 and the rest read fully transparent, 0.
        EXPECT_EQ(Pixels(item.Bitmap, true), expected) << decode;
    }
}

TEST(ImageMasks, SoftExplicitAndColourKeyMasksGiveAlpha) {
    Images images;
    // Mask 20 is gray 00 80. Stencil 21 has bits 0, 1 from 0x40. Mask 22 is mask 20 inverted by
    // its /Decode.
    images.Stream(20, "<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                  std::string("\x00\x80", 2));
    images.Stream(21, "<< /Subtype /Image /Width 2 /Height 1 /ImageMask true >>", "\x40");
    images.Stream(22, "<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0] >>",
                  std::string("\x00\x80", 2));
    const std::string base = "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    const std::string data = "\x11\x22\x33\x44\x55\x66";
    struct Case {
        std::string Entries;
        std::vector<int> Alpha;
    };
    // Mask 22 gives 255 − 0 = 255 and 255 − 128 = 127 (0x7F). Stencil 21's 1 bit hides pixel 1. A
    // colour-key /Mask gives a minimum and maximum per component: [17 17 ...] hides pixels whose
    // red is 0x11 (pixel 0), and [68 68 85 85 102 102] is exactly 44 55 66 (pixel 1). With both
    // entries, /SMask decides. The unstored object 99 leaves the image opaque.
    for (const Case& c : {Case{"/SMask 20 0 R", {0, 0x80}}, Case{"/SMask 22 0 R", {255, 0x7F}},
                          Case{"/Mask 21 0 R", {255, 0}}, Case{"/Mask [17 17 0 255 0 255]", {0, 255}},
                          Case{"/Mask [68 68 85 85 102 102]", {255, 0}},
                          Case{"/SMask 20 0 R /Mask [0 255 0 255 0 255]", {0, 0x80}},
                          Case{"/SMask 99 0 R", {255, 255}}}) {
        const TzpPDFImageItem item = images.Decode(Dict(base + c.Entries), data);
        ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << c.Entries << ": " << item.Problem;
        ASSERT_FALSE(item.Stencil);
        EXPECT_EQ(qAlpha(item.Bitmap.Pixel(0, 0)), c.Alpha[0]) << c.Entries;
        EXPECT_EQ(qAlpha(item.Bitmap.Pixel(1, 0)), c.Alpha[1]) << c.Entries;
        // The colour of pixel 1 stays 445566 under every kind of mask; only alpha changes.
        EXPECT_EQ(item.Bitmap.Pixel(1, 0) & 0xFFFFFFu, 0x445566u) << c.Entries;
    }
}

TEST(ImageMasks, MasksOfOtherSizesAreScaled) {
    Images images;
    // A stencil finer than the image: the image's samples are enlarged to it.
    images.Stream(21, "<< /Subtype /Image /Width 4 /Height 2 /ImageMask true >>", std::string("\x30\xC0", 2));
    // A soft mask coarser than the image: each of its samples covers several pixels.
    images.Stream(22, "<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                  std::string("\xFF\x00", 2));
    const std::string base = "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    // The 2 × 1 image becomes 4 × 2, each sample covering 2 × 2 pixels. The stencil rows 0x30
    // (0011) and 0xC0 (1100) hide the pixels whose bit is 1.
    TzpPDFImageItem item = images.Decode(Dict(base + "/Mask 21 0 R"), "\x11\x22\x33\x44\x55\x66");
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    ASSERT_EQ(item.Bitmap.Width(), 4);
    ASSERT_EQ(item.Bitmap.Height(), 2);
    EXPECT_EQ(Pixels(item.Bitmap, true), (std::vector<std::uint32_t>{0xFF112233, 0xFF112233, 0x00445566, 0x00445566,
                                                                      0x00112233, 0x00112233, 0xFF445566, 0xFF445566}));
    // Here the image is finer, so it keeps its 4 × 1 size, and each mask sample, FF then 00,
    // covers two pixels: alpha FF FF 00 00.
    item = images.Decode(Dict("/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 22 0 R"),
                         "\x10\x20\x30\x40");
    ASSERT_EQ(item.Bitmap.Width(), 4);
    ASSERT_EQ(item.Bitmap.Height(), 1);
    EXPECT_EQ(Pixels(item.Bitmap, true), (std::vector<std::uint32_t>{0xFF101010, 0xFF202020, 0x00303030, 0x00404040}));
}

// ---- inline images ----

TEST(ImageInline, ReadsDictionaryDataAndEnd) {
    Images images;
    // The s suffix keeps the embedded zero bytes in the string.
    const std::string content = "/W 2 /H 1 /CS /RGB /BPC 8 ID \xFF\x00\x00" "EI\x01\x02\x03 EI Q"s;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const auto image = ReadInlineImage(bytes, images.Context);
    ASSERT_TRUE(image);
    // Unfiltered: the size comes from the dictionary, so "EI" inside the data is skipped.
    EXPECT_EQ(content.substr(image->DataStart, image->DataEnd - image->DataStart),
              std::string("\xFF\x00\x00" "EI\x01\x02\x03 ", 9));
    EXPECT_EQ(content.substr(image->End), " Q");
    const TzpPDFImageItem item =
        DecodeInlineImage(*image->Dict, bytes.subspan(image->DataStart, image->DataEnd - image->DataStart), images.Context);
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    // With no filter, 2 × 1 × 3 = 6 sample bytes are taken, so the second pixel is 'E', 'I', 01,
    // which is 0x454901. The bytes after the sixth are not used.
    EXPECT_EQ(Pixels(item.Bitmap), (std::vector<std::uint32_t>{0xFF0000, 0x454901}));
}

TEST(ImageInline, FilteredDataEndsAtTheFirstEiBetweenSpaces) {
    Images images;
    const auto resources = ParseDict("<< /P0 [/Indexed /DeviceRGB 1 <000000 00FF00>] >>");
    images.Context.ColorSpaces = resources.get();
    // Hex 3F gives the bits 0011 for the four pixels. /D [1 0] inverts them to 1100, picking
    // palette entries 1, 1, 0, 0.
    const std::string content = "/W 4 /H 1 /CS /P0 /BPC 1 /F /AHx /D [1 0] ID 3F>\nEI\nQ";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const auto image = ReadInlineImage(bytes, images.Context);
    ASSERT_TRUE(image);
    // End lies just past the first EI that has whitespace on both sides; the data ended at its
    // '>'.
    EXPECT_EQ(content.substr(image->End), "\nQ");
    const TzpPDFImageItem item =
        DecodeInlineImage(*image->Dict, bytes.subspan(image->DataStart, image->DataEnd - image->DataStart), images.Context);
    ASSERT_EQ(item.Kind, TzpImageKind::ikDecoded) << item.Problem;
    EXPECT_EQ(Pixels(item.Bitmap), (std::vector<std::uint32_t>{0x00FF00, 0x00FF00, 0x000000, 0x000000}));
}

TEST(ImageInline, BrokenDictionariesAreRefused) {
    Images images;
    // In turn: a key without a value and no ID; a stray ']'; numbers where keys belong; a string
    // never closed. Each must be refused.
    for (const std::string content : {"/W 2 /H", "/W 2 /H 1 ] ID x EI", "12 3 ID x EI", "/W (unterminated ID x EI"}) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        EXPECT_FALSE(ReadInlineImage(bytes, images.Context)) << content;
    }
    const auto dict = ParseDict("<< /IM true /W 8 /H 1 /F /Fl /DP << /Predictor 1 >> /I true >>");
    // The short keys and filter names (/Fl) are expanded to their full forms, and the nested /DP
    // dictionary is kept as it is.
    const auto expanded = ExpandInlineImageDict(*dict);
    EXPECT_EQ(test::Dump(expanded.get()),
              "<</ImageMask true /Width 8 /Height 1 /Filter /FlateDecode /DecodeParms <</Predictor 1>> /Interpolate true>>");
}

// ---- hostile input ----

struct HostileCase {
    const char* Name;
    std::string Entries;
    std::string Data;
};

class ImageHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(ImageHostile, GivesNoGraphicAndAReason) {
    Images images;
    // Object 40 is an indexed space whose base is itself. Objects 41 and 42 refer to each other,
    // so resolving either never reaches a value.
    images.Object(40, "[/Indexed 40 0 R 1 <00>]");
    images.Object(41, "42 0 R");
    images.Object(42, "41 0 R");
    const TzpPDFImageItem item = images.Decode(Dict(GetParam().Entries), GetParam().Data);
    EXPECT_FALSE(item.HasGraphic());
    EXPECT_FALSE(item.Problem.empty());
}

// 65536 × 65536 is 2^32 pixels, even at one bit. A row of 2147483647 RGB pixels at 16 bits is
// 2147483647 × 6 bytes. Depths 3 and 64 are not sample sizes the decoder accepts. The fax case
// asks for 2^30 columns against an 8-pixel width.
INSTANTIATE_TEST_SUITE_P(
    ImageValues, ImageHostile,
    testing::Values(HostileCase{"no_size", "/BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"zero_width", "/Width 0 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"negative_height", "/Width 4 /Height -4 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"size_not_a_number", "/Width (4) /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"pixels_beyond_the_cap",
                                "/Width 65536 /Height 65536 /BitsPerComponent 1 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"huge_real_size", "/Width 1000000000000.5 /Height 1000000000000.5 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"wide_and_flat_beyond_the_cap",
                                "/Width 2147483647 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceRGB", "x"},
                    HostileCase{"three_bits", "/Width 2 /Height 2 /BitsPerComponent 3 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"sixty_four_bits", "/Width 2 /Height 2 /BitsPerComponent 64 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"huge_bits", "/Width 2 /Height 2 /BitsPerComponent 99999999999.0 /ColorSpace /DeviceGray", "x"},
                    HostileCase{"self_referencing_indexed", "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace 40 0 R", "x"},
                    HostileCase{"reference_loop", "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace 41 0 R", "x"},
                    HostileCase{"fax_columns_beyond_the_decoder",
                                "/Width 8 /Height 8 /ImageMask true /Filter /CCITTFaxDecode "
                                "/DecodeParms << /K -1 /Columns 1073741824 >>",
                                "\x00\x10\x01"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageHostileXObject, SubtypeMustBeImage) {
    Images images;
    const auto form = std::make_unique<TzpPDFStreamObject>(ParseDict("<< /Subtype /Form /BBox [0 0 1 1] >>"),
                                                           std::make_unique<TzpMemoryStream>());
    // A form XObject passed in as an image gives no graphic.
    EXPECT_FALSE(DecodeImageXObject(*form, images.Context, "/Fm0").HasGraphic());
    const auto image = std::make_unique<TzpPDFStreamObject>(
        ParseDict(Dict("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray")),
        std::make_unique<TzpMemoryStream>(std::string("\x80")));
    // The name given by the caller is kept on the item, alongside the size read from the
    // dictionary.
    const TzpPDFImageItem item = DecodeImageXObject(*image, images.Context, "/Im1");
    ASSERT_TRUE(item.HasGraphic());
    EXPECT_EQ(item.Name, "/Im1");
    EXPECT_EQ(item.Width, 1);
    EXPECT_EQ(item.Height, 1);
}

TEST(ImageHostileXObject, PredictorRowsBeyondTheCapRaise) {
    TzpPredictorParams params;
    // With predictor 12 each row carries its own PNG tag. A row would be 2^30 × 32 × 16 / 8 = 2^36
    // bytes, which is refused before anything is decoded.
    params.Predictor = 12;
    params.Colors = 32;
    params.BitsPerComponent = 16;
    params.Columns = 1 << 30;
    EXPECT_THROW(UndoImagePredictor(Bytes{2, 1, 2, 3}, params), ELimitExceeded);
    // Each row is now one byte plus its tag. The first row, tag 2 (Up) over a zero row, gives 7.
    // The second has tag 9 and no data byte, and comes out as 0.
    params.Columns = 1;
    params.Colors = 1;
    params.BitsPerComponent = 8;
    // A short last row and an unknown tag: decoded as far as they go.
    EXPECT_EQ(UndoImagePredictor(Bytes{2, 7, 9}, params), (Bytes{7, 0}));
}

}  // namespace
}  // namespace tolvane
