// Stream filters: names and lists, the chain, each decoder with its errors and
// hostile inputs, the decoded-size cap and the PNG predictor reversal.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "pdf/zpFilters.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane {
namespace {

using Kind = TzpDecodeFilter;

// Copies a byte vector into a string of the same length, embedded zeros included.
std::string Str(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

// Runs one filter through ApplyFilter, the same entry the chain uses, under the given size cap,
// and copies the decoded view out.
std::string Apply(Kind kind, std::string_view input, std::size_t cap = kDefaultMaxStreamSize) {
    return std::string(ApplyFilter(kind, TzpMemoryStream(input), cap)->View());
}

// The message of the E that f raises; fails the test when f raises nothing or
// something else.
template <typename E, typename F>
std::string MessageOf(F&& f) {
    // The E handler comes before the std::exception one, so an E derived from std::exception is
    // caught as E; a throw not derived from std::exception leaves the test.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
        return "<other exception>";
    }
    ADD_FAILURE() << "no exception";
    return "<no exception>";
}

std::string Compress(std::string_view text, int level = 9) {
    return Str(TzpFlateFilter::CompressBytes(ToBytes(text), level));
}

// Each 4-byte group becomes a 32-bit big-endian value written as 5 base-85 digits from '!'. A
// final group of n bytes is zero-padded and keeps only n + 1 digits, which is how "a" becomes
// "@/".
std::string A85Encode(std::string_view data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - i);
        std::uint32_t value = 0;
        for (std::size_t j = 0; j < 4; ++j) value = value << 8 | (j < n ? static_cast<std::uint8_t>(data[i + j]) : 0);
        // Only a full group of four zero bytes becomes 'z'; a short zero tail must stay digits,
        // because 'z' always means four bytes.
        if (n == 4 && value == 0) {
            out += 'z';
            continue;
        }
        char digits[5];
        // Digits are filled from the end, so digits[0] is the most significant.
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        out.append(digits, n + 1);
    }
    return out + "~>";
}

// Codes written most significant bit first, the last byte padded with zeros.
class BitWriter {
public:
    // The code's bits go to the low end of FBuffer and whole bytes leave from the top of the
    // pending bits; code must fit in width. For example, Put(256, 9) emits 0x80 and keeps one
    // pending 0 bit.
    void Put(unsigned code, int width) {
        FBuffer = FBuffer << width | code;
        FCount += width;
        while (FCount >= 8) {
            FCount -= 8;
            FOut.push_back(static_cast<char>(FBuffer >> FCount));
        }
    }
    std::string Finish() {
        // The pending bits are shifted to the top of a byte, with zeros below them.
        if (FCount > 0) FOut.push_back(static_cast<char>(FBuffer << (8 - FCount)));
        FCount = 0;
        return FOut;
    }

private:
    std::uint64_t FBuffer = 0;
    int FCount = 0;
    std::string FOut;
};

// An LZW encoder with the early width change. clearAt is the decoder's table
// size at which a clear code is sent; 0 never sends one, so a full table
// stays as it is.
std::string LzwEncode(std::string_view text, unsigned clearAt, bool endCode = true) {
    // Keys are (prefix code, next byte). Codes 0 to 255 are single bytes, 256 is clear, 257 is the
    // end code, and new entries start at 258.
    BitWriter writer;
    std::map<std::pair<unsigned, unsigned char>, unsigned> table;
    unsigned next = 258;
    unsigned sinceClear = 0;  // codes the decoder read since the last clear
    // This mirrors the decoder's table size, 257 plus the codes it has read since the last clear,
    // capped at 4096. The width grows one code early: at 254 codes the size is 511 and the width
    // is already 10.
    const auto width = [&] {
        const unsigned size = std::min(257 + sinceClear, 4096u);
        return size < 511 ? 9 : size < 1023 ? 10 : size < 2047 ? 11 : 12;
    };
    // The stream opens with a 9-bit clear code.
    writer.Put(256, 9);
    int current = -1;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (current < 0) {
            current = c;
            continue;
        }
        if (const auto it = table.find({static_cast<unsigned>(current), c}); it != table.end()) {
            current = static_cast<int>(it->second);
            continue;
        }
        // No longer match exists: the current match is emitted, it is extended by c into a new
        // entry while codes are left below 4096, and matching restarts at c.
        writer.Put(static_cast<unsigned>(current), width());
        ++sinceClear;
        if (next < 4096) table[{static_cast<unsigned>(current), c}] = next++;
        current = c;
        // width() is read before sinceClear is reset, so the clear code goes out at the width the
        // decoder expects at that point.
        if (clearAt != 0 && 257 + sinceClear == clearAt) {
            writer.Put(256, width());
            table.clear();
            next = 258;
            sinceClear = 0;
        }
    }
    // Flushes the last match; empty text writes only the clear code and the end code.
    if (current >= 0) {
        writer.Put(static_cast<unsigned>(current), width());
        ++sinceClear;
    }
    if (endCode) writer.Put(257, width());
    return writer.Finish();
}

// Deterministic text shaped like a content stream.
std::string SampleText(int lines) {
    // Fifteen entries, indexed by (x >> 16) % 15.
    static constexpr std::string_view kWords[] = {"stream", "endobj", "BT", "ET", "Tf", "Td", "0 0 1 rg", "q",
                                                  "Q", "re", "f", "/F1 12 Tf", "(Hello) Tj", "cm",
                                                  "1 0 0 1 72 720 cm"};
    // A fixed seed makes the text identical on every run, which the LZW fixture files made from
    // SampleText(4000) depend on.
    std::uint32_t x = 12345;
    std::string out;
    for (int i = 0; i < lines; ++i) {
        x = x * 1103515245u + 12345u;
        out += kWords[(x >> 16) % 15];
        // Bit 8 decides whether a number from 0 to 999 follows the word.
        if ((x >> 8) & 1) out += ' ' + std::to_string((x >> 20) % 1000);
        out += '\n';
    }
    return out;
}

// Bytes that barely compress.
std::string NoiseBytes(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    for (auto& c : out) {
        // Each byte is the top byte of a linear congruential step; the seed picks the sequence.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(TOLVANE_FIXTURES) + "/filters/" + name, std::ios::binary);
    // A missing file is reported, but the test goes on with an empty string.
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

std::unique_ptr<TzpPDFArrayObject> NameArray(std::initializer_list<std::string_view> names) {
    auto array = std::make_unique<TzpPDFArrayObject>();
    for (const auto name : names) array->Add(std::make_unique<TzpPDFNameObject>(std::string(name)));
    return array;
}

// ---------------------------------------------------------------- names

TEST(FilterNames, EveryNameOfTheTableSelectsItsKind) {
    // The exact names, with /A85 as the only short form.
    const std::pair<std::string_view, Kind> cases[] = {
        {"/ASCIIHexDecode", Kind::ftASCIIHexDecode}, {"/ASCII85Decode", Kind::ftASCII85Decode},
        {"/A85", Kind::ftASCII85Decode},             {"/FlateDecode", Kind::ftFlateDecode},
        {"/RunLengthDecode", Kind::ftRunLengthDecode}, {"/LZWDecode", Kind::ftLZWDecode},
        {"/CCITTFaxDecode", Kind::ftCCITTFaxDecode}, {"/DCTDecode", Kind::ftDCTDecode},
        {"/JBIG2Decode", Kind::ftJBIG2Decode},       {"/JPXDecode", Kind::ftJPXDecode},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(FilterKindOf(name), kind) << name;
}

TEST(FilterNames, OtherNamesAreRefusedByName) {
    // Exact comparison: no other abbreviation, no missing slash, no case folding.
    for (const std::string_view name : {"/Fl", "/AHx", "/LZW", "/RL", "FlateDecode", "/flatedecode", ""}) {
        EXPECT_EQ(MessageOf<EUnsupportedFilterError>([&] { FilterKindOf(name); }),
                  "Unsupported filter (" + std::string(name) + ")");
    }
}

TEST(FilterNames, ImageDataTakesEveryShortNameAndInlineImagesSpellThemOut) {
    const struct {
        std::string_view Long, Short;
        Kind Filter;
    } cases[] = {
        {"/ASCIIHexDecode", "/AHx", Kind::ftASCIIHexDecode}, {"/ASCII85Decode", "/A85", Kind::ftASCII85Decode},
        {"/FlateDecode", "/Fl", Kind::ftFlateDecode},         {"/RunLengthDecode", "/RL", Kind::ftRunLengthDecode},
        {"/LZWDecode", "/LZW", Kind::ftLZWDecode},            {"/CCITTFaxDecode", "/CCF", Kind::ftCCITTFaxDecode},
        {"/DCTDecode", "/DCT", Kind::ftDCTDecode},
        // The codestream filters have no short names.
        {"/JBIG2Decode", "/JBIG2Decode", Kind::ftJBIG2Decode}, {"/JPXDecode", "/JPXDecode", Kind::ftJPXDecode},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnyFilterKindOf(c.Long), c.Filter) << c.Long;
        EXPECT_EQ(AnyFilterKindOf(c.Short), c.Filter) << c.Short;
        // LongFilterName maps a short name to its long one and returns a long name unchanged.
        EXPECT_EQ(LongFilterName(c.Short), c.Long);
        EXPECT_EQ(LongFilterName(c.Long), c.Long);
    }
    for (const std::string_view name : {"/JBIG2", "/flatedecode", "Fl", ""}) {
        // An unknown name gives nullopt and is passed back by LongFilterName as it is.
        EXPECT_EQ(AnyFilterKindOf(name), std::nullopt) << name;
        EXPECT_EQ(LongFilterName(name), name);
    }
}

TEST(FilterNames, FilterListOfNameArrayAndOtherObjects) {
    const TzpPDFNameObject name("/FlateDecode");
    EXPECT_EQ(FilterListOf(&name), TzpDecodeFilters{Kind::ftFlateDecode});
    const auto array = NameArray({"/ASCII85Decode", "/FlateDecode", "/DCTDecode"});
    EXPECT_EQ(FilterListOf(array.get()),
              (TzpDecodeFilters{Kind::ftASCII85Decode, Kind::ftFlateDecode, Kind::ftDCTDecode}));
    // An empty array and a null object both give an empty list.
    EXPECT_TRUE(FilterListOf(NameArray({}).get()).empty());
    EXPECT_TRUE(FilterListOf(nullptr).empty());

    // Array items go through the strict name lookup, so /A85 passes and /Fl throws.
    EXPECT_EQ(MessageOf<EUnsupportedFilterError>([] { FilterListOf(NameArray({"/A85", "/Fl"}).get()); }),
              "Unsupported filter (/Fl)");
    auto mixed = NameArray({"/FlateDecode"});
    // A non-name item inside an array raises the cast error, not the filter-object error.
    mixed->Add(std::make_unique<TzpPDFIntegerObject>(3));
    EXPECT_EQ(MessageOf<EInvalidCast>([&] { FilterListOf(mixed.get()); }), "Invalid class typecast");

    const TzpPDFIntegerObject integer(1);
    EXPECT_EQ(MessageOf<EUnexpectedFilterObject>([&] { FilterListOf(&integer); }),
              "Unexpected filter object, found (Integer Object)");
    const TzpPDFDictObject dict;
    EXPECT_EQ(MessageOf<EUnexpectedFilterObject>([&] { FilterListOf(&dict); }),
              "Unexpected filter object, found (Dictionary Object)");
}

// ---------------------------------------------------------------- chain

TEST(DecodeStreamData, RunsTheFiltersInOrder) {
    const std::string text = "BT /F1 12 Tf (chained) Tj ET";
    // Encoding runs compress then ASCII85, so decoding lists the filters the other way round:
    // ASCII85 first, then Flate.
    const TzpMemoryStream raw(A85Encode(Compress(text)) + "\n");
    const auto order = NameArray({"/ASCII85Decode", "/FlateDecode"});
    EXPECT_EQ(DecodeStreamData(raw, order.get())->View(), text);
    // The other order inflates ASCII85 text first, which is not zlib data.
    const auto reversed = NameArray({"/FlateDecode", "/ASCII85Decode"});
    EXPECT_THROW(DecodeStreamData(raw, reversed.get()), EZlibError);
    // Decoding works on its own copy; the caller's stream is not changed.
    EXPECT_EQ(raw.View(), A85Encode(Compress(text)) + "\n");  // the input is left as it was
}

TEST(DecodeStreamData, DctIsSkippedAndNoFilterCopies) {
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0 jpeg bytes\r\n", 17);
    const TzpMemoryStream raw(jpeg);
    const TzpPDFNameObject dct("/DCTDecode");
    // DCT data passes through byte for byte; its trailing \r\n is kept, although other filters
    // drop trailing line ends.
    EXPECT_EQ(DecodeStreamData(raw, &dct)->View(), jpeg);  // not even the line ends are touched
    EXPECT_EQ(DecodeStreamData(raw, nullptr)->View(), jpeg);
    EXPECT_EQ(DecodeStreamData(raw, NameArray({}).get())->View(), jpeg);

    const TzpMemoryStream deflated(Compress(jpeg));
    // Only the Flate step decodes; the DCT step then passes its output through.
    EXPECT_EQ(DecodeStreamData(deflated, NameArray({"/FlateDecode", "/DCTDecode"}).get())->View(), jpeg);
}

TEST(DecodeStreamData, CcittDataLosesOnlyTrailingLineEnds) {
    const TzpPDFNameObject ccitt("/CCITTFaxDecode");
    // The trailing "\n\r\n" is removed, while the \r\n between the data bytes stays.
    EXPECT_EQ(DecodeStreamData(TzpMemoryStream(std::string_view("\x12\r\n\x34\n\r\n")), &ccitt)->View(),
              "\x12\r\n\x34");
}

TEST(DecodeStreamData, PassesTheSizeCapToEveryStep) {
    // 4 MiB of zeros compresses to a small input. The 1 MiB cap is hit in the Flate step after
    // ASCII85, and a cap equal to the exact size passes, so the limit is inclusive.
    const std::string zeros(4 << 20, '\0');
    const TzpMemoryStream bomb(A85Encode(Compress(zeros)));
    const auto chain = NameArray({"/A85", "/FlateDecode"});
    EXPECT_EQ(MessageOf<ELimitExceeded>([&] { DecodeStreamData(bomb, chain.get(), 1 << 20); }),
              "Limit exceeded: decoded stream size (limit 1048576)");
    EXPECT_EQ(DecodeStreamData(bomb, chain.get(), zeros.size())->Size(), zeros.size());
}

// ---------------------------------------------------------------- ASCIIHex

TEST(AsciiHex, DecodesDigitPairs) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"48656C6C6F", "Hello"},                // no closing ">" needed
        {"48 65 6c\t6C\r\n6F>", "Hello"},       // white space, lower case
        {"414", "\x41\x40"},                    // an unpaired digit is followed by 0
        {"41>", "A"},
        {"41>42>", "A"},                        // the digits end at the first ">"
        {"41 > x", "A"},
        {"4142\r\n", "AB"},                     // trailing line ends are dropped first
        {"", ""},
        {">", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Apply(Kind::ftASCIIHexDecode, input), expected) << input;
}

TEST(AsciiHex, RefusesOtherBytesAndAMissingMarker) {
    using namespace std::string_view_literals;
    // Form feed and NUL are not accepted as white space here.
    for (const std::string_view input : {"4G>"sv, "41\f42>"sv, "41\0>"sv, "x"sv}) {
        EXPECT_EQ(MessageOf<Exception>([&] { Apply(Kind::ftASCIIHexDecode, input); }),
                  "Illeagal character within stream")
            << input;
    }
    // Called directly the filter needs its ">".
    TzpAsciiHexFilter filter;
    // DecodeString needs the ">" that the ApplyFilter path above does without.
    EXPECT_EQ(filter.DecodeString("4142>"), "AB");
    EXPECT_EQ(MessageOf<Exception>([&] { filter.DecodeString("4142"); }), "EndOfData marker is wrong");
    EXPECT_EQ(MessageOf<Exception>([&] { filter.DecodeString(""); }), "EndOfData marker is wrong");
}

// ---------------------------------------------------------------- ASCII85

TEST(Ascii85, DecodesGroups) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"87cURD]j7BEbo7~>", "Hello world"},
        {"87cUR D]j7B\nEbo7\t~>\r\n", "Hello world"},
        {"z~>", "\0\0\0\0"sv},
        {"@:E_Wz@/~>", "abcd\0\0\0\0a"sv},
        {"~>", ""},
        {"@/~>", "a"},  // final groups of 2, 3 and 4 digits
        {"@:B~>", "ab"},
        {"@:E^~>", "abc"},
        {"rr~>", "\xFF"},
        {"s8W*~>", "\xFF\xFF\xFF"},
        {"s8W-!~>", "\xFF\xFF\xFF\xFF"},
        {"!<<~>", "\x01\x00"sv},  // rounding up carries into the byte before
        {"uuuuu~>", "\x08\x78\x0E\xC4"},  // beyond 32 bits: the low 32 bits
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Apply(Kind::ftASCII85Decode, input), expected) << input;
}

TEST(Ascii85, EveryShortFinalGroupRoundTrips) {
    TzpAscii85Filter filter;
    std::string data(2, '\0');
    // Every 1- and 2-byte input exercises all short final groups; then noise of 3 to 13 bytes
    // mixes full and partial groups.
    for (int v = 0; v < 65536; ++v) {
        data[0] = static_cast<char>(v >> 8);
        data[1] = static_cast<char>(v);
        ASSERT_EQ(filter.DecodeString(A85Encode(data)), data) << v;
        ASSERT_EQ(filter.DecodeString(A85Encode(data.substr(1))), data.substr(1)) << v;
    }
    for (std::size_t n = 3; n <= 13; ++n) {
        for (std::uint32_t seed = 0; seed < 500; ++seed) {
            const std::string noise = NoiseBytes(n, seed);
            ASSERT_EQ(filter.DecodeString(A85Encode(noise)), noise) << n << ' ' << seed;
        }
    }
}

TEST(Ascii85, Errors) {
    // A 'z' inside a group, or a final group of a single digit, cannot stand for whole bytes, so
    // both are refused.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"87cUR", "EndOfData marker is wrong"},
        {"87cUR~", "EndOfData marker is wrong"},
        {"87cUR>", "EndOfData marker is wrong"},
        {"!z!!!~>", "\"z\" found at inappropriate position"},
        {"!~>", "Single Final Character"},
        {"87cUR!~>", "Single Final Character"},
        {"87v~>", "Illeagal character within stream"},
        {"87~>~>", "Illeagal character within stream"},
        {"87\f~>", "Illeagal character within stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf<Exception>([&] { Apply(Kind::ftASCII85Decode, c.first); }), c.second) << c.first;
    }
}

// ---------------------------------------------------------------- RunLength

TEST(RunLength, DecodesRuns) {
    using namespace std::string_literals;
    // 128 bytes is the longest literal run, written with length byte 127.
    const std::string literal128 = NoiseBytes(128, 5);
    // A length byte n from 0 to 127 copies the next n + 1 bytes; 129 to 255 repeats the next byte
    // 257 - n times; 128 ends the data. "\xFE" is 254, which gives three D's.
    const std::pair<std::string, std::string> cases[] = {
        {"\x02" "ABC" "\xFE" "D" "\x80", "ABCDDD"},
        {"\x80", ""},
        {"\x00" "A" "\x80"s, "A"},
        {"\xFF" "A" "\x80", "AA"},
        {"\x81" "A" "\x80", std::string(128, 'A')},
        {"\x7F" + literal128 + "\x80", literal128},
        {"\x01" "\x80\x80" "\x80", "\x80\x80"},  // the byte 128 inside a literal run
        {"\x00" "A" "\x80\r\n"s, "A"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Apply(Kind::ftRunLengthDecode, input), expected);
}

TEST(RunLength, Errors) {
    using namespace std::string_view_literals;
    // A missing end marker, data after an early 128, and a run longer than the bytes left before
    // the marker each raise their own message.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\x00" "A"sv, "EndOfData Marker is wrong"},
        {"", "EndOfData Marker is wrong"},
        {"\x80" "\x00" "A" "\x80"sv, "Premature EndOfData Marker found"},
        {"\x05" "A" "\x80", "Unexpected EndOfFile found"},
        {"\x01" "A" "\x80", "Unexpected EndOfFile found"},  // a run may not take the end marker
        {"\xFE" "\x80", "Unexpected EndOfFile found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf<Exception>([&] { Apply(Kind::ftRunLengthDecode, c.first); }), c.second);
    }
}

// ---------------------------------------------------------------- Flate

TEST(Flate, RoundTripsAtEveryLevel) {
    TzpFlateFilter filter;
    const std::string samples[] = {"", "x", SampleText(3000), NoiseBytes(200000, 9), std::string(300000, '\0')};
    // -1 is zlib's default level; 10 is outside zlib's 0 to 9 range, so it throws.
    for (const int level : {-1, 0, 1, 6, 9}) {
        for (const auto& sample : samples) {
            const std::string compressed = filter.CompressString(sample, level);
            ASSERT_EQ(filter.DecodeString(compressed), sample) << level << ' ' << sample.size();
            ASSERT_EQ(Apply(Kind::ftFlateDecode, compressed), sample) << level << ' ' << sample.size();
        }
    }
    EXPECT_THROW(filter.CompressString("abc", 10), EZlibError);
}

TEST(Flate, ADroppedTrailingLineFeedOfTheChecksumLosesNothing) {
    // The checksum's last byte is the low byte of 1 + the sum of the bytes:
    // one of 256 final bytes makes it 0x0A. ApplyFilter drops that byte and
    // the output must still be whole.
    for (int last = 0; last < 256; ++last) {
        const std::string text = SampleText(20) + static_cast<char>(last);
        const std::string compressed = Compress(text);
        // The first final byte that makes the compressed data end in 0x0A is tested, and the test
        // ends there.
        if (compressed.back() != '\n') continue;
        EXPECT_EQ(Apply(Kind::ftFlateDecode, compressed), text);
        return;
    }
    FAIL() << "no compressed text ending in 0x0A found";
}

TEST(Flate, DataEndingEarlyGivesTheOutputSoFar) {
    // Noise keeps the output roughly in step with the input, so half the compressed data yields a
    // large part of the text but not all of it.
    const std::string text = NoiseBytes(100000, 3);
    const std::string compressed = Compress(text);
    const std::string head = Apply(Kind::ftFlateDecode, compressed.substr(0, compressed.size() / 2));
    EXPECT_GT(head.size(), 10000u);
    EXPECT_LT(head.size(), text.size());
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_EQ(Apply(Kind::ftFlateDecode, ""), "");
    // Bytes after the end of the compressed stream are ignored.
    EXPECT_EQ(Apply(Kind::ftFlateDecode, compressed + "trailing junk"), text);
}

TEST(Flate, ZlibErrorsCarryZlibsMessage) {
    EXPECT_EQ(MessageOf<EZlibError>([] { Apply(Kind::ftFlateDecode, "not zlib data"); }), "incorrect header check");
    // A zlib header with a preset dictionary.
    EXPECT_EQ(MessageOf<EZlibError>([] { Apply(Kind::ftFlateDecode, std::string_view("\x78\xBB\0\0\0\0\0", 7)); }),
              "need dictionary");
}

TEST(Flate, DamagedZlibDataDecodesWhatItCan) {
    const std::string text = SampleText(50);
    const std::string compressed = Compress(text);
    // A wrong checksum: every byte came out before it.
    std::string checksum = compressed;
    // Only the last checksum byte is altered; all the data before it is intact.
    checksum.back() = static_cast<char>(checksum.back() ^ 0x55);
    EXPECT_EQ(Apply(Kind::ftFlateDecode, checksum), text);
    // A broken header, and raw deflate data without one.
    for (const std::string& header : {std::string("\x78\x9D"), std::string("\x00\x00"), std::string()}) {
        const std::string broken = header + compressed.substr(2);
        EXPECT_EQ(Apply(Kind::ftFlateDecode, broken), text) << header.size();
    }
    // Damage in the middle keeps what came out before it.
    std::string middle = compressed;
    // Eight 0xFF bytes are written at the midpoint of the compressed data.
    for (std::size_t i = middle.size() / 2; i < middle.size() / 2 + 8; ++i) middle[i] = '\xFF';
    const std::string head = Apply(Kind::ftFlateDecode, middle);
    EXPECT_GT(head.size(), 0u);
    EXPECT_EQ(head.substr(0, 64), text.substr(0, 64));
}

// ---------------------------------------------------------------- LZW

TEST(Lzw, DecodesTheClassicExample) {
    // Nine-bit codes 256, 45, 258, 258, 65, 259, 66, 257. The first 258 is used before it is
    // defined, so it is the previous string plus its own first byte, "--"; 259 is then "---".
    EXPECT_EQ(Apply(Kind::ftLZWDecode, "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01"), "-----A---B");
}

TEST(Lzw, DecodesStreamsOfOtherEncoders) {
    // Made by two independent encoders from SampleText(4000); one sends its
    // clear code when the table holds 4093 entries, the other at 4095.
    const std::string text = SampleText(4000);
    EXPECT_EQ(Apply(Kind::ftLZWDecode, ReadFixture("lzw_clear_at_4093.bin")), text);
    EXPECT_EQ(Apply(Kind::ftLZWDecode, ReadFixture("lzw_clear_at_4095.bin")), text);
}

TEST(Lzw, RoundTripsThroughWidthChangesAndFullTables) {
    const std::string samples[] = {"", "a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", SampleText(20000), NoiseBytes(60000, 4)};
    // One filter decodes every stream, so its table has to start fresh each time.
    TzpLZWFilter filter;  // one filter, its table reused by every decode
    // A clearAt of 0 lets the table fill and stay full. 4093 and 4095 match the fixtures, and 600
    // clears soon after the width has reached 10.
    for (const unsigned clearAt : {0u, 4093u, 4095u, 600u}) {
        for (const auto& sample : samples) {
            ASSERT_EQ(filter.DecodeString(LzwEncode(sample, clearAt)), sample) << clearAt << ' ' << sample.size();
        }
    }
    // Without the end code the data simply ends; the padding bits are no code.
    EXPECT_EQ(Apply(Kind::ftLZWDecode, LzwEncode(SampleText(500), 0, false)), SampleText(500));
}

TEST(Lzw, CodesOutsideTheTableAreRefused) {
    // Every code is written at 9 bits, which is right while the table is small.
    const auto codes = [](std::initializer_list<unsigned> values) {
        BitWriter writer;
        for (const unsigned v : values) writer.Put(v, 9);
        return writer.Finish();
    };
    // 258 is the next free slot after "A": "A" followed by its first byte.
    EXPECT_EQ(Apply(Kind::ftLZWDecode, codes({'A', 258, 257})), "AAA");
    // Clear codes in a row are allowed and give no output.
    EXPECT_EQ(Apply(Kind::ftLZWDecode, codes({256, 256, 257})), "");

    const std::pair<std::string, std::string_view> hostile[] = {
        {codes({258}), "Invalid LZW code (258)"},            // the first code, not yet in the table
        {codes({511}), "Invalid LZW code (511)"},
        {codes({'A', 259}), "Invalid LZW code (259)"},       // one beyond the next free slot
        {codes({'A', 'B', 256, 258}), "Invalid LZW code (258)"},  // after a clear
    };
    for (const auto& c : hostile) {
        EXPECT_EQ(MessageOf<Exception>([&] { Apply(Kind::ftLZWDecode, c.first); }), c.second);
    }
}

// ---------------------------------------------------------------- the cap

TEST(DecodedSizeCap, EveryDecoderStopsAtTheCap) {
    const std::string hundred = SampleText(20).substr(0, 100);
    std::string hex;
    // Two upper-case hex digits per byte, high nibble first.
    for (const char c : hundred) hex += "0123456789ABCDEF"[(c >> 4) & 15], hex += "0123456789ABCDEF"[c & 15];
    const std::pair<Kind, std::string> cases[] = {
        {Kind::ftASCIIHexDecode, hex + ">"},
        {Kind::ftASCII85Decode, A85Encode(hundred)},
        {Kind::ftASCII85Decode, std::string(25, 'z') + "~>"},
        {Kind::ftFlateDecode, Compress(hundred)},
        {Kind::ftRunLengthDecode, "\x63" + hundred + "\x80"},
        {Kind::ftRunLengthDecode, "\x9D" "A" "\x80"},
        {Kind::ftLZWDecode, LzwEncode(hundred, 0)},
        {Kind::ftLZWDecode, LzwEncode(std::string(100, 'a'), 0)},
    };
    for (const auto& c : cases) {
        // A cap equal to the output size passes, and one byte less raises the limit with that
        // limit in its message.
        EXPECT_EQ(Apply(c.first, c.second, 100).size(), 100u) << static_cast<int>(c.first);
        EXPECT_EQ(MessageOf<ELimitExceeded>([&] { Apply(c.first, c.second, 99); }),
                  "Limit exceeded: decoded stream size (limit 99)")
            << static_cast<int>(c.first);
    }
}

TEST(DecodedSizeCap, SmallBombsStopEarly) {
    const std::string zeros(4 << 20, '\0');
    const std::pair<Kind, std::string> bombs[] = {
        {Kind::ftFlateDecode, Compress(zeros)},
        {Kind::ftLZWDecode, LzwEncode(zeros, 0)},
    };
    for (const auto& [kind, input] : bombs) {
        // 4 MiB of zeros must shrink below 100000 bytes, so that a small input reaching the 1 MiB
        // cap is what is tested.
        EXPECT_LT(input.size(), 100000u);
        EXPECT_THROW(Apply(kind, input, 1 << 20), ELimitExceeded);
        EXPECT_EQ(Apply(kind, input, zeros.size()), zeros);
    }
    // The constructor argument sets the cap when the filter is used directly.
    EXPECT_THROW(TzpFlateFilter(4096).DecodeString(Compress(zeros)), ELimitExceeded);
}

// ---------------------------------------------------------------- predictor

std::string Unpredict(std::string_view rows, int columns, std::size_t position = 0) {
    TzpMemoryStream data(rows);
    // Decoding starts at position, and every remaining byte must be consumed.
    data.Seek(position);
    const auto out = UndoPNGPredictor(data, columns);
    EXPECT_EQ(data.Position(), data.Size());
    return std::string(out->View());
}

TEST(PngPredictor, UndoesEachTag) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view Rows;
        int Columns;
        std::string_view Expected;
    } cases[] = {
        {"\x00\x01\x02" "\x02\x10\x20"sv, 2, "\x01\x02\x11\x22"sv},                 // up adds the row above
        {"\x02\x05\x06"sv, 2, "\x05\x06"},                                        // the first row's above is zero
        {"\x01\x01\x02\xFF"sv, 3, "\x01\x03\x02"},                                // left, modulo 256
        {"\x00\x10\x20\x30" "\x03\x01\x01\x01"sv, 3, "\x10\x20\x30\x09\x15\x23"},  // average of left and up
        // Paeth: byte 1 ties (left wins), byte 3 picks upper-left, byte 4 up.
        {"\x00\x14\x14\x14\x1E\x32" "\x04\x00\x00\xF6\x00\x00"sv, 5, "\x14\x14\x14\x1E\x32\x14\x14\x0A\x14\x32"},
        {"\x00\x01\x02" "\x02\x05"sv, 2, "\x01\x02\x06\x02"sv},                     // a short last row, zero-filled
        {"\x00\x01\x02" "\x01"sv, 2, "\x01\x02\x00\x00"sv},
        {"", 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Unpredict(c.Rows, c.Columns), c.Expected) << c.Columns;
}

TEST(PngPredictor, RowsOfWiderPixelsLookBackOnePixel) {
    using namespace std::string_view_literals;
    auto undo = [](std::string_view rows, std::size_t rowBytes, std::size_t bpp) {
        const Bytes out = UndoPNGRows({reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size()}, rowBytes, bpp,
                                      TzpUnknownPNGTag::Raise);
        return std::string(out.begin(), out.end());
    };
    const struct {
        std::string_view Rows;
        std::string_view Expected;
    } cases[] = {
        {"\x01\x01\x02\x03\x04"sv, "\x01\x02\x04\x06"sv},                                 // Sub: two bytes back
        {"\x00\x10\x20\x30\x40" "\x03\x02\x02\x02\x02"sv, "\x10\x20\x30\x40\x0A\x12\x1F\x2B"sv},  // Average
        {"\x00\x10\x20\x30\x40" "\x04\x01\x01\x01\x01"sv, "\x10\x20\x30\x40\x11\x21\x31\x41"sv},  // Paeth
        {"\x02\x05"sv, "\x05\x00\x00\x00"sv},                                              // a short row
    };
    // A row of 4 bytes with 2 bytes per pixel, so "left" means two bytes back.
    for (const auto& c : cases) EXPECT_EQ(undo(c.Rows, 4, 2), c.Expected);
}

TEST(PngPredictor, AnUnknownTagRaisesOrLeavesTheRow) {
    // The second row's tag 0x07 is not a predictor tag.
    const std::uint8_t rows[] = {0x00, 0x05, 0x06, 0x07, 0x01, 0x02};
    EXPECT_THROW(UndoPNGRows(rows, 2, 1, TzpUnknownPNGTag::Raise), EImproperPNGAlgorithm);
    // AsNone copies the unknown row's data bytes without change.
    EXPECT_EQ(UndoPNGRows(rows, 2, 1, TzpUnknownPNGTag::AsNone), (Bytes{0x05, 0x06, 0x01, 0x02}));
}

TEST(PngPredictor, StartsAtTheStreamsPosition) {
    // Position 2 skips the "xx" prefix.
    EXPECT_EQ(Unpredict(std::string_view("xx\x00\x01\x02\x02\x10\x20", 8), 2, 2), "\x01\x02\x11\x22");
}

TEST(PngPredictor, RefusesBadTagsAndColumns) {
    // Tag 5 in the first row, and 0xFF in the second row's tag.
    for (const std::string_view rows : {std::string_view("\x05\x01\x02", 3), std::string_view("\x00\x01\x02\xFF\x00\x00", 6)}) {
        EXPECT_EQ(MessageOf<EImproperPNGAlgorithm>([&] { Unpredict(rows, 2); }), "Improper PNG algorithm tag in stream");
    }
    EXPECT_EQ(MessageOf<Exception>([] { Unpredict(std::string_view("\x00\x01", 2), 0); }), "Invalid predictor columns (0)");
    EXPECT_EQ(MessageOf<Exception>([] { Unpredict(std::string_view("\x00\x01", 2), -7); }), "Invalid predictor columns (-7)");
    // Columns beyond the allowed maximum raise the limit error rather than the column error.
    EXPECT_THROW(Unpredict(std::string_view("\x00\x01", 2), INT_MAX), ELimitExceeded);
    // The widest row allowed with a tiny input costs one row, not more.
    EXPECT_EQ(Unpredict(std::string_view("\x00\x07", 2), kMaxPredictorColumns).size(),
              static_cast<std::size_t>(kMaxPredictorColumns));
}

// ---------------------------------------------------------------- filter objects

TEST(FilterObjects, DecodeReadsTheWholeStreamWhateverItsPosition) {
    TzpMemoryStream data(std::string_view("\x01" "AB" "\x80"));
    // Position 3 is ignored: Decode reads from the start of the stream.
    data.Seek(3);
    TzpRLEFilter filter;
    const auto out = filter.Decode(data);
    EXPECT_EQ(out->View(), "AB");
    // The decoded stream is handed back positioned at its start.
    EXPECT_EQ(out->Position(), 0u);
    const TzpFlateFilter flate;
    // Compress returns a stream that Decode turns back into "abc" at level 9.
    EXPECT_EQ(TzpFlateFilter().Decode(*flate.Compress(TzpMemoryStream(std::string_view("abc")), 9))->View(), "abc");
}

}  // namespace
}  // namespace tolvane
