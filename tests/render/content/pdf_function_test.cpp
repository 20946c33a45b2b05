// Functions of types 0, 2, 3 and 4 loaded from a document's objects and
// evaluated, and the limits that stop hostile ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "render/content/zpPDFFunction.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

// A document whose object 10 is the function (a dictionary, or a stream
// when data is given), with further objects.
struct TzpFunctionDoc {
    // Members are destroyed in reverse order, so Function goes before the Document whose store and
    // stream decoder it was loaded through.
    std::unique_ptr<TzpPDFDocument> Document;
    std::unique_ptr<TzpPDFFunction> Function;
};

// The stream reader captures the document by reference, so the returned source is usable only
// while that document lives.
TzpFunctionSource SourceOf(TzpPDFDocument& document) {
    return {&document.Store(), [&document](const TzpPDFStreamObject& s) { return document.DecodeStream(s)->Data(); }};
}

// Builds a one-page file whose empty content stream is object 4 and whose page names object 10
// under /Fn, loads it, and hands object 10 to LoadPDFFunction. An ELimitExceeded from loading
// leaves Load as an exception, which the limit tests rely on.
TzpFunctionDoc Load(const std::string& dict, const std::string* data = nullptr,
                    const std::map<int, std::string>& more = {}) {
    test::PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 612 792] /Contents 4 0 R /Fn 10 0 R");
    b.Stream(4, "", "");
    // A non-null pointer makes a stream even when it points at an empty string; the huge sample
    // table below uses that to get a stream with no data.
    if (data)
        b.Stream(10, dict, *data);
    else
        b.Object(10, "<< " + dict + " >>");
    // Extra objects, such as the part a stitching function refers to as object 11.
    for (const auto& [n, body] : more) b.Object(n, body);
    TzpFunctionDoc out;
    out.Document = test::LoadPdf(b.Build());
    TzpPDFDocument& doc = *out.Document;
    // Object 10, generation 0, looked up by the document's id in its store.
    TzpPDFIndirectObject* object = doc.Store().Item(doc.Store().IndexOf(doc.DocumentId(), 10, 0));
    out.Function = LoadPDFFunction(SourceOf(doc), object);
    return out;
}

// The output vector is sized from the loaded function's own output count, so the length compared
// in the tests is the one the function reports.
std::vector<double> Eval(const TzpPDFFunction& f, std::vector<double> in) {
    std::vector<double> out(static_cast<std::size_t>(f.Outputs()));
    f.Evaluate(in, out);
    return out;
}

// Gives an empty string for a zero or negative count.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct TzpCase {
    const char* Name;
    std::string Dict;
    std::string Data;  // a stream's data; empty for a dictionary
    std::vector<double> In;
    std::vector<double> Out;
};

// Calculator traces: 0.5 dup mul gives 0.25, then dup 10 mul gives 2.5; 0.25 0.75 exch 2 copy pop
// pop leaves 0.75 0.25, and 1 index pop pushes and drops a copy; 1 90 mul sin is 1 in degrees,
// then 0 1 3 -1 roll turns 1 0 1 into 0 1 1; 120 pushes overflow the stack and 0.5 pop pop
// underflows it, both giving zeros.
TEST(PDFFunction, EvaluatesEachType) {
    // Two samples per input with the first input varying fastest: bytes 00 FF FF 00 put 1 at (1,0)
    // and (0,1), so the bilinear middle is their mean, 0.5.
    const std::string sampled2 = "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8";
    // Traces: the linear case is C0 + x(C1 - C0) = (0,0,1) + 0.5(1,0,-1) = (0.5,0,0.5); with no C0
    // and C1 the squared case gives 0.5 squared = 0.25; input 3 clips to 1 and yields C1 = 2 with
    // no range to cut it; the 4-bit byte 0x0F holds samples 0 and 15, so input 1 takes 15/15
    // decoded onto [0 3], which is 3; size 3 with one byte leaves the sample for input 1 unread,
    // hence 0.
    const TzpCase cases[] = {
        {"exponential linear", "/FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0 0] /N 1", "", {0.5}, {0.5, 0, 0.5}},
        {"exponential squared", "/FunctionType 2 /Domain [0 1] /N 2", "", {0.5}, {0.25}},
        {"input clipped to the domain", "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [2]", "", {3}, {2}},
        {"output clipped to the range", "/FunctionType 2 /Domain [0 1] /Range [0 1] /C0 [0] /C1 [2]", "", {1}, {1}},
        {"sampled, one input", "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
         std::string("\x00\xFF", 2),
         {0.25}, {0.25}},
        {"sampled, two inputs bilinear", sampled2, std::string("\x00\xFF\xFF\x00", 4), {0.5, 0.5}, {0.5}},
        {"sampled, corner", sampled2, std::string("\x00\xFF\xFF\x00", 4), {1, 0}, {1}},
        {"sampled, 4-bit decode", "/FunctionType 0 /Domain [0 1] /Range [0 10] /Size [2] /BitsPerSample 4 /Decode [0 3]",
         "\x0F", {1}, {3}},
        {"sampled, short data reads zeros", "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8",
         "\xFF", {1}, {0}},
        {"calculator arithmetic", "/FunctionType 4 /Domain [0 1] /Range [0 1 0 10]", "{ dup mul dup 10 mul }", {0.5},
         {0.25, 2.5}},
        {"calculator ifelse", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 0.5 gt { 1 } { 0.25 } ifelse }", {0.7},
         {1}},
        {"calculator else branch", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 0.5 gt { 1 } { 0.25 } ifelse }",
         {0.3}, {0.25}},
        {"calculator if", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ dup 0.5 lt { pop 0 } if }", {0.3}, {0}},
        {"calculator stack operators", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1]",
         "{ exch 2 copy pop pop 1 index pop }", {0.25, 0.75}, {0.75, 0.25}},
        {"calculator roll and trig", "/FunctionType 4 /Domain [0 1] /Range [-1 1 -1 1 -1 1]",
         "{ 90 mul sin 0 1 3 -1 roll }", {1}, {0, 1, 1}},
        {"calculator booleans", "/FunctionType 4 /Domain [0 1] /Range [0 1]",
         "{ 0.5 ge true and { 1 } { 0 } ifelse }", {0.5}, {1}},
        {"calculator stack overflow gives zeros", "/FunctionType 4 /Domain [0 1] /Range [0 1]",
         "{ " + Repeat("1 ", 120) + "}",
         {0.5}, {0}},
        {"calculator underflow gives zeros", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ pop pop add }", {0.5}, {0}},
    };
    for (const TzpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Empty data means a dictionary function; any data, even a calculator program, makes a
        // stream.
        const auto doc = c.Data.empty() ? Load(c.Dict) : Load(c.Dict, &c.Data);
        // ASSERT returns from the whole test, so a null function also ends the cases after it.
        ASSERT_NE(doc.Function, nullptr);
        const std::vector<double> out = Eval(*doc.Function, c.In);
        ASSERT_EQ(out.size(), c.Out.size());
        // The index is streamed with a failure to show which output differs.
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.Out[i], 1e-3) << i;
    }
}

// Bounds 0.5 splits [0 1] in two, and Encode maps the first part onto 0..1 and the second onto
// 1..0, both through the linear object 11: 0.9 is 0.8 of the way through the second part, encoded
// to 1 - 0.8 = 0.2.
TEST(PDFFunction, StitchingPicksAndEncodesItsPart) {
    const auto doc = Load("/FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 1 0] /Functions [11 0 R 11 0 R]",
                          nullptr, {{11, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>"}});
    ASSERT_NE(doc.Function, nullptr);
    EXPECT_NEAR(Eval(*doc.Function, {0.25})[0], 0.5, 1e-9);   // first part, halfway up
    EXPECT_NEAR(Eval(*doc.Function, {0.75})[0], 0.5, 1e-9);   // second part, reversed
    EXPECT_NEAR(Eval(*doc.Function, {0.9})[0], 0.2, 1e-9);
}

// Malformed functions come back as null rather than throwing, unlike the limit cases below.
TEST(PDFFunction, RefusesMalformedFunctions) {
    const std::string prog = "{ 1 foo }";
    const std::string open = "{ 1 { 2 } if";
    // foo is no calculator operator.
    EXPECT_EQ(Load("/FunctionType 4 /Domain [0 1] /Range [0 1]", &prog).Function, nullptr);
    // The inner braces close but the outer one never does.
    EXPECT_EQ(Load("/FunctionType 4 /Domain [0 1] /Range [0 1]", &open).Function, nullptr);
    EXPECT_EQ(Load("/FunctionType 2 /C0 [0] /C1 [1]").Function, nullptr);              // no domain
    EXPECT_EQ(Load("/FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1]").Function, nullptr);  // C0, C1 differ
    // 7 is no function type.
    EXPECT_EQ(Load("/FunctionType 7 /Domain [0 1]").Function, nullptr);
    // A stitching function's parts must take its single input; object 11 declares two.
    EXPECT_EQ(Load("/FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [11 0 R]", nullptr,
                   {{11, "<< /FunctionType 2 /Domain [0 1 0 1] >>"}})
                  .Function,
              nullptr);  // a part of two inputs
}

// Each limit throws ELimitExceeded out of loading rather than yielding null.
TEST(PDFFunction, HostileFunctionsHitTheirLimits) {
    // A stitching function that contains itself.
    EXPECT_THROW(Load("/FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [10 0 R]"), ELimitExceeded);
    // A sample table of 10^10 values.
    const std::string none;
    // 100000 times 100000 is 10^10 samples; the stream holds no data, so only the declared size
    // can trip the limit.
    EXPECT_THROW(Load("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [100000 100000] /BitsPerSample 8", &none),
                 ELimitExceeded);
    // A calculator program beyond the operator limit.
    const std::string huge = "{ " + Repeat("dup pop ", 70'000) + "}";
    // 70,000 repetitions of two operators make 140,000 operators.
    EXPECT_THROW(Load("/FunctionType 4 /Domain [0 1] /Range [0 1]", &huge), ELimitExceeded);
    // Deeply nested conditionals.
    const std::string deep = "{ " + Repeat("true { ", 1000) + Repeat("} if ", 1000) + "0 }";
    // A thousand if blocks, each inside the previous one's braces.
    EXPECT_THROW(Load("/FunctionType 4 /Domain [0 1] /Range [0 1]", &deep), ELimitExceeded);
}

}  // namespace
}  // namespace tolvane
