// The extraction run of one page: the interpreter's operator loop with the
// show operators taken over, and the page's lines built from its elements.
#include "render/text/zpTextExtraction.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPMatrix.h"
#include "render/content/zpContentParser.h"
#include "render/zpExProPDFDoc.h"
#include "render/fonts/zpSelectedFont.h"
#include "render/text/zpTextLayout.h"

namespace tolvane {

namespace {

// The drawing font's part of an element's font: what q saves and Q restores.
struct TzpFaceState {
    std::string Face;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TzpFaceState&) const = default;
};

TColor ColorValue(TARGB color) {
    return static_cast<TColor>((GetRed(color) & 0xFF) | ((GetGreen(color) & 0xFF) << 8) |
                               ((GetBlue(color) & 0xFF) << 16));
}

// Runs one page's content, recording an element for every show.
class TzpExtractionRun {
public:
    TzpExtractionRun(TzpExProPDFDocument& document, TzpPDFContentStreamParser& parser, TzpPDFPageElementList& list)
        : FDocument(document), FParser(parser), FList(list) {}

    void ExtractContent();

private:
    void SelectCurrentFont();
    void HandleDoubleQuotes();
    void AddTextElement(TzpContentOp op, std::string_view quotedOperand = {});
    std::shared_ptr<const TFont> TextFont(TColor color);

    TzpExProPDFDocument& FDocument;
    TzpPDFContentStreamParser& FParser;
    TzpPDFPageElementList& FList;
    std::size_t FUnits = 0;  // UTF-16 units recorded so far

    // The drawing font, saved and restored with q and Q (the encoding is not).
    std::shared_ptr<const TzpFaceState> FFace;
    std::vector<std::shared_ptr<const TzpFaceState>> FSavedFaces;
    // The element font of the last show, kept while face and colour stay.
    std::shared_ptr<const TFont> FTextFont;
    std::shared_ptr<const TzpFaceState> FTextFontFace;  // held, so that its address is not reused
    TColor FTextFontColor = 0;
    // Operands on the stack after the last operator ran: those above are new.
    int FSeenOperands = 0;
};

void TzpExtractionRun::ExtractContent() {
    using enum TzpContentOp;
    FParser.BeginContent(FDocument, TzpContentMode::cmPage);
    for (TzpContentOp op = FParser.NextOperator(); op != None; op = FParser.NextOperator()) {
        HandleDoubleQuotes();
        switch (op) {
            case Tj: case TJ: case Quote: AddTextElement(op); break;
            case Tf:
                FParser.Execute(op);
                SelectCurrentFont();
                break;
            case q:
                FParser.Execute(op);
                FSavedFaces.push_back(FFace);
                break;
            case Q:
                FParser.Execute(op);
                if (!FSavedFaces.empty()) {
                    FFace = std::move(FSavedFaces.back());
                    FSavedFaces.pop_back();
                }
                break;
            default: FParser.Execute(op); break;
        }
        FSeenOperands = FParser.OperandCount();
    }
    FParser.EndContent();
}

// Tf has run: the interpreter has selected the font (or kept the current
// one for a name no font record carries).
void TzpExtractionRun::SelectCurrentFont() {
    const TzpSelectedFont* selected = FParser.SelectedFont();
    if (selected == nullptr) return;
    TzpFaceState face{selected->FaceName, static_cast<int>(std::clamp(RoundHalfEven(selected->EmSize), 0.0, 1e6)),
                      selected->Bold, selected->Italic};
    if (!FFace || !(*FFace == face)) FFace = std::make_shared<const TzpFaceState>(std::move(face));
}

// The interpreter does not know the " operator (aw ac string "): its token
// is pushed as an operand. The tokens pushed since the last operator are
// looked through (each once), and every " with three operands below it is
// carried out in its place; one with fewer stays on the stack.
void TzpExtractionRun::HandleDoubleQuotes() {
    const int count = FParser.OperandCount();
    const int fresh = count >= FSeenOperands ? count - FSeenOperands : count;
    bool found = false;
    for (int k = 0; k < fresh && !found; ++k) found = FParser.Operand(k) == "\"";
    if (!found) return;
    std::vector<std::string> tokens(static_cast<std::size_t>(fresh));
    for (int k = 0; k < fresh; ++k) tokens[static_cast<std::size_t>(fresh - 1 - k)] = FParser.PopOperand();
    for (const std::string& token : tokens) {
        if (token == "\"" && FParser.OperandCount() >= 3) {
            const std::string operand(FParser.PopOperand());
            AddTextElement(TzpContentOp::None, operand);
        } else {
            FParser.PushOperand(token);
        }
    }
}

// op: Tj, TJ, ' or None for " (whose string was taken off the stack, with
// Tc and Tw still to set from the operands below it).
void TzpExtractionRun::AddTextElement(TzpContentOp op, std::string_view quotedOperand) {
    const bool doubleQuote = op == TzpContentOp::None;
    if (!doubleQuote && FParser.OperandCount() < 1)
        throw EContentStreamError(
            FormatMessage("Content stream: too few operands for the operator %s", ContentOperatorName(op)));
    if (doubleQuote) {
        FParser.Execute(TzpContentOp::Tc);
        FParser.Execute(TzpContentOp::Tw);
    }
    if (op == TzpContentOp::Quote || doubleQuote) FParser.Execute(TzpContentOp::TStar);

    if (FList.Count() >= kMaxPageTextElements)
        throw ELimitExceeded(LimitMessage("text strings of one page", static_cast<long long>(kMaxPageTextElements)));
    TzpPDFTextElement element;
    TGPMatrix world;
    FDocument.Graphics().GetTransform(&world);
    element.FWorldTransform = world.Elements();
    element.FCTM = FParser.CTM();
    element.FX = element.FWorldTransform[4];
    element.FY = element.FWorldTransform[5];
    element.FFontResource = FParser.TextState().FontResource;

    const std::string_view token = doubleQuote ? quotedOperand : FParser.PopOperand();
    TzpPDFContentStreamParser::TzpMeasuredShow decoded =
        FParser.MeasureShow(doubleQuote ? TzpContentOp::Quote : op, token);
    const TzpMatrix6& m = element.FWorldTransform;
    element.FAdvance = std::fabs(decoded.Advance) * std::hypot(m[0], m[1]);
    if (const TzpSelectedFont* font = FParser.SelectedFont())
        element.FEmHeight = font->EmSize * std::hypot(m[2], m[3]);
    if (!std::isfinite(element.FAdvance) || !std::isfinite(element.FEmHeight)) element.FAdvance = element.FEmHeight = 0;
    FUnits += decoded.Text.size();
    if (FUnits > kMaxPageTextUnits)
        throw ELimitExceeded(LimitMessage("text characters of one page", static_cast<long long>(kMaxPageTextUnits)));
    element.FText = std::move(decoded.Text);
    element.FLength = static_cast<int>(CountCodePoints(element.FText));
    for (const double a : decoded.TJAdjust) {
        if (a != 0) {
            element.FAdjustments = std::move(decoded.TJAdjust);
            break;
        }
    }

    const TzpTextSpacing& spacing = FParser.TextState().Spacing;
    element.FCharSpacing = spacing.CharSpacing;
    element.FWordSpacing = spacing.WordSpacing;
    element.FColor = ColorValue(FParser.FillColor());
    element.FTextFont = TextFont(element.FColor);
    element.FPageNumber = FParser.PageNo();
    FList.Add(std::move(element));
}

std::shared_ptr<const TFont> TzpExtractionRun::TextFont(TColor color) {
    if (!FFace) return nullptr;
    if (!FTextFont || FTextFontFace != FFace || FTextFontColor != color) {
        auto font = std::make_shared<TFont>();
        font->SetName(FFace->Face);
        // The surface's font height and the em size are one value in a
        // font: the size, set last, is what it keeps.
        font->SetSize(FFace->Size);
        font->SetColor(color);
        font->SetStyle(static_cast<TFontStyles>((FFace->Bold ? fsBold : 0) | (FFace->Italic ? fsItalic : 0)));
        FTextFont = std::move(font);
        FTextFontFace = FFace;
        FTextFontColor = color;
    }
    return FTextFont;
}

}  // namespace

TzpTextExtractor::TzpTextExtractor(TzpExProPDFDocument& document)
    : FDocument(document), FPreviousFaces(document.FontFaces()) {
    FDocument.SetFontFaces(TzpFontFaces::ffNamesOnly);
}

TzpTextExtractor::~TzpTextExtractor() { FDocument.SetFontFaces(FPreviousFaces); }

TzpPDFPageElementList TzpTextExtractor::BuildPageElements(int page) {
    if (page < 1 || page > FDocument.PageCount())
        throw EInvalidPageError(FormatMessage("Invalid page number (%d)", page));
    TzpPDFPageElementList list;
    // An invisible surface: a memory context at the screen's resolution.
    TzpMemoryDC dc;
    const TzpExProPDFDocument::TzpRenderScope surface(FDocument, dc);
    TzpPDFContentStreamParser parser;
    {
        std::unique_ptr<TzpMemoryStream> contents = FDocument.GetPageContents(page);
        parser.LoadContent(std::move(contents->Data()));
    }
    parser.SetPage(page, FDocument.GetPageGeometry(page));
    // The page's fonts are read by the interpreter at the first Tf (into the
    // document's font records, kept for the next pages) and let go at the end.
    TzpExtractionRun(FDocument, parser, list).ExtractContent();
    return list;
}

TzpPageText TzpTextExtractor::ExtractPageText(int page) {
    const TzpPDFPageElementList list = BuildPageElements(page);

    // The page is read in the direction most of its text runs.
    std::vector<std::pair<int, std::size_t>> turns;
    turns.reserve(list.Count());
    for (const TzpPDFTextElement& element : list)
        turns.emplace_back(QuarterTurnOf(element.FWorldTransform[0], element.FWorldTransform[1]),
                           static_cast<std::size_t>(element.FLength));
    const int turn = DominantQuarterTurn(turns);
    const TzpPageGeometry geometry = FDocument.GetPageGeometry(page);

    // Texts with ligatures are spelled out beside the elements (a deque keeps
    // them in place as it grows); the pieces view them.
    std::deque<TzpSpelledText> spelled;
    std::vector<TzpTextPiece> pieces;
    pieces.reserve(list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const TzpPDFTextElement& element = list.Item(i);
        const auto [x, y] = TurnBack(element.FX, element.FY, turn, geometry.Width, geometry.Height);
        TzpTextPiece piece{x, y, element.FText, element.FAdjustments, static_cast<std::size_t>(element.FLength), i};
        if (auto ligatures = SpellOutLigatures(element.FText, element.FAdjustments)) {
            const TzpSpelledText& text = spelled.emplace_back(std::move(*ligatures));
            piece.Text = text.Text;
            piece.Adjustments = text.Adjustments;
            piece.Length = CountCodePoints(text.Text);
        }
        // The extent runs along the line only for text of the page's direction.
        if (turns[i].first == turn) {
            piece.Extent = element.FAdvance;
            piece.EmHeight = element.FEmHeight;
        }
        pieces.push_back(piece);
    }
    OrderTextPieces(pieces);
    std::vector<TzpLayoutLine> layout = LayoutTextLines(pieces);
    TzpPageText lines;
    lines.reserve(layout.size());
    for (TzpLayoutLine& line : layout) {
        std::unique_ptr<TzpPDFTextElement> element;
        if (line.Source) element = std::make_unique<TzpPDFTextElement>(list.Item(*line.Source));
        lines.push_back({std::move(line.Text), std::move(element)});
    }
    return lines;
}

std::string BuildPieceText(const TzpPDFTextElement& element) {
    return BuildPieceText(element.FText, element.FAdjustments);
}

TzpPageText ExtractPageText(TzpExProPDFDocument& document, int page) {
    TzpTextExtractor extractor(document);
    return extractor.ExtractPageText(page);
}

}  // namespace tolvane
