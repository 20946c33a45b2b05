// The TIFF pieces on their own: PackBits rows (runs, literals, the 128-byte
// limits, the closing no-operation byte), resolutions as rationals, and the
// directories of a few pages read back entry by entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "tests/writers/tiff_test_support.h"
#include "writers/zpTIFFEncoder.h"

namespace tolvane {
namespace {

using namespace tifftest;

Bytes Repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

// Each value is the one before plus 7 (mod 256), so no two neighbours are ever equal and the row
// encodes only as literals.
Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A header byte n from 0 to 127 is followed by n+1 literal bytes, and a run of k equal bytes is
// written as 257-k and then the byte. So 3 gives 254, 4 gives 253 and 128 gives 129, and every row
// ends with the no-operation byte 128.
TEST(TIFFPackBits, RowsEncodeAsRunsAndLiteralsEndingWithNoOp) {
    struct Case {
        const char* name;
        Bytes row;
        Bytes expected;
    };
    const Case cases[] = {
        {"empty row", {}, {128}},
        {"one byte", {9}, {0, 9, 128}},
        {"two equal bytes stay literal", {5, 5}, {1, 5, 5, 128}},
        {"three equal bytes are a run", {5, 5, 5}, {254, 5, 128}},
        {"literal, run, literal", {1, 2, 7, 7, 7, 7, 3}, {1, 1, 2, 253, 7, 0, 3, 128}},
        {"run of 128", Repeat(128, 0xAA), {129, 0xAA, 128}},
        {"run of 129 splits", Repeat(129, 0xAA), {129, 0xAA, 0, 0xAA, 128}},
        {"run of 131 splits into 128 and 3", Repeat(131, 0), {129, 0, 254, 0, 128}},
        {"literal of 128", Counting(128), Join({{127}, Counting(128), {128}})},
        {"literal of 129 splits", Counting(129),
         Join({{127}, Bytes(Counting(128)), {0}, Bytes{Counting(129).back()}, {128}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        AppendPackBitsRow(c.row, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(TIFFPackBits, LongMixedRowsDecodeToThemselves) {
    const Bytes rows[] = {
        Join({Counting(300), Repeat(500, 3), {1, 1}, Repeat(2, 4), Counting(129), Repeat(257, 255)}),
        Join({Repeat(1, 1), Repeat(2, 2), Repeat(3, 3), Repeat(130, 4), Counting(1)}),
        Repeat(4000, 0xFF),
    };
    for (const Bytes& row : rows) {
        // The encoder appends to the existing buffer, so the leading 0x55 must survive and is cut
        // off before decoding.
        Bytes out{0x55};  // what was there before stays
        AppendPackBitsRow(row, out);
        ASSERT_EQ(out.front(), 0x55);
        ASSERT_EQ(out.back(), 128);
        const std::optional<Bytes> decoded = UnpackBits(Bytes(out.begin() + 1, out.end()));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, row);
        // Runs of three or more equal bytes are never spelled out literally at length.
        EXPECT_LT(out.size(), row.size() / 2 + 400);
    }
}

TEST(TIFFResolution, DotsPerInchAsReducedRationals) {
    struct Case {
        double dpi;
        std::uint32_t num, den;
    };
    // The value becomes a fraction in lowest terms: 150.5 gives 301/2, 0.25 gives 1/4, and whole
    // numbers get denominator 1.
    for (const Case c : {Case{96, 96, 1}, Case{300, 300, 1}, Case{72, 72, 1}, Case{150.5, 301, 2},
                         Case{1200, 1200, 1}, Case{0.25, 1, 4}}) {
        const TzpTIFFRational r = TIFFResolution(c.dpi);
        EXPECT_EQ(r.Numerator, c.num) << c.dpi;
        EXPECT_EQ(r.Denominator, c.den) << c.dpi;
    }
}

TEST(TIFFDirectories, PagesBackToBackThenTheExtraData) {
    const TzpTIFFPage pages[] = {{10, 20, 100}, {70000, 5, 30}, {1, 1, 7}};
    TzpTIFFDocument doc;
    doc.Artist = "Ann";                    // fits in the entry
    doc.Software = "Tolvane writer test";  // goes to the extra data
    doc.XResolution = {300, 1};
    doc.YResolution = {150, 1};
    // The directories start after the 8-byte header and the three strips, which are placed back to
    // back: 8 + 100 + 30 + 7 = 145.
    const std::uint64_t start = 8 + 100 + 30 + 7;
    Bytes file = TIFFHeader(static_cast<std::uint32_t>(start));
    file.resize(start, 0);
    const Bytes dirs = EncodeTIFFDirectories(pages, doc, start);
    file.insert(file.end(), dirs.begin(), dirs.end());

    const std::vector<TDirectory> read = ReadDirectories(file);
    ASSERT_EQ(read.size(), 3u);
    // Each directory has a 2-byte entry count, 13 entries of 12 bytes and a 4-byte offset to the
    // next directory: 162 bytes.
    const std::size_t dirSize = 13 * 12 + 6;
    // The extra data follows all three directories, at 145 + 3 × 162 = 631, in one 42-byte block
    // per page.
    std::size_t extra = start + 3 * dirSize;
    // The strips start right after the 8-byte header, at offsets 8, 108 and 138.
    std::uint32_t strip = 8;
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const TDirectory& d = read[k];
        EXPECT_EQ(d.At, start + k * dirSize);
        EXPECT_EQ(d.Next, k < 2 ? start + (k + 1) * dirSize : 0u);
        EXPECT_EQ(d.Tags(), (std::vector<std::uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 305, 315}));
        // The page wider than a SHORT keeps its width as a LONG.
        EXPECT_EQ(d.Entries[0].Type, pages[k].Width > 0xFFFF ? tifftype::Long : tifftype::Short);
        EXPECT_EQ(d.Entries[0].Field, pages[k].Width);
        EXPECT_EQ(d.Entries[1].Field, pages[k].Height);
        EXPECT_EQ(d.Find(278)->Field, pages[k].Height + 1);
        EXPECT_EQ(d.Find(273)->Type, tifftype::Long);
        EXPECT_EQ(d.Find(273)->Field, strip);
        EXPECT_EQ(d.Find(279)->Field, pages[k].StripBytes);
        strip += pages[k].StripBytes;
        EXPECT_EQ(d.Find(259)->Field, 32946u);
        EXPECT_EQ(d.Find(262)->Field, 2u);
        EXPECT_EQ(d.Find(277)->Field, 3u);
        // The extra data in the order met: 8, 8, 8, the two resolutions, the software.
        const TEntry bits = *d.Find(258);
        EXPECT_EQ(bits.Count, 3u);
        EXPECT_EQ(bits.Field, extra);
        EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(extra), file.begin() + static_cast<std::ptrdiff_t>(extra) + 6),
                  (Bytes{8, 0, 8, 0, 8, 0}));
        EXPECT_EQ(d.Find(282)->Field, extra + 6);
        EXPECT_EQ(LE(file, extra + 6, 4), 300u);
        EXPECT_EQ(LE(file, extra + 10, 4), 1u);
        EXPECT_EQ(d.Find(283)->Field, extra + 14);
        EXPECT_EQ(LE(file, extra + 14, 4), 150u);
        const TEntry software = *d.Find(305);
        EXPECT_EQ(software.Type, tifftype::Ascii);
        EXPECT_EQ(software.Count, 20u);
        // Each block holds 6 bytes of bits per sample, two 8-byte rationals, and the software text
        // of 19 characters plus its NUL, which starts at 6 + 8 + 8 = 22.
        EXPECT_EQ(software.Field, extra + 22);
        EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(extra) + 22,
                              file.begin() + static_cast<std::ptrdiff_t>(extra) + 42),
                  std::string("Tolvane writer test\0", 20));
        // "Ann" plus its NUL is 4 bytes and fits in the entry's own value field, so it is read at
        // FieldAt with nothing added to the extra data.
        const TEntry artist = *d.Find(315);
        EXPECT_EQ(artist.Count, 4u);
        EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(artist.FieldAt),
                        file.begin() + static_cast<std::ptrdiff_t>(artist.FieldAt) + 4),
                  (Bytes{'A', 'n', 'n', 0}));
        extra += 42;
    }
    // The file ends right after the last block: 631 + 3 × 42 = 757.
    EXPECT_EQ(file.size(), extra);
}

TEST(TIFFDirectories, OffsetsBeyondFourGigabytesAreRefused) {
    const TzpTIFFPage pages[] = {{10, 10, 0xFFFFFFF0u}, {10, 10, 100}};
    // Placing the directories after a first strip of 0xFFFFFFF0 bytes and a second of 100 puts
    // them past 2^32, which a 32-bit offset cannot hold.
    EXPECT_THROW(EncodeTIFFDirectories(pages, TzpTIFFDocument{}, 8 + std::uint64_t{0xFFFFFFF0u} + 100), ELimitExceeded);
    // 2^32 is the first value that is refused; 0xFFFFFFFF, the largest 32-bit value, is still
    // accepted unchanged.
    EXPECT_THROW(TIFFOffset(std::uint64_t{1} << 32), ELimitExceeded);
    EXPECT_EQ(TIFFOffset(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tolvane
