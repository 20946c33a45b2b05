// Hostile and damaged files: each one loads, or fails with one of the
// reader's exceptions; none may crash, hang or exhaust memory. Most cases
// were found by the fuzz targets in tests/fuzz or written to hit a limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::LoadPdf;
using test::PdfBuilder;

enum class Outcome {
    Loads,          // loads, with `pages` pages
    LimitExceeded,  // loading raises ELimitExceeded
    Error,          // loading raises some other exception of the reader
};

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    Outcome outcome;
    int pages = 0;
    // Further checks on a document that loaded.
    std::function<void(TzpPDFDocument&)> check = nullptr;
};

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// A one-page file whose page content is object 4.
std::string WithContents(const std::string& contentsObject) {
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
    b.Object(4, contentsObject);
    return b.Build();
}

std::string StreamWithLength(const std::string& length) {
    return WithContents("<< /Length " + length + " >>\nstream\nabc\nendstream");
}

// Replaces the first occurrence of `from`, which the case relies on.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
    return text.replace(at, from.size(), to);
}

// A file whose catalog and page tree live in object stream 5, with the
// object stream dictionary entries and data given.
std::string WithObjectStream(const std::string& entries, const std::string& data) {
    PdfBuilder b;
    b.Stream(5, "/Type /ObjStm " + entries, data);
    return b.BuildWithXRefStream(9, "/Root 1 0 R", {{1, {5, 0}}, {2, {5, 1}}, {3, {5, 2}}});
}

std::string TreeInObjectStream(int& first) {
    return test::ObjectStreamData({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                   {3, "<< /Type /Page /MediaBox [0 0 10 10] >>"}},
                                  first);
}

std::string DecodedContents(TzpPDFDocument& doc, int page) {
    const TzpPDFObjectPtr contents = doc.ResolveDeep(doc.PageDict(page)->Lookup("/Contents"));
    const auto* stream = Cast<TzpPDFStreamObject>(contents.get());
    if (!stream) return "<no stream>";
    return std::string(doc.DecodeStream(*stream)->View());
}

std::vector<HostileCase> Cases() {
    std::vector<HostileCase> cases;

    // Stream lengths that are absurd: the data runs up to "endstream" (the
    // line end before the keyword included).
    for (const char* length : {"9223372036854775807", "-9223372036854775808", "1099511627776", "-1"}) {
        cases.push_back({"stream_length", [=] { return StreamWithLength(length); }, Outcome::Loads, 1,
                         [](TzpPDFDocument& doc) { EXPECT_EQ(DecodedContents(doc, 1), "abc\n"); }});
    }
    // A length that refers to its own stream, and a long chain of streams
    // each giving the next as its length, once overflowed the stack.
    cases.push_back({"stream_length_refers_to_itself", [] { return StreamWithLength("4 0 R"); }, Outcome::Loads, 1});
    cases.push_back({"stream_length_chain",
                     [] {
                         PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
                         for (int i = 4; i < 20004; ++i)
                             b.Object(i, "<< /Length " + std::to_string(i + 1) + " 0 R >>\nstream\nx\nendstream");
                         b.Object(20004, "1");
                         return b.Build();
                     },
                     Outcome::Loads, 1});

    // Cross-reference numbers and counts far beyond any real file.
    // The free entry first, so that the second entry's number is the sum.
    cases.push_back({"xref_subsection_first_int64_max",
                     [] { return Replaced(test::OnePageBuilder().Build(), "xref\n0 1\n0000000000 65535 f\r\n1 3\n",
                                             "xref\n9223372036854775807 4\n0000000000 65535 f\r\n");
                     },
                     Outcome::Loads, 1});  // the cross-reference is rebuilt
    // A cross-reference stream whose /Prev is its own offset.
    cases.push_back({"xref_stream_prev_loop",
                     [] {
                         std::string file = test::OnePageBuilder().BuildWithXRefStream(9, "/Root 1 0 R /Prev 0000000000");
                         char offset[11];
                         std::snprintf(offset, sizeof offset, "%010zu", file.find("9 0 obj"));
                         return Replaced(file, "/Prev 0000000000", std::string("/Prev ") + offset);
                     },
                     Outcome::Loads, 1});
    cases.push_back({"trailer_size_2e31",
                     [] { return Replaced(test::OnePageBuilder().Build(), "/Size 4", "/Size 2147483648"); },
                     Outcome::Loads, 1});
    cases.push_back({"xref_stream_index_first_int64_max",
                     [] {
                         return Replaced(test::OnePageBuilder().BuildWithXRefStream(9), "/W [1 4 2]",
                                         "/W [1 4 2] /Index [9223372036854775807 10]");
                     },
                     Outcome::Loads, 1});  // the cross-reference is rebuilt
    cases.push_back({"xref_stream_index_count_2e31",
                     [] {
                         return Replaced(test::OnePageBuilder().BuildWithXRefStream(9), "/W [1 4 2]",
                                         "/W [1 4 2] /Index [0 2147483648]");
                     },
                     Outcome::Loads, 1});
    cases.push_back({"xref_stream_size_2e31",
                     [] { return Replaced(test::OnePageBuilder().BuildWithXRefStream(9), "/Size 10", "/Size 2147483648"); },
                     Outcome::Loads, 1});

    // Object streams with hostile headers.
    cases.push_back({"object_stream_n_2e31",
                     [] {
                         int first = 0;
                         const std::string data = TreeInObjectStream(first);
                         return WithObjectStream("/N 2147483648 /First " + std::to_string(first), data);
                     },
                     Outcome::Error});
    cases.push_back({"object_stream_first_int64_max",
                     [] { return WithObjectStream("/N 2 /First 9223372036854775807", "1 5 2 9 (a) (b)"); },
                     Outcome::Error});
    // Every member at the offset of one large array: reading them all would
    // multiply the stream's size many times over.
    cases.push_back({"object_stream_members_overlap",
                     [] {
                         std::string header;
                         for (int i = 0; i < 2000; ++i) header += std::to_string(10 + i) + " 0 ";
                         const std::string data = header + "[" + Repeat("1 ", 3000) + "]";
                         PdfBuilder b = test::OnePageBuilder();
                         b.Stream(5, "/Type /ObjStm /N 2000 /First " + std::to_string(header.size()), data);
                         std::map<int, std::pair<int, int>> compressed;
                         for (int i = 0; i < 2000; ++i) compressed[10 + i] = {5, i};
                         return b.BuildWithXRefStream(9, "/Root 1 0 R", compressed);
                     },
                     Outcome::LimitExceeded});

    // Nesting and reference chains.
    // A page nested too deep is lost with a warning, as an unreadable page is.
    cases.push_back({"deep_nesting_in_page",
                     [] { return test::OnePageBuilder("/X " + std::string(100000, '[') + std::string(100000, ']')).Build(); },
                     Outcome::Loads, 0});
    // An object nested too deep is lost, not the document (as other readers do).
    cases.push_back({"deep_nesting_in_unused_object", [] {
                         PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /PieceInfo 5 0 R");
                         b.Object(5, std::string(100000, '[') + std::string(100000, ']'));
                         return b.Build();
                     },
                     Outcome::Loads, 1});
    cases.push_back({"reference_loop_as_contents", [] {
                         PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R /Rotate 4 0 R");
                         b.Object(4, "5 0 R");
                         b.Object(5, "4 0 R");
                         return b.Build();
                     },
                     Outcome::Loads, 1,
                     [](TzpPDFDocument& doc) {
                         EXPECT_THROW(DecodedContents(doc, 1), ELimitExceeded);
                         EXPECT_THROW(doc.GetRotation(1), ELimitExceeded);
                     }});
    cases.push_back({"reference_chain_as_media_box", [] {
                         PdfBuilder b = test::OnePageBuilder("/MediaBox 10 0 R");
                         for (int i = 10; i < 5010; ++i) b.Object(i, std::to_string(i + 1) + " 0 R");
                         b.Object(5010, "[0 0 1 1]");
                         return b.Build();
                     },
                     Outcome::Loads, 1,
                     [](TzpPDFDocument& doc) {
                         EXPECT_THROW(doc.GetMediaBox(TzpMeasurementUnit::muPoints, 1), ELimitExceeded);
                     }});

    // Form field trees whose kids are shared or loop: each node is walked
    // once (a shared-kid chain 60 deep once took 2^60 steps).
    cases.push_back({"form_field_kids_shared", [] {
                         PdfBuilder b;
                         b.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>");
                         b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
                         for (int i = 10; i < 70; ++i)
                             b.Object(i, "<< /T (f" + std::to_string(i) + ") /FT /Tx /Kids [" + std::to_string(i + 1) +
                                             " 0 R " + std::to_string(i + 1) + " 0 R] >>");
                         b.Object(70, "<< /T (leaf) /FT /Tx >>");
                         return b.Build();
                     },
                     Outcome::Loads, 0,
                     [](TzpPDFDocument& doc) {
                         ASSERT_NE(doc.FormFields(), nullptr);
                         EXPECT_EQ(doc.FormFields()->size(), 61u);
                     }});
    cases.push_back({"form_field_kid_is_ancestor", [] {
                         PdfBuilder b;
                         b.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>");
                         b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
                         b.Object(10, "<< /T (a) /FT /Tx /Kids [11 0 R] >>");
                         b.Object(11, "<< /T (b) /FT /Tx /Kids [10 0 R 11 0 R] >>");
                         return b.Build();
                     },
                     Outcome::Loads, 0,
                     [](TzpPDFDocument& doc) {
                         ASSERT_NE(doc.FormFields(), nullptr);
                         ASSERT_EQ(doc.FormFields()->size(), 2u);
                         EXPECT_EQ(doc.FormFields()->at(1)->FullName, u"a.b");
                     }});

    // One large value that a small file asks to copy many times: inherited
    // by every page, or named by every destination.
    cases.push_back({"inherited_value_copied_to_many_pages", [] {
                         PdfBuilder b;
                         std::string kids;
                         for (int i = 10; i < 610; ++i) {
                             b.Object(i, "<< /Type /Page >>");
                             kids += std::to_string(i) + " 0 R ";
                         }
                         b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
                         b.Object(2, "<< /Type /Pages /Resources << /X [" + Repeat("1 ", 10000) + "] >> /Kids [" + kids + "] >>");
                         return b.Build();
                     },
                     Outcome::LimitExceeded});
    cases.push_back({"named_destinations_share_one_large_array", [] {
                         PdfBuilder b;
                         std::string dests;
                         for (int i = 0; i < 600; ++i) dests += "/d" + std::to_string(i) + " 4 0 R ";
                         b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests 3 0 R >>");
                         b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
                         b.Object(3, "<< " + dests + ">>");
                         b.Object(4, "[" + Repeat("0 ", 10000) + "]");
                         return b.Build();
                     },
                     Outcome::LimitExceeded});

    // Structure that is plainly wrong.
    cases.push_back({"empty_file", [] { return std::string(); }, Outcome::Error});
    cases.push_back({"header_only", [] { return std::string("%PDF-1.4\n"); }, Outcome::Error});
    cases.push_back({"startxref_past_end",
                     [] {
                         std::string file = test::OnePageBuilder().Build();
                         return file.replace(file.rfind("startxref\n") + 10, std::string::npos, "99999999\n%%EOF\n");
                     },
                     Outcome::Loads, 1});  // the cross-reference is rebuilt
    cases.push_back({"xref_stream_not_a_stream",
                     [] {
                         std::string file = test::OnePageBuilder().Build();
                         return file.replace(file.rfind("startxref\n") + 10, std::string::npos,
                                             std::to_string(file.find("1 0 obj")) + "\n%%EOF\n");
                     },
                     Outcome::Loads, 1});  // the cross-reference is rebuilt
    // Files the cross-reference rebuild scans: object headers everywhere,
    // each starting a value that never ends or nests too deep.
    cases.push_back({"rebuild_unclosed_strings",
                     [] { return "%PDF-1.4\n" + Repeat("1 0 obj << /A (\n", 100000); }, Outcome::Error});
    cases.push_back({"rebuild_deep_arrays",
                     [] { return "%PDF-1.4\n" + Repeat("1 0 obj " + std::string(300, '['), 20000); }, Outcome::Error});
    cases.push_back({"rebuild_many_objects_no_catalog",
                     [] { return "%PDF-1.4\n" + Repeat("1 0 obj\n<< /Type /Page >>\nendobj\n", 100000); },
                     Outcome::Error});
    cases.push_back({"encrypt_dictionary_missing",
                     [] { return test::OnePageBuilder().Build("/Root 1 0 R /Encrypt 99 0 R"); }, Outcome::Error});
    return cases;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// Reads everything a converter reads from every page; only the reader's own
// exceptions may come out of it.
void ReadEveryPage(TzpPDFDocument& doc) {
    for (int page = 1; page <= doc.PageCount(); ++page) {
        try {
            doc.GetPageSize(page, TzpMeasurementUnit::muPoints);
        } catch (const Exception&) {
        }
        try {
            doc.GetRotation(page);
        } catch (const Exception&) {
        }
        try {
            DecodedContents(doc, page);
        } catch (const Exception&) {
        }
    }
    (void)doc.Info().Title();
}

TEST_P(HostileInput, LoadsOrFailsWithAReaderError) {
    const HostileCase& c = GetParam();
    const std::string bytes = c.bytes();
    switch (c.outcome) {
        case Outcome::Loads: {
            std::unique_ptr<TzpPDFDocument> doc;
            ASSERT_NO_THROW(doc = LoadPdf(bytes));
            EXPECT_EQ(doc->PageCount(), c.pages);
            ReadEveryPage(*doc);
            if (c.check) c.check(*doc);
            break;
        }
        case Outcome::LimitExceeded:
            try {
                LoadPdf(bytes);
                ADD_FAILURE() << "loaded";
            } catch (const ELimitExceeded& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Limit exceeded: ", 0), 0u) << e.what();
            }
            break;
        case Outcome::Error:
            // Not a limit: those are for input that would be too costly.
            try {
                LoadPdf(bytes);
                ADD_FAILURE() << "loaded";
            } catch (const ELimitExceeded& e) {
                ADD_FAILURE() << e.what();
            } catch (const Exception&) {
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// A Flate bomb is stopped by the document's decoded-size cap, both in the
// page contents and in an object stream read while loading.
TEST(HostileInput, FlateBombsStopAtTheStreamSizeCap) {
    const std::string bomb = test::Deflate(std::string(std::size_t{16} << 20, '\0'));
    ASSERT_LT(bomb.size(), 64u << 10);

    const auto doc = LoadPdf(WithContents("<< /Filter /FlateDecode /Length " + std::to_string(bomb.size()) +
                                          " >>\nstream\n" + bomb + "\nendstream"));
    doc->MaxStreamSize = std::size_t{1} << 20;
    EXPECT_THROW(DecodedContents(*doc, 1), ELimitExceeded);

    int first = 0;
    const std::string members = TreeInObjectStream(first) + std::string(std::size_t{16} << 20, ' ');
    const std::string file = WithObjectStream("/N 3 /First " + std::to_string(first) + " /Filter /FlateDecode",
                                              test::Deflate(members));
    TzpPDFDocument capped;
    capped.MaxStreamSize = std::size_t{1} << 20;
    EXPECT_THROW(capped.LoadFromData(test::MemoryStream(file)), ELimitExceeded);
    // The same file loads under the default cap.
    EXPECT_EQ(LoadPdf(file)->PageCount(), 1);
}

// Damaged copies of a small file that uses every kind of cross-reference
// data: each prefix, and each byte changed, loads or fails with a reader
// exception (anything else, or a crash, fails the test).
std::string SmallCompleteFile() {
    int first = 0;
    PdfBuilder b;
    b.Stream(4, "/Filter /FlateDecode", test::Deflate("0 0 m 10 10 l S"));
    const std::string members = TreeInObjectStream(first);
    b.Stream(5, "/Type /ObjStm /N 3 /First " + std::to_string(first) + " /Filter /FlateDecode",
             test::Deflate(Replaced(members, "/MediaBox [0 0 10 10]", "/MediaBox [0 0 10 10] /Contents 4 0 R")));
    b.Object(6, "<< /Title (t) >>");
    return b.BuildWithXRefStream(9, "/Root 1 0 R /Info 6 0 R", {{1, {5, 0}}, {2, {5, 1}}, {3, {5, 2}}});
}

void LoadAndReadOrReaderError(const std::string& bytes, const std::string& what) {
    try {
        const auto doc = LoadPdf(bytes);
        ReadEveryPage(*doc);
    } catch (const Exception&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << typeid(e).name() << " " << e.what();
    }
}

TEST(HostileInput, EveryTruncationAndByteChange) {
    const std::string file = SmallCompleteFile();
    {
        const auto doc = LoadPdf(file);
        ASSERT_EQ(doc->PageCount(), 1);
        ASSERT_EQ(DecodedContents(*doc, 1), "0 0 m 10 10 l S");
    }
    for (std::size_t n = 0; n < file.size(); ++n) LoadAndReadOrReaderError(file.substr(0, n), "prefix " + std::to_string(n));
    for (std::size_t i = 0; i < file.size(); ++i) {
        for (const unsigned char mask : {0x01, 0x10, 0x80}) {
            std::string changed = file;
            changed[i] = static_cast<char>(static_cast<unsigned char>(changed[i]) ^ mask);
            LoadAndReadOrReaderError(changed, "byte " + std::to_string(i) + " ^ " + std::to_string(mask));
        }
    }
}

}  // namespace
}  // namespace tolvane
