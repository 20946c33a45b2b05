// The extraction run of one page: the interpreter's operator loop observing
// its shows, and the page's lines built from its elements.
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
#include "render/content/zpPageRun.h"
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

// Runs one page's content, recording an element for every show the
// interpreter tells of.
class TzpExtractionRun final : public TzpTextShowObserver {
public:
    TzpExtractionRun(TzpPDFContentStreamParser& parser, TzpPDFPageElementList& list) : FParser(parser), FList(list) {}

    void ExtractContent(TzpPageRun& run);
    void TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) override;

private:
    void SelectCurrentFont();
    std::shared_ptr<const TFont> TextFont(TColor color);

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
};

void TzpExtractionRun::ExtractContent(TzpPageRun& run) {
    using enum TzpContentOp;
    FParser.SetShowObserver(this);
    FParser.BeginContent(run, TzpContentMode::cmPage);
    for (TzpContentOp op = FParser.NextOperator(); op != None; op = FParser.NextOperator()) {
        FParser.Execute(op);
        switch (op) {
            case Tf: SelectCurrentFont(); break;
            case q: FSavedFaces.push_back(FFace); break;
            case Q:
                if (!FSavedFaces.empty()) {
                    FFace = std::move(FSavedFaces.back());
                    FSavedFaces.pop_back();
                }
                break;
            default: break;
        }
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

// The element of a show, placed where its text line starts.
void TzpExtractionRun::TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) {
    if (FList.Count() >= kMaxPageTextElements)
        throw ELimitExceeded(LimitMessage("text strings of one page", static_cast<long long>(kMaxPageTextElements)));
    TzpPDFTextElement element;
    element.FWorldTransform = shown.LineTransform;
    element.FCTM = parser.CTM();
    element.FX = element.FWorldTransform[4];
    element.FY = element.FWorldTransform[5];
    element.FFontResource = parser.TextState().FontResource;

    const TzpMatrix6& m = element.FWorldTransform;
    element.FAdvance = std::fabs(shown.Advance) * std::hypot(m[0], m[1]);
    if (const TzpSelectedFont* font = parser.SelectedFont())
        element.FEmHeight = font->EmSize * std::hypot(m[2], m[3]);
    if (!std::isfinite(element.FAdvance) || !std::isfinite(element.FEmHeight)) element.FAdvance = element.FEmHeight = 0;
    FUnits += shown.Text.size();
    if (FUnits > kMaxPageTextUnits)
        throw ELimitExceeded(LimitMessage("text characters of one page", static_cast<long long>(kMaxPageTextUnits)));
    element.FText = std::move(shown.Text);
    element.FLength = static_cast<int>(CountCodePoints(element.FText));
    for (const double a : shown.TJAdjust) {
        if (a != 0) {
            element.FAdjustments = std::move(shown.TJAdjust);
            break;
        }
    }

    const TzpTextSpacing& spacing = parser.TextState().Spacing;
    element.FCharSpacing = spacing.CharSpacing;
    element.FWordSpacing = spacing.WordSpacing;
    element.FColor = ColorValue(parser.FillColor());
    element.FTextFont = TextFont(element.FColor);
    element.FPageNumber = parser.PageNo();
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
    TzpPageRun run(FDocument, dc);
    TzpPDFContentStreamParser parser;
    {
        std::unique_ptr<TzpMemoryStream> contents = FDocument.GetPageContents(page);
        parser.LoadContent(std::move(contents->Data()));
    }
    parser.SetPage(page, FDocument.GetPageGeometry(page));
    // The page's fonts are read by the interpreter at the first Tf (into the
    // document's font records, kept for the next pages) and let go at the end.
    TzpExtractionRun(parser, list).ExtractContent(run);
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
