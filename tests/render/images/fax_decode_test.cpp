// Facsimile decoders: hand-coded rows (run lengths around the make-up
// boundaries, end-of-line codes, byte alignment, the two-dimensional modes),
// fixtures coded by real encoders compared pixel for pixel, and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "render/images/zpFaxDecode.h"
#include "test_support.h"

namespace tolvane {
namespace {

// Bytes from a text of '0' and '1' (other characters ignored), the last byte
// padded with zeros.
Bytes Bits(std::string_view text) {
    Bytes out;
    int count = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') continue;
        if (count % 8 == 0) out.push_back(0);
        if (c == '1') out.back() = static_cast<std::uint8_t>(out.back() | (0x80 >> (count % 8)));
        ++count;
    }
    return out;
}

// Code words, written out here from the recommendations for the cases below.
constexpr std::string_view kEol = "000000000001";
constexpr std::string_view kW0 = "00110101", kW2 = "0111", kW3 = "1000", kW5 = "1100", kW6 = "1110";
constexpr std::string_view kW1 = "000111", kW10 = "00111", kW64 = "11011", kW1728 = "010011011";
constexpr std::string_view kB0 = "0000110111", kB2 = "11", kB3 = "10", kB4 = "011", kB5 = "0011", kB6 = "0010";
constexpr std::string_view kB8 = "000101", kB64 = "0000001111", kB1728 = "0000001100101";
constexpr std::string_view kX1792 = "00000001000", kX2560 = "000000011111";

std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) (out += part) += ' ';
    return out;
}

// Rows of bytes from a pattern of 'W' and 'B', or from run lengths that
// start with white.
std::vector<std::uint8_t> Pixels(std::string_view pattern) {
    std::vector<std::uint8_t> out;
    for (const char c : pattern) out.push_back(c == 'B' ? 0 : 255);
    return out;
}
std::vector<std::uint8_t> Runs(std::initializer_list<int> runs) {
    std::vector<std::uint8_t> out;
    bool black = false;
    for (const int run : runs) {
        out.insert(out.end(), static_cast<std::size_t>(run), black ? 0 : 255);
        black = !black;
    }
    return out;
}
std::vector<std::uint8_t> RowOf(const TzpFaxImage& image, int columns, int row) {
    const auto begin = image.Pixels.begin() + static_cast<std::ptrdiff_t>(row) * columns;
    return {begin, begin + columns};
}

TzpFaxParams Params(int k, int columns) {
    TzpFaxParams params;
    params.K = k;
    params.Columns = columns;
    return params;
}

// --- one-dimensional rows --------------------------------------------------

struct OneRowCase {
    const char* name;
    int columns;
    std::string code;
    std::vector<std::uint8_t> row;
};

void PrintTo(const OneRowCase& c, std::ostream* os) { *os << c.name; }

class OneDimensionalRow : public testing::TestWithParam<OneRowCase> {};

TEST_P(OneDimensionalRow, DecodesTheRunsAndNothingElse) {
    const auto& c = GetParam();
    const TzpFaxImage image = DecodeFaxG3(Bits(c.code), Params(0, c.columns));
    ASSERT_EQ(image.Rows, 1);
    ASSERT_EQ(image.Pixels.size(), static_cast<std::size_t>(c.columns));
    EXPECT_EQ(image.Pixels, c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OneDimensionalRow,
    testing::Values(
        OneRowCase{"AllWhite1728", 1728, Cat({kW1728, kW0}), Runs({1728})},
        OneRowCase{"AllBlack1728", 1728, Cat({kW0, kB1728, kB0}), Runs({0, 1728})},
        OneRowCase{"ShortRuns", 8, Cat({kW3, kB2, kW3}), Pixels("WWWBBWWW")},
        OneRowCase{"BlackFirstPixel", 4, Cat({kW0, kB3, kW1}), Pixels("BBBW")},
        // 64 is a make-up code followed by the terminating code 0..63.
        OneRowCase{"AcrossSixtyFour", 200, Cat({kW64, kW6, kB64, kB2, kW64, kW0}), Runs({70, 66, 64})},
        // 1792 is the first extended make-up code, the same for both colours.
        OneRowCase{"ExtendedMakeUpBlack", 1810, Cat({kW10, kX1792, kB8}), Runs({10, 1800})},
        // Past 2560 a run takes several make-up codes before its terminating code.
        OneRowCase{"TwoMakeUpsOf2560", 5200,
                   Cat({kX2560, kX2560, kW10, kB64, kB6}), Runs({5130, 70})},
        OneRowCase{"MakeUp2560ThenMakeUp", 2700, Cat({kX2560, kW64, kW1, kB64, kB6, kW5}),
                   Runs({2625, 70, 5})}),
    [](const auto& info) { return std::string(info.param.name); });

// --- end-of-line codes, blocks and alignment ----------------------------------

TEST(FaxEndOfLine, RowsAfterEndOfLineCodesUpToTheReturnToControl) {
    std::string code = Cat({kEol, kW3, kB5, kEol, kW0, kB3, kW5});
    for (int i = 0; i < 6; ++i) code += kEol;
    code += Cat({kW3, kB5});  // after the end: not a row
    for (const bool flagged : {false, true}) {
        TzpFaxParams params = Params(0, 8);
        params.EndOfLine = flagged;
        const TzpFaxImage image = DecodeFaxG3(Bits(code), params);
        ASSERT_EQ(image.Rows, 2) << flagged;
        EXPECT_EQ(RowOf(image, 8, 0), Pixels("WWWBBBBB"));
        EXPECT_EQ(RowOf(image, 8, 1), Pixels("BBBWWWWW"));
    }
}

TEST(FaxEndOfLine, FillZerosBeforeAnEndOfLineAreSkipped) {
    // Rows of 6 pixels; the fill makes each end-of-line code end on a byte.
    const std::string code = Cat({"0000", kEol, kW2, kB4, "00000", kEol, kW6, "0000"});
    TzpFaxParams params = Params(0, 6);
    params.EncodedByteAlign = true;
    params.EndOfLine = true;
    const TzpFaxImage image = DecodeFaxG3(Bits(code), params);
    ASSERT_EQ(image.Rows, 2);
    EXPECT_EQ(RowOf(image, 6, 0), Pixels("WWBBBB"));
    EXPECT_EQ(RowOf(image, 6, 1), Pixels("WWWWWW"));
}

TEST(FaxEndOfLine, AnEndOfLineInsideARowEndsItWhite) {
    // The second row stops after its first black run; the third follows.
    const std::string code = Cat({kW3, kB5, kEol, kW2, kB2, kEol, kW0, kB6, kW2});
    const TzpFaxImage image = DecodeFaxG3(Bits(code), Params(0, 8));
    ASSERT_EQ(image.Rows, 3);
    EXPECT_EQ(RowOf(image, 8, 1), Pixels("WWBBWWWW"));
    EXPECT_EQ(RowOf(image, 8, 2), Pixels("BBBBBBWW"));
}

TEST(FaxByteAlign, OneDimensionalRowsStartOnBytes) {
    // Rows of 5 pixels in 6 bits; two zero bits of alignment after each. The
    // same bits read without alignment give a different (or no) second row.
    const std::string code = Cat({kW2, kB3, "00", kW0, kB5, "0000", kW5, "0000"});
    TzpFaxParams params = Params(0, 5);
    params.EncodedByteAlign = true;
    const TzpFaxImage image = DecodeFaxG3(Bits(code), params);
    ASSERT_EQ(image.Rows, 3);
    EXPECT_EQ(image.Pixels, Pixels("WWBBB" "BBBBB" "WWWWW"));
    params.EncodedByteAlign = false;
    const TzpFaxImage unaligned = DecodeFaxG3(Bits(code), params);
    EXPECT_NE(unaligned.Pixels, image.Pixels);
}

// --- two-dimensional rows ------------------------------------------------

// Rows of 8 pixels, each coded against the one before (the first against
// white): the code of every mode and the row it gives.
TEST(FaxTwoDimensional, ModesAgainstTheReferenceRow) {
    const struct {
        std::string code;
        const char* row;
    } rows[] = {
        {Cat({"001", kW3, kB2, "1"}), "WWWBBWWW"},  // horizontal, then V0 to the end
        {"1 1 1", "WWWBBWWW"},                       // V0 three times
        {"0001 1", "WWWWWWWW"},                      // pass over the black run
        {"010 1", "WWWWWWWB"},                       // VL1 from the end of the row
        {"000010 1", "WWWWWBBB"},                    // VL2
        {"000011 1", "WWWWWWWB"},                    // VR2
        {"0000010 1", "WWWWBBBB"},                   // VL3
        {"011 1", "WWWWWBBB"},                       // VR1
        {"0000011", "WWWWWWWW"},                     // VR3 reaches the end
        {Cat({"001", kW3, kB2, "1"}), "WWWBBWWW"},
        {Cat({"0001", "001", kW1, kB2}), "WWWWWWBB"},  // pass, then horizontal from there
    };
    std::string code;
    std::vector<std::uint8_t> expected;
    for (const auto& row : rows) {
        code += row.code + " ";
        const auto pixels = Pixels(row.row);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    const TzpFaxImage image = DecodeFaxG3(Bits(code), Params(-1, 8));
    ASSERT_EQ(image.Rows, static_cast<int>(std::size(rows)));
    for (int row = 0; row < image.Rows; ++row) {
        const auto begin = expected.begin() + row * 8;
        EXPECT_EQ(RowOf(image, 8, row), std::vector<std::uint8_t>(begin, begin + 8)) << "row " << row;
    }
}

TEST(FaxTwoDimensional, PackedBitsOneForWhite) {
    const std::string code = Cat({"001", kW3, kB2, "1", "1 1 1"});
    const TzpFaxImage image = DecodeFaxG4(Bits(code), Params(-1, 8));
    ASSERT_EQ(image.Rows, 2);
    EXPECT_EQ(image.Pixels, (Bytes{0b11100111, 0b11100111}));
    TzpFaxParams inverted = Params(-1, 8);
    inverted.BlackIs1 = true;
    EXPECT_EQ(DecodeFaxG4(Bits(code), inverted).Pixels, (Bytes{0b00011000, 0b00011000}));
    // 12 pixels take two bytes a row; the unused low bits are 0.
    EXPECT_EQ(DecodeFaxG4(Bits(code), Params(-1, 12)).Pixels,
              (Bytes{0b11100111, 0b11110000, 0b11100111, 0b11110000}));
}

TEST(FaxTwoDimensional, EndOfBlockStopsTheData) {
    const std::string code = Cat({"001", kW3, kB2, "1", kEol, kEol, "1 1 1"});
    const TzpFaxImage image = DecodeFaxG4(Bits(code), Params(-1, 8));
    EXPECT_EQ(image.Rows, 1);
}

TEST(FaxTwoDimensional, ByteAlignedRows) {
    // Each row padded to a byte; without alignment the pad bits would not
    // read as codes.
    const std::string code = Cat({"001", kW3, kB2, "1", "000000", "1 1 1", "00000", kEol, kEol});
    TzpFaxParams params = Params(-1, 8);
    params.EncodedByteAlign = true;
    const TzpFaxImage image = DecodeFaxG4(Bits(code), params);
    ASSERT_EQ(image.Rows, 2);
    EXPECT_EQ(image.Pixels, (Bytes{0b11100111, 0b11100111}));
    params.EncodedByteAlign = false;
    EXPECT_EQ(DecodeFaxG4(Bits(code), params).Rows, 1);
}

TEST(FaxTwoDimensional, MixedRowsFollowTheirTagBits) {
    // K > 0: after each end-of-line code, 1 = one-dimensional row, 0 = two.
    std::string code = Cat({kEol, "1", kW3, kB2, kW3, kEol, "0", "1 1 1", kEol, "1", kW0, kB8});
    for (int i = 0; i < 6; ++i) code += Cat({kEol, "1"});
    const TzpFaxImage image = DecodeFaxG3(Bits(code), Params(2, 8));
    ASSERT_EQ(image.Rows, 3);
    EXPECT_EQ(image.Pixels, Pixels("WWWBBWWW" "WWWBBWWW" "BBBBBBBB"));
}

// --- real encoders ------------------------------------------------------------

struct Bitmap {
    int width = 0;
    int height = 0;
    Bytes bits;  // packed rows, 1 = black
};

Bitmap ReadPbm(const std::string& path) {
    const std::string data = test::ReadFile(path);
    Bitmap bitmap;
    std::size_t at = 2;
    int fields[2] = {0, 0};
    for (int& field : fields) {
        for (;;) {
            while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
            if (at < data.size() && data[at] == '#')
                at = data.find('\n', at);
            else
                break;
        }
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            field = field * 10 + (data[at++] - '0');
    }
    bitmap.width = fields[0];
    bitmap.height = fields[1];
    bitmap.bits.assign(data.begin() + static_cast<std::ptrdiff_t>(at) + 1, data.end());
    return bitmap;
}

bool BlackAt(const Bitmap& bitmap, int x, int y) {
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    const std::size_t at = rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8);
    return (bitmap.bits[at] & (0x80 >> (x % 8))) != 0;
}

// The first pixel where the decoded rows differ from the bitmap, or "".
std::string FirstDifference(const TzpFaxImage& bytes, const TzpFaxImage& bits, const Bitmap& bitmap, bool blackIs1) {
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const bool black = BlackAt(bitmap, x, y);
            const std::uint8_t byte = bytes.Pixels[static_cast<std::size_t>(y) * bitmap.width + x];
            const bool bit = (bits.Pixels[static_cast<std::size_t>(y) * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
            if (byte != ((black != blackIs1) ? 0 : 255) || bit != (black == blackIs1))
                return "row " + std::to_string(y) + " column " + std::to_string(x);
        }
    }
    return "";
}

struct FixtureCase {
    const char* file;
    const char* bitmap;
    int k;
    bool byteAlign;
    bool endOfLine;
    bool blackIs1;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class FaxFixture : public testing::TestWithParam<FixtureCase> {
protected:
    TzpFaxParams ParamsFor(const Bitmap& bitmap) const {
        const auto& c = GetParam();
        TzpFaxParams params = Params(c.k, bitmap.width);
        params.EncodedByteAlign = c.byteAlign;
        params.EndOfLine = c.endOfLine;
        params.BlackIs1 = c.blackIs1;
        return params;
    }
};

TEST_P(FaxFixture, DecodesEveryPixelAndFindsTheEnd) {
    const auto& c = GetParam();
    const Bitmap bitmap = ReadPbm(test::FixturePath(std::string("fax/") + c.bitmap));
    ASSERT_GT(bitmap.height, 0);
    const std::string raw = test::ReadFile(test::FixturePath(std::string("fax/") + c.file));
    const Bytes data(raw.begin(), raw.end());
    const TzpFaxParams params = ParamsFor(bitmap);  // Rows 0: the data says where it ends
    const TzpFaxImage bytes = DecodeFaxG3(data, params);
    const TzpFaxImage bits = DecodeFaxG4(data, params);
    ASSERT_EQ(bytes.Rows, bitmap.height);
    ASSERT_EQ(bits.Rows, bitmap.height);
    ASSERT_EQ(bits.Pixels.size(), bitmap.bits.size());
    EXPECT_EQ(FirstDifference(bytes, bits, bitmap, c.blackIs1), "");
}

TEST_P(FaxFixture, StopsAtTheRowsAsked) {
    const Bitmap bitmap = ReadPbm(test::FixturePath(std::string("fax/") + GetParam().bitmap));
    const std::string raw = test::ReadFile(test::FixturePath(std::string("fax/") + GetParam().file));
    const Bytes data(raw.begin(), raw.end());
    TzpFaxParams params = ParamsFor(bitmap);
    const TzpFaxImage all = DecodeFaxG4(data, params);
    params.Rows = bitmap.height / 2;
    const TzpFaxImage half = DecodeFaxG4(data, params);
    ASSERT_EQ(half.Rows, params.Rows);
    EXPECT_TRUE(std::equal(half.Pixels.begin(), half.Pixels.end(), all.Pixels.begin()));
    params.Rows = bitmap.height + 10;  // more than there are
    EXPECT_EQ(DecodeFaxG4(data, params).Pixels, all.Pixels);
}

// Truncated data keeps the rows before the cut; the last, cut row matches the
// bitmap up to some pixel and is white after it.
TEST_P(FaxFixture, TruncatedDataKeepsTheWholeRows) {
    const auto& c = GetParam();
    const Bitmap bitmap = ReadPbm(test::FixturePath(std::string("fax/") + c.bitmap));
    const std::string raw = test::ReadFile(test::FixturePath(std::string("fax/") + c.file));
    const TzpFaxParams params = ParamsFor(bitmap);
    for (const std::size_t cut : {raw.size() / 3, raw.size() / 2 + 1, raw.size() - raw.size() / 5}) {
        const Bytes data(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(cut));
        const TzpFaxImage image = DecodeFaxG3(data, params);
        ASSERT_GT(image.Rows, 0) << cut;
        ASSERT_LT(image.Rows, bitmap.height) << cut;
        ASSERT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Rows) * bitmap.width);
        const auto value = [&](int x, int y) { return BlackAt(bitmap, x, y) != c.blackIs1 ? 0 : 255; };
        for (int y = 0; y + 1 < image.Rows; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                ASSERT_EQ(image.Pixels[static_cast<std::size_t>(y) * bitmap.width + x], value(x, y)) << y << " " << x;
        const int last = image.Rows - 1;
        const std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(last) * bitmap.width;
        int x = 0;
        while (x < bitmap.width && row[x] == value(x, last)) ++x;
        const std::uint8_t white = c.blackIs1 ? 0 : 255;
        for (; x < bitmap.width; ++x) ASSERT_EQ(row[x], white) << "cut " << cut << " column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, FaxFixture,
    testing::Values(FixtureCase{"coverage_g3.bin", "coverage.pbm", 0, false, true, false},
                    FixtureCase{"coverage_g3_fill.bin", "coverage.pbm", 0, true, true, false},
                    FixtureCase{"coverage_g3_2d.bin", "coverage.pbm", 4, false, true, false},
                    FixtureCase{"coverage_g3_2d_fill.bin", "coverage.pbm", 4, true, true, false},
                    FixtureCase{"coverage_g4.bin", "coverage.pbm", -1, false, false, false},
                    FixtureCase{"coverage_ps_k0_align.bin", "coverage.pbm", 0, true, false, false},
                    FixtureCase{"coverage_ps_k0_eol.bin", "coverage.pbm", 0, false, true, false},
                    FixtureCase{"coverage_ps_k4_eol_align.bin", "coverage.pbm", 4, true, true, false},
                    FixtureCase{"coverage_ps_k2.bin", "coverage.pbm", 2, false, false, false},
                    FixtureCase{"coverage_ps_g4_align_blackis1.bin", "coverage.pbm", -1, true, false, true},
                    FixtureCase{"page_g4.bin", "page.pbm", -1, false, false, false}),
    [](const auto& info) {
        // coverage_ps_k0_align.bin -> coveragePsK0Align
        std::string name;
        bool upper = false;
        for (const char* p = info.param.file; *p != '.'; ++p) {
            if (*p == '_') {
                upper = true;
                continue;
            }
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        }
        return name;
    });

// --- damaged data and limits ----------------------------------------------------

TEST(FaxDamaged, ACodeThatMatchesNothingEndsTheRowWhite) {
    // Row 2: black 3, then no white code starts with eight zeros and a one.
    const std::string code = Cat({kW3, kB5, kW0, kB3, "000000001000", kW3, kB5});
    for (const bool g3 : {true, false}) {
        const Bytes data = Bits(code);
        const TzpFaxImage image = g3 ? DecodeFaxG3(data, Params(0, 8)) : DecodeFaxG4(data, Params(0, 8));
        ASSERT_EQ(image.Rows, 2);
        if (g3) {
            EXPECT_EQ(RowOf(image, 8, 1), Pixels("BBBWWWWW"));
        } else {
            EXPECT_EQ(image.Pixels, (Bytes{0b11100000, 0b00011111}));
        }
    }
    // A damaged first code gives no row at all; so does an extension code.
    EXPECT_EQ(DecodeFaxG3(Bits("000000001000"), Params(0, 8)).Rows, 0);
    EXPECT_EQ(DecodeFaxG4(Bits("0000001 111"), Params(-1, 8)).Rows, 0);
}

TEST(FaxDamaged, EndOfLineCodesLetDecodingResume) {
    // Row 2 is damaged after a black run; with EndOfLine the decoder goes on
    // at row 3's end-of-line code, without it decoding stops.
    const std::string code = Cat({kEol, kW3, kB5, kEol, kW0, kB3, "000000001000 1011", kEol, kW6, kB2, kEol});
    TzpFaxParams params = Params(0, 8);
    EXPECT_EQ(DecodeFaxG3(Bits(code), params).Rows, 2);
    params.EndOfLine = true;
    const TzpFaxImage image = DecodeFaxG3(Bits(code), params);
    ASSERT_EQ(image.Rows, 3);
    EXPECT_EQ(RowOf(image, 8, 1), Pixels("BBBWWWWW"));
    EXPECT_EQ(RowOf(image, 8, 2), Pixels("WWWWWWBB"));
}

TEST(FaxDamaged, RowsThatOverrunTheWidthStop) {
    // 1-D: white 10 in a row of 8. 2-D: horizontal runs of 5 + 5, VR3 past the end.
    EXPECT_EQ(DecodeFaxG3(Bits(Cat({kW3, kB5, kW10, kW3})), Params(0, 8)).Pixels,
              Runs({3, 5, 8}));
    const TzpFaxImage twoD = DecodeFaxG3(Bits(Cat({"1", "001", kW5, kB5, "1"})), Params(-1, 8));
    EXPECT_EQ(twoD.Rows, 2);
    EXPECT_EQ(RowOf(twoD, 8, 1), Pixels("WWWWWBBB"));
    EXPECT_EQ(DecodeFaxG3(Bits("0000011 1"), Params(-1, 8)).Pixels, Runs({8}));
}

TEST(FaxDamaged, WrongWidthEndsCleanly) {
    const std::string raw = test::ReadFile(test::FixturePath("fax/coverage_g4.bin"));
    const Bytes data(raw.begin(), raw.end());
    for (const int columns : {1, 7, 1728, 2899, 2901, 10000}) {
        const TzpFaxImage image = DecodeFaxG4(data, Params(-1, columns));
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Rows) * ((columns + 7) / 8)) << columns;
    }
    EXPECT_EQ(DecodeFaxG3(data, Params(-1, 0)).Rows, 0);
    EXPECT_EQ(DecodeFaxG4(data, Params(-1, -5)).Pixels.size(), 0u);
}

TEST(FaxDamaged, RandomBytesEndCleanly) {
    std::mt19937 random(4);
    for (int round = 0; round < 300; ++round) {
        Bytes data(1 + random() % 600);
        for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
        TzpFaxParams params = Params(static_cast<int>(random() % 5) - 2, 1 + static_cast<int>(random() % 300));
        params.EncodedByteAlign = (random() & 1) != 0;
        params.EndOfLine = (random() & 1) != 0;
        const TzpFaxImage bytes = DecodeFaxG3(data, params);
        const TzpFaxImage bits = DecodeFaxG4(data, params);
        ASSERT_EQ(bytes.Pixels.size(), static_cast<std::size_t>(bytes.Rows) * params.Columns);
        ASSERT_EQ(bits.Rows, bytes.Rows);
        ASSERT_LE(bytes.Rows, static_cast<int>(data.size() * 8));
    }
}

TEST(FaxLimits, OutputBeyondTheCapRaises) {
    // V0 on an all-white reference is a whole white row in one bit: 1200
    // bytes of ones ask for 9600 rows of 65536 pixels, more than the cap.
    const Bytes ones(1200, 0xFF);
    try {
        DecodeFaxG4(ones, Params(-1, 65536));
        FAIL() << "no exception";
    } catch (const ELimitExceeded& e) {
        EXPECT_EQ(std::string(e.what()), "Limit exceeded: fax image pixels (limit 268435456)");
    }
    EXPECT_THROW(DecodeFaxG4(ones, Params(-1, 1 << 29)), ELimitExceeded);
    // Under the cap the same data decodes.
    EXPECT_EQ(DecodeFaxG4(ones, Params(-1, 1024)).Rows, 9600);
}

}  // namespace
}  // namespace tolvane
