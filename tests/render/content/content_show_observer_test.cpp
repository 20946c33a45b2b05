// The show observer: what the interpreter tells of Tj, TJ, ' and " (the
// operand, the decoded text, the line it starts on, the spacing after ' and
// " did their work), and the " that stays an operand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/render_support.h"

namespace tolvane {
namespace {

using test::OnePage;
using test::RunContent;

struct TzpSeenShow {
    TzpContentOp Op;
    std::string Operand;
    std::u16string Text;
    std::vector<double> TJAdjust;
    double Advance;
    float LineY;  // dy of the world transform where the line starts
    double CharSpacing, WordSpacing;
};

class TzpRecordingObserver : public TzpTextShowObserver {
public:
    void TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) override {
        const TzpTextSpacing& spacing = parser.TextState().Spacing;
        Shows.push_back({shown.Op, std::string(shown.Operand), std::move(shown.Text), std::move(shown.TJAdjust),
                         shown.Advance, shown.LineTransform[5], spacing.CharSpacing, spacing.WordSpacing});
    }
    void FormBegins(const TzpPDFContentStreamParser&, const TzpPDFContentStreamParser&) override {
        Forms.push_back("begins");
    }
    void FormEnds(const TzpPDFContentStreamParser&) override { Forms.push_back("ends"); }
    std::vector<TzpSeenShow> Shows;
    std::vector<std::string> Forms;
};

TEST(ContentShowObserver, EveryShowIsToldAfterItsOperatorDidItsWork) {
    auto doc = OnePage("", "/MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                           "/BaseFont /Helvetica >> >> >>");
    TzpRecordingObserver observer;
    const auto run = RunContent(
        *doc, "BT /F1 10 Tf 14 TL 0 792 Td (A) Tj [(B) -200 (C)] TJ 2 Tc (D) ' 5 1 (E) \" (F) Tj ET", &observer);
    ASSERT_EQ(run.Error, "");
    using enum TzpContentOp;
    struct Expected {
        TzpContentOp Op;
        std::string Operand;
        std::u16string Text;
        float LineY;
        double CharSpacing, WordSpacing;
    };
    const Expected expected[] = {
        {Tj, "(A)", u"A", 0, 0, 0},          {TJ, "[(B) -200 (C)]", u"BC", 0, 0, 0},
        {Quote, "(D)", u"D", 14, 2, 0},      {DoubleQuote, "(E)", u"E", 28, 1, 5},
        {Tj, "(F)", u"F", 28, 1, 5},
    };
    ASSERT_EQ(observer.Shows.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const TzpSeenShow& seen = observer.Shows[k];
        EXPECT_EQ(seen.Op, expected[k].Op) << k;
        EXPECT_EQ(seen.Operand, expected[k].Operand) << k;
        EXPECT_EQ(seen.Text, expected[k].Text) << k;
        EXPECT_EQ(seen.LineY, expected[k].LineY) << k;
        EXPECT_EQ(seen.CharSpacing, expected[k].CharSpacing) << k;
        EXPECT_EQ(seen.WordSpacing, expected[k].WordSpacing) << k;
        EXPECT_GT(seen.Advance, 0) << k;
    }
    for (const double a : observer.Shows[0].TJAdjust) EXPECT_EQ(a, 0);
    EXPECT_EQ(observer.Shows[1].TJAdjust, (std::vector<double>{0, -200, 0}));
    // Every operand was taken: " took its three.
    EXPECT_EQ(run.Parser->OperandCount(), 0);
}

TEST(ContentShowObserver, AQuoteWithoutItsOperandsStaysAnOperand) {
    auto doc = OnePage("");
    TzpRecordingObserver observer;
    auto run = RunContent(*doc, "BT 0 792 Td 1 (A) \" ET", &observer);
    ASSERT_EQ(run.Error, "");
    EXPECT_TRUE(observer.Shows.empty());
    ASSERT_EQ(run.Parser->OperandCount(), 3);
    EXPECT_EQ(run.Parser->Operand(0), "\"");
    EXPECT_EQ(run.Parser->Operand(1), "(A)");
    EXPECT_EQ(run.Parser->TextState().Spacing.CharSpacing, 0);

    // An operand that is no number ends the stream as Tc would.
    run = RunContent(*doc, "BT 1 x (A) \" ET", &observer);
    EXPECT_NE(run.Error.find("'x' is not a valid floating point value"), std::string::npos) << run.Error;
    EXPECT_TRUE(observer.Shows.empty());
}

// The text of forms is text of the page: a form run by an observed stream
// is observed too, between FormBegins and FormEnds.
TEST(ContentShowObserver, FormsRunByDoAreObservedToo) {
    const std::string form = "BT 0 700 Td (Form) Tj ET";
    auto doc = OnePage("", "/MediaBox [0 0 612 792] /Resources << /XObject << /X 5 0 R >> >>",
                       {{5, "<< /Type /XObject /Subtype /Form /Length " + std::to_string(form.size()) +
                                " >>\nstream\n" + form + "\nendstream"}});
    TzpRecordingObserver observer;
    const auto run = RunContent(*doc, "/X Do BT (Page) Tj ET", &observer);
    ASSERT_EQ(run.Error, "");
    ASSERT_EQ(observer.Shows.size(), 2u);
    EXPECT_EQ(observer.Shows[0].Text, u"Form");
    EXPECT_EQ(observer.Shows[1].Text, u"Page");
    EXPECT_EQ(observer.Forms, (std::vector<std::string>{"begins", "ends"}));
}

}  // namespace
}  // namespace tolvane
