// The lexer and object parser.
#include <gtest/gtest.h>

#include "base/zpPDFExceptions.h"
#include "pdf/zpStreamReader.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::Dump;

// Every object the text holds, in order, as canonical text; a closing
// bracket shows as <]>, an error ends the text with !message.
std::string ParseAll(const std::string& text) {
    // The reader reads an in-memory copy of the text under document id 101, the id most tests here
    // use. The id shows up only in references.
    const auto source = test::MemoryStream(text);
    TzpPDFStreamReader reader(source.get(), 101);
    std::string out;
    try {
        for (;;) {
            // Leading whitespace is skipped before the Eof check, so trailing blanks end the loop
            // instead of reaching ReadObject.
            reader.SkipWhitespace();
            if (reader.Eof()) break;
            TzpPDFObjectPtr object = reader.ReadObject();
            // A null object means the reader stopped at a closing delimiter. That byte is consumed
            // and shown in angle brackets so the loop moves on. The space is added even when out
            // is empty, so "] >" gives " <]> <>>" with a leading space.
            if (!object) {
                out += " <" + std::string(1, static_cast<char>(reader.ReadByte())) + ">";
                continue;
            }
            // Only the first dumped object gets no separator, so "5 6" comes back as "5 6".
            out += (out.empty() ? "" : " ") + Dump(object.get());
        }
    } catch (const ELimitExceeded&) {
        throw;
    } catch (const std::exception& e) {
        out += std::string(out.empty() ? "" : " ") + "!" + e.what();
    }
    return out;
}

// One table row: the text that is parsed and what ParseAll must return for it.
struct ParseCase {
    const char* input;
    const char* expected;
};

class ParsesTo : public testing::TestWithParam<ParseCase> {};

// The input is streamed as the failure message, so a failing row is seen by its text and not only
// by its index.
TEST_P(ParsesTo, Objects) { EXPECT_EQ(ParseAll(GetParam().input), GetParam().expected) << GetParam().input; }

// The rows show the dump notation. Reals end in r ("4." gives 4r, ".5" gives 0.5r). An integer too
// big for 32 bits ends in L. "obj" is matched without regard to case but the reference "R" is not,
// so "12 0 r" leaves two integers and an error at "r". In strings, \101 and \061 are octal
// escapes, "\q" stays as written, and a backslash before a line end drops it. Rows are named
// case0, case1 and so on by position.
INSTANTIATE_TEST_SUITE_P(
    Lexer, ParsesTo,
    testing::Values(
        ParseCase{"12 0 R", "12 0 R"},
        ParseCase{"12 0 r", "12 0 !'r' is not a valid integer value"},
        ParseCase{"7 0 OBJ 5", "7 0 obj 5"},
        ParseCase{"7 0 obj<</A 1>>stream", "7 0 obj stream<</A 1>>{} !'stream' is not a valid integer value"},
        ParseCase{"-3.5 +4 .5 4.", "-3.5r 4 0.5r 4r"},
        ParseCase{"4000000000", "4000000000L"},
        ParseCase{"1.2.3", "1.2.3"},
        ParseCase{"(a(b)c) (a\\)b) (\\101\\0618) (\\q) (x\\\ny) (x\\\r\ny)", "(a(b)c) (a)b) (A18) (\\q) (xy) (x\ny)"},
        ParseCase{"(\\n\\r\\t\\b\\f\\\\)", "(\n\r\t\b\f\\)"},
        ParseCase{"<41 42> <414>", "<41 42> <414>"},
        ParseCase{"/A#20B /a/b", "/A#20B /a /b"},
        ParseCase{"[1[2]/x(y)<7A>]", "[1 [2] /x (y) <7A>]"},
        ParseCase{"<</K[1 2]/D<</E null>>>>", "<</K [1 2] /D <</E null>>>>"},
        ParseCase{"true false null trueX", "true false null true !'X' is not a valid integer value"},
        ParseCase{"% comment\n 5 %x\r\n6", "5 6"},
        ParseCase{"] >", " <]> <>>"},
        // Errors, with their messages.
        ParseCase{"tru", "!Expected boolean (true) object"},
        ParseCase{"fals", "!Expected boolean (false) object"},
        ParseCase{"nil", "!Expected PDF null object"},
        ParseCase{"abc", "!'abc' is not a valid integer value"},
        ParseCase{"x 0 R", "!'x' is not a valid integer value"},
        ParseCase{"<< 1 2 >>", "<<>>"},  // stray tokens where keys belong are passed over
        ParseCase{"[1 2", "!'' is not a valid integer value"},
        ParseCase{"(abc", "(abc)"},
        ParseCase{"<41", "<41>"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// ReadObject turns the malformed number "1.2.3" into a string object whose GetText is ".2.",
// although the table's dump prints it back as "1.2.3".
TEST(Lexer, NumbersOfEveryForm) {
    const auto source = test::MemoryStream("1.2.3");
    TzpPDFStreamReader reader(source.get(), 101);
    const auto object = reader.ReadObject();
    ASSERT_TRUE(object->IsString());
    EXPECT_EQ(static_cast<TzpPDFStringObject*>(object.get())->GetText(), ".2.");
}

// There are three kinds of nesting that never close: 100000 open brackets, 5000 dictionaries each
// waiting for the value of /A, and 5000 "obj" headers each wrapping the next. Each must end with
// ELimitExceeded, which ParseAll lets through.
TEST(Lexer, DeepNestingEndsWithALimit) {
    EXPECT_THROW(ParseAll(std::string(100000, '[')), ELimitExceeded);
    std::string dicts;
    for (int i = 0; i < 5000; ++i) dicts += "<</A ";
    EXPECT_THROW(ParseAll(dicts), ELimitExceeded);
    std::string objs;
    for (int i = 0; i < 5000; ++i) objs += "1 0 obj ";
    EXPECT_THROW(ParseAll(objs), ELimitExceeded);
    // Depth that real files use is fine.
    EXPECT_EQ(ParseAll("[[[[[[[[[[1]]]]]]]]]]"), "[[[[[[[[[[1]]]]]]]]]]");
}

// Reads "1 0 obj <<...>> stream ... endstream" and returns the data.
std::string StreamData(const std::string& file, std::int64_t length) {
    // ReadObject consumes "1 0 obj << >>" and leaves the reader before "stream". ReadStreamData
    // then takes the declared length, and its buffer's View is copied out.
    const auto source = test::MemoryStream(file);
    TzpPDFStreamReader reader(source.get(), 101);
    // The parsed object is dropped; the call only moves the reader up to the stream keyword.
    reader.ReadObject();
    return std::string(reader.ReadStreamData(length, 1, 0)->View());
}

// The data is the ten bytes "0123456789" after "stream\r\n". Length 10 ends right at the line
// before endstream and is kept. Lengths 20, 3 and 2^40 do not, so the data runs to the endstream
// that is found and keeps the newline before it, giving 11 bytes.
TEST(Lexer, StreamLengthIsCheckedAgainstEndstream) {
    const std::string file = "1 0 obj << >>\nstream\r\n0123456789\nendstream\nendobj";
    EXPECT_EQ(StreamData(file, 10), "0123456789");
    EXPECT_EQ(StreamData(file, 20), "0123456789\n") << "too long: the nearest endstream before";
    EXPECT_EQ(StreamData(file, 3), "0123456789\n") << "too short: the next endstream after";
    EXPECT_EQ(StreamData(file, 1LL << 40), "0123456789\n") << "far beyond the file";
    // A length of zero, with endstream on the next line, yields empty data.
    EXPECT_EQ(StreamData("1 0 obj << >>\nstream\nendstream", 0), "");
    // Without endstream (a truncated file) the data ends at the declared
    // length, or at the object's endobj when the length runs past it; the
    // endstream of a later object is not this stream's.
    EXPECT_EQ(StreamData("1 0 obj << >>\nstream\nabc", 3), "abc");
    // Length 50 runs past the three bytes there are, so the data is cut at the end of the file.
    EXPECT_EQ(StreamData("1 0 obj << >>\nstream\nabc", 50), "abc");
    const std::string lost = "1 0 obj << >>\nstream\nabcdef\nendobj 2 0 obj << >>\nstream\nxyz\nendstream";
    // With no endstream before endobj, length 3 is trusted as is. Length 100 runs past endobj, so
    // the data stops there and keeps its newline ("abcdef\n", 7 bytes). The later object's "xyz"
    // is never taken.
    EXPECT_EQ(StreamData(lost, 3), "abc");
    EXPECT_EQ(StreamData(lost, 100), "abcdef\n");
    // A misspelled stream keyword is an error, not the start of data.
    EXPECT_THROW(StreamData("1 0 obj << >>\nstrem\nabc", 3), EStreamReadError);
}

TEST(Lexer, Header) {
    struct Case {
        const char* file;
        int version;  // -1: refused
        const char* message;
    };
    const Case cases[] = {
        {"%PDF-1.4\n", 4, ""},
        {"%PDF-1.0\r", 0, ""},
        {"%PDF-1.7\n", 7, ""},
        {"%PDF-2.0\n", static_cast<int>(TzpPDFVersion::pvPDF20), ""},
        {"%PDF-1.9\n", -1, "Unsupported PDF Version (%PDF-1.9)"},
        {"%PDF-2.1\n", -1, "Unsupported PDF Version (%PDF-2.1)"},
        {"%PDF-1.x\n", -1, "'x' is not a valid integer value"},
        {"x%PDF-1.4\n", 4, ""},  // junk before the marker, as readers accept it
        {"Content-Type: application/pdf\r\n\r\n%PDF-1.5\n", 5, ""},
        {"x%PDF1.4\n", -1, "Invalid PDF Header (x%PDF1.)"},
        {"%!PS-Adobe\n", -1, "Invalid PDF Header (%!PS-Ad)"},
    };
    for (const Case& c : cases) {
        const auto source = test::MemoryStream(c.file);
        TzpPDFStreamReader reader(source.get(), 101);
        if (c.version >= 0) {
            EXPECT_EQ(static_cast<int>(reader.ReadHeader()), c.version) << c.file;
        } else {
            try {
                reader.ReadHeader();
                // Reached only when ReadHeader returned instead of throwing for a row that must be
                // refused.
                ADD_FAILURE() << c.file;
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

// A marker that starts at byte offset 1024 is still found; one that starts at 1025 makes
// ReadHeader throw EInvalidHeader.
TEST(Lexer, HeaderAfterMoreThanAKilobyteOfJunkIsRefused) {
    const auto near = test::MemoryStream(std::string(1024, ' ') + "%PDF-1.6\n");
    EXPECT_EQ(TzpPDFStreamReader(near.get(), 101).ReadHeader(), TzpPDFVersion::pvPDF16);
    const auto far = test::MemoryStream(std::string(1025, ' ') + "%PDF-1.6\n");
    TzpPDFStreamReader reader(far.get(), 101);
    EXPECT_THROW(reader.ReadHeader(), EInvalidHeader);
}

// A number ends at its first non-digit, so "58endobj" gives the body 58 and leaves "endobj" for
// ReadToken. The same holds for -3. An "obj" followed directly by "endobj" has no value and
// throws.
TEST(Lexer, NumberRunIntoAKeyword) {
    const auto source = test::MemoryStream("7 0 obj 58endobj 8 0 obj -3endobj");
    TzpPDFStreamReader reader(source.get(), 101);
    EXPECT_EQ(test::Dump(reader.ReadObject().get()), "7 0 obj 58");
    EXPECT_EQ(reader.ReadToken(), "endobj");
    EXPECT_EQ(test::Dump(reader.ReadObject().get()), "8 0 obj -3");
    const auto word = test::MemoryStream("7 0 obj endobj");
    TzpPDFStreamReader keyword(word.get(), 101);
    EXPECT_THROW(keyword.ReadObject(), Exception) << "a keyword alone is no value";
}

// Anything in key position that is not a name is dropped: numbers, strings, hex strings, arrays, a
// stray ")". Reaching the end of input or an endobj closes the dictionary with the entries read so
// far.
TEST(Lexer, StrayTokensInADictionaryArePassedOver) {
    const struct {
        const char* text;
        const char* dump;
    } cases[] = {
        {"<< /A 1 2 /B 3 >>", "<</A 1 /B 3>>"},
        {"<< /A 1 (x) <00> [1] ) /B 3 >>", "<</A 1 /B 3>>"},
        {"<< /A 1 /B 3", "<</A 1 /B 3>>"},
        {"<< /A 1 endobj", "<</A 1>>"},
    };
    for (const auto& c : cases) {
        const auto source = test::MemoryStream(c.text);
        TzpPDFStreamReader reader(source.get(), 101);
        EXPECT_EQ(test::Dump(reader.ReadObject().get()), c.dump) << c.text;
    }
}

// The last startxref wins (345 over 12). The keyword is matched without regard to case and only as
// a whole word, so "xstartxref" and "startxrefs" are passed over and 5 stays. Rows marked -1 (no
// keyword) expect any Exception. Rows marked -2 (keyword with no number after it) expect
// EOffsetError.
TEST(Lexer, FindStartXRef) {
    struct Case {
        const char* tail;
        std::int64_t offset;  // -1: refused
    };
    const Case cases[] = {
        {"startxref\n12\n%%EOF\nstartxref\r\n345\n%%EOF", 345},
        {"STARTXREF 77\n%%EOF", 77},
        {"startxref 5\nxstartxref 9\n", 5},
        {"startxref 5\nstartxrefs 9\n", 5},
        {"nothing here", -1},
        {"startxref\n%%EOF", -2},
    };
    for (const Case& c : cases) {
        const auto source = test::MemoryStream(c.tail);
        TzpPDFStreamReader reader(source.get(), 101);
        if (c.offset >= 0) {
            EXPECT_EQ(reader.FindStartXRef(), c.offset) << c.tail;
        } else if (c.offset == -1) {
            EXPECT_THROW(reader.FindStartXRef(), Exception);
        } else {
            EXPECT_THROW(reader.FindStartXRef(), EOffsetError);
        }
    }
}

// ReadTrailer starts at a subsection header ("0 1" with one entry) and returns the dictionary
// after "trailer". The word "trailing" in that place throws ETrailerError.
TEST(Lexer, Trailer) {
    const auto source = test::MemoryStream("0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>");
    TzpPDFStreamReader reader(source.get(), 101);
    EXPECT_EQ(Dump(reader.ReadTrailer().get()), "<</Size 1>>");
    const auto bad = test::MemoryStream("0 1\ntrailing");
    TzpPDFStreamReader badReader(bad.get(), 101);
    EXPECT_THROW(badReader.ReadTrailer(), ETrailerError);
}

// A parsed reference records the document id the reader was built with (4711 here). The object
// store keys on this id.
TEST(Lexer, ReferencesCarryTheDocumentId) {
    const auto source = test::MemoryStream("[3 0 R]");
    TzpPDFStreamReader reader(source.get(), 4711);
    const auto array = reader.ReadObject();
    const auto* ref = static_cast<TzpPDFIndirectReference*>(static_cast<TzpPDFArrayObject*>(array.get())->Item(0));
    EXPECT_EQ(ref->DocumentId, 4711);
}

// The constructor throws on a null source, so FAIL is reached only if construction succeeds.
TEST(Lexer, NullSourceIsRefused) {
    try {
        TzpPDFStreamReader reader(nullptr, 1);
        FAIL();
    } catch (const EInvalidStream& e) {
        EXPECT_STREQ(e.what(), "Invalid Stream! Cannot create with null stream");
    }
}

}  // namespace
}  // namespace tolvane
