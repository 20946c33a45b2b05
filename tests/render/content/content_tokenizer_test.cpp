// The content tokenizer and the operand stack: how bytes become tokens in
// and out of text objects, which tokens are operators, and what stays on the
// stack.
#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "base/zpPDFLimits.h"
#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::OnePage;
using test::RunContent;

std::vector<std::string> Tokens(const std::string& content) {
    TzpPDFContentStreamParser parser(Bytes(content.begin(), content.end()));
    std::vector<std::string> tokens;
    for (std::string_view t = parser.NextToken(); !t.empty(); t = parser.NextToken()) tokens.emplace_back(t);
    return tokens;
}

// The operands left on the stack, bottom first.
std::vector<std::string> Operands(const TzpPDFContentStreamParser& parser) {
    std::vector<std::string> out;
    for (int i = parser.OperandCount() - 1; i >= 0; --i) out.emplace_back(parser.Operand(i));
    return out;
}

struct TokenCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Expected;
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << testing::PrintToString(c.Content); }

class ContentTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(ContentTokens, OutsideTextObjects) { EXPECT_EQ(Tokens(GetParam().Content), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Content, ContentTokens,
    testing::Values(
        TokenCase{"AllSeparators", std::string("1\t2\n3\f4\r5 6\0" "7", 13), {"1", "2", "3", "4", "5", "6", "7"}},
        TokenCase{"DashArrayTakesPhase", "[3 2] 0 d", {"[3 2]0", "d"}},
        TokenCase{"EmptyDashArray", "[]   0 d", {"[]0", "d"}},
        TokenCase{"DashPhaseAlreadyJoined", "[1]0 d", {"[1]0", "d"}},
        // An inline image's decode array is followed by its ID, not a phase.
        TokenCase{"ArrayBeforeAWordStandsAlone", "/D [1 0] ID x", {"/D", "[1 0]", "ID", "x"}},
        TokenCase{"ArrayBeforeANameStandsAlone", "[1 0]/F 1", {"[1 0]", "/F", "1"}},
        TokenCase{"ParenthesisIsOrdinary", "(a b) Tj", {"(a", "b)", "Tj"}},
        TokenCase{"WordEndsBeforeDelimiters", "/F1/F2 5(x", {"/F1", "/F2", "5", "(x"}},
        TokenCase{"AngleReadsToFirstClose", "<</A 1>> BDC <414243> x", {"<</A 1>", ">", "BDC", "<414243>", "x"}},
        TokenCase{"ClosersNeverSplit", "a)b]c>d}{e", {"a)b]c>d}{e"}},
        TokenCase{"CommentRunsToTheLineEnd", "% note q\nQ", {"Q"}},
        TokenCase{"CommentEndsAWord", "q% x Q\r1 w%y\n%z\n", {"q", "1", "w"}},
        TokenCase{"CommentAtTheEnd", "Q %q", {"Q"}},
        TokenCase{"CommentAfterDashArray", "[3 2] %c\n0 d", {"[3 2]0", "d"}},
        TokenCase{"UnclosedAngleEndsAtEnd", "q <41 42", {"q", "<41 42"}},
        TokenCase{"UnclosedArrayEndsAtEnd", "q [1 2", {"q", "[1 2"}},
        TokenCase{"TrailingSeparators", "  q \n\n ", {"q"}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.Name); });

struct TextCase {
    const char* Name;
    std::string Content;  // run after BT, followed by an unknown operator Zz
    std::vector<std::string> Expected;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << testing::PrintToString(c.Content); }

class ContentTextTokens : public testing::TestWithParam<TextCase> {};

// Inside BT .. ET, strings and arrays are single tokens; what is left on
// the stack before the unknown operator shows them.
TEST_P(ContentTextTokens, InsideTextObjects) {
    auto doc = OnePage("");
    const auto run = RunContent(*doc, "BT " + GetParam().Content + " Zz");
    ASSERT_EQ(run.Error, "");
    EXPECT_EQ(Operands(*run.Parser), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Content, ContentTextTokens,
    testing::Values(
        TextCase{"NestedParentheses", "(a (b) c)", {"(a (b) c)", "Zz"}},
        TextCase{"EscapesKeptAsTwoCharacters", R"((a\)b\\c\n))", {R"((a\)b\\c\n))", "Zz"}},
        TextCase{"OctalEscapeKeepsBackslash", R"((\053))", {R"((\053))", "Zz"}},
        TextCase{"LineBreaksDropped", "(a\r\nb)", {"(ab)", "Zz"}},
        TextCase{"BackslashNewlineContinues", "(a\\\nb)", {"(ab)", "Zz"}},
        TextCase{"StringsStartTokens", "x(y)z", {"x", "(y)", "z", "Zz"}},
        TextCase{"ArrayIsOneToken", "[(a) -120 (b]) 5]", {"[(a) -120 (b]) 5]", "Zz"}},
        TextCase{"ArrayLineBreaksStillPart", "[(a)\n12\n34]", {"[(a) 12 34]", "Zz"}},
        TextCase{"PercentInStringsIsText", "(50%) [(a%b) 2] % c Tj\nx", {"(50%)", "[(a%b) 2]", "x", "Zz"}},
        TextCase{"UnclosedStringEndsAtEnd", "(abc", {"(abc Zz"}}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

// The operator table: every operator named there, and known PDF operators
// left out of it, which are operands.
TEST(ContentOperators, TableAndOperandsOfUnknownOperators) {
    const char* operators[] = {"g", "G", "rg", "RG", "k", "K", "cs", "CS", "sc", "scn", "SC", "SCN", "gs", "q",
                               "Q", "cm", "w", "j", "J", "M", "d", "i", "m", "l", "c", "v", "y", "re", "h",
                               "S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n", "W", "W*", "Do", "BT",
                               "ET", "Tf", "Tc", "Tw", "TL", "Ts", "Tz", "Tr", "Td", "TD", "T*", "Tm", "Tj",
                               "TJ", "'", "\"", "d0", "d1", "sh", "ID", "BX", "EX", "BMC", "BDC", "EMC", "DP", "MP", "EI"};
    std::set<std::string> names;
    for (int i = 1; i <= static_cast<int>(TzpContentOp::EI); ++i) {
        const auto op = static_cast<TzpContentOp>(i);
        EXPECT_EQ(LookupContentOperator(ContentOperatorName(op)), op) << ContentOperatorName(op);
        names.emplace(ContentOperatorName(op));
    }
    EXPECT_EQ(names, std::set<std::string>(std::begin(operators), std::end(operators)));
    for (const char* operand : {"BI", "ri", "\"\"", "gS", "Tx", "qq", "", "1", "/q", "(q)", "f**", "scnn"})
        EXPECT_EQ(LookupContentOperator(operand), TzpContentOp::None) << operand;
}

// The lookup against every token of up to three bytes: a token is an
// operator exactly when the table names it so.
TEST(ContentOperators, LookupFindsTheTableAndNothingElse) {
    std::set<std::string> names;
    for (int i = 1; i <= static_cast<int>(TzpContentOp::EI); ++i)
        names.emplace(ContentOperatorName(static_cast<TzpContentOp>(i)));
    std::size_t found = 0;
    std::string token;
    const auto check = [&] {
        const TzpContentOp op = LookupContentOperator(token);
        if (op == TzpContentOp::None) {
            EXPECT_EQ(names.count(token), 0u) << token;
        } else {
            EXPECT_EQ(ContentOperatorName(op), token);
            ++found;
        }
    };
    for (int a = 0; a < 256; ++a) {
        token.assign(1, static_cast<char>(a));
        check();
        for (int b = 0; b < 256; ++b) {
            token.assign({static_cast<char>(a), static_cast<char>(b)});
            check();
        }
    }
    for (char a = ' '; a <= '~'; ++a)
        for (char b = ' '; b <= '~'; ++b)
            for (char c = ' '; c <= '~'; ++c) {
                token.assign({a, b, c});
                check();
            }
    EXPECT_EQ(found, names.size());
    for (const char* longer : {"BMCx", "SCNx", "scn ", "EMCEMC"})
        EXPECT_EQ(LookupContentOperator(longer), TzpContentOp::None) << longer;
}

TEST(ContentOperators, UnknownOperatorsStayOnTheStack) {
    auto doc = OnePage("");
    // ri is pushed, and so is " when no show observer asks for it; rg still
    // takes the last three operands.
    auto run = RunContent(*doc, "/Perceptual ri 0 0 1 rg 1 2 3 (x) \"");
    ASSERT_EQ(run.Error, "");
    EXPECT_EQ(run.Parser->FillColor(), 0xFF0000FFu);
    EXPECT_EQ(Operands(*run.Parser), (std::vector<std::string>{"/Perceptual", "ri", "1", "2", "3", "(x)", "\""}));

    // The operators that empty the stack.
    for (const char* op : {"q", "BX", "EX", "BMC", "BDC", "EMC", "DP", "MP", "EI"}) {
        run = RunContent(*doc, std::string("1 2 3 ") + op + (std::string(op) == "q" ? " Q" : ""));
        EXPECT_EQ(run.Error, "") << op;
        EXPECT_EQ(run.Parser->OperandCount(), 0) << op;
    }
    run = RunContent(*doc, "7 8 1 0 0 1 0 0 cm 9 0 0 m 1 1 2 2 y");
    EXPECT_EQ(run.Parser->OperandCount(), 0);
    // d0, d1 and sh drop only their own operands.
    run = RunContent(*doc, "7 1 2 d0 8 1 2 3 4 5 6 d1 9 /Sh0 sh");
    EXPECT_EQ(Operands(*run.Parser), (std::vector<std::string>{"7", "8", "9"}));
}

TEST(ContentOperators, InlineImagesAreReadPastTheirData) {
    auto doc = OnePage("");
    // Four bytes of samples that look like an end and an operator; the
    // content goes on after the image's own EI.
    const auto run = RunContent(*doc, "BI /W 4 /H 1 /BPC 8 /CS /G ID EI q EI 0 1 0 rg");
    ASSERT_EQ(run.Error, "");
    EXPECT_EQ(run.Parser->StateDepth(), 0);
    EXPECT_EQ(run.Parser->FillColor(), 0xFF00FF00u);
    EXPECT_EQ(run.Parser->OperandCount(), 0);
}

TEST(ContentOperandStack, DeepStacksKeepTheNewestOperands) {
    auto doc = OnePage("");
    std::string content;
    for (int i = 0; i < kMaxContentOperands * 3; ++i) content += "5 ";
    content += "0.25 0.5 1 rg";
    const auto run = RunContent(*doc, content);
    ASSERT_EQ(run.Error, "");
    EXPECT_LE(run.Parser->OperandCount(), kMaxContentOperands);
    EXPECT_GT(run.Parser->OperandCount(), 0);
    EXPECT_EQ(run.Parser->FillColor(), 0xFF4080FFu);
    EXPECT_EQ(run.Parser->Operand(0), "5");
}

TEST(ContentOperandStack, PopsLastWrittenFirst) {
    TzpPDFContentStreamParser parser;
    parser.PushOperand("a");
    parser.PushOperand("b");
    EXPECT_EQ(parser.PopOperand(), "b");
    EXPECT_EQ(parser.PopOperand(), "a");
    EXPECT_THROW(parser.PopOperand(), EContentStreamError);
}

}  // namespace
}  // namespace tolvane
