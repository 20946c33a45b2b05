// The extraction run of one page: the interpreter's operator loop observing
// its shows, and the page's lines built from its elements.
#include "render/text/zpTextExtraction.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <span>
#include <unordered_set>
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
#include "render/text/zpTextDiacritics.h"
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
// interpreter tells of, in the page's stream and in the forms it runs.
class TzpExtractionRun final : public TzpTextShowObserver {
public:
    explicit TzpExtractionRun(TzpPDFPageElementList& list) : FList(list) {}

    void ExtractContent(TzpPDFContentStreamParser& parser, TzpPageRun& run);
    void TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) override;
    void OperatorRun(const TzpPDFContentStreamParser& parser, TzpContentOp op) override;
    void FormBegins(const TzpPDFContentStreamParser& form, const TzpPDFContentStreamParser& invoker) override;
    void FormEnds(const TzpPDFContentStreamParser& form) override;

private:
    // The drawing font of one stream, saved and restored with q and Q (the
    // encoding is not); a form starts with its invoker's.
    struct TzpStreamFaces {
        const TzpPDFContentStreamParser* Stream = nullptr;
        std::shared_ptr<const TzpFaceState> Face;
        std::vector<std::shared_ptr<const TzpFaceState>> Saved;
    };

    void SelectCurrentFont(const TzpPDFContentStreamParser& parser, TzpStreamFaces& faces);
    TzpStreamFaces& FacesOf(const TzpPDFContentStreamParser& parser);
    std::shared_ptr<const TFont> TextFont(const std::shared_ptr<const TzpFaceState>& face, TColor color);

    TzpPDFPageElementList& FList;
    std::size_t FUnits = 0;  // UTF-16 units recorded so far

    // The page's stream, then each running form inside the one before.
    std::vector<TzpStreamFaces> FStreams;
    // The element font of the last show, kept while face and colour stay.
    std::shared_ptr<const TFont> FTextFont;
    std::shared_ptr<const TzpFaceState> FTextFontFace;  // held, so that its address is not reused
    TColor FTextFontColor = 0;
};

void TzpExtractionRun::ExtractContent(TzpPDFContentStreamParser& parser, TzpPageRun& run) {
    FStreams.assign(1, TzpStreamFaces{&parser, nullptr, {}});
    parser.SetShowObserver(this);
    parser.RenderContent(run, TzpContentMode::cmPage);
}

TzpExtractionRun::TzpStreamFaces& TzpExtractionRun::FacesOf(const TzpPDFContentStreamParser& parser) {
    // The innermost running stream is nearly always the one that tells.
    for (auto it = FStreams.rbegin(); it != FStreams.rend(); ++it)
        if (it->Stream == &parser) return *it;
    return FStreams.back();
}

void TzpExtractionRun::OperatorRun(const TzpPDFContentStreamParser& parser, TzpContentOp op) {
    using enum TzpContentOp;
    if (op != Tf && op != q && op != Q) return;
    TzpStreamFaces& faces = FacesOf(parser);
    switch (op) {
        case Tf: SelectCurrentFont(parser, faces); break;
        case q: faces.Saved.push_back(faces.Face); break;
        case Q:
            if (!faces.Saved.empty()) {
                faces.Face = std::move(faces.Saved.back());
                faces.Saved.pop_back();
            }
            break;
        default: break;
    }
}

void TzpExtractionRun::FormBegins(const TzpPDFContentStreamParser& form, const TzpPDFContentStreamParser& invoker) {
    std::shared_ptr<const TzpFaceState> face = FacesOf(invoker).Face;
    FStreams.push_back(TzpStreamFaces{&form, std::move(face), {}});
}

void TzpExtractionRun::FormEnds(const TzpPDFContentStreamParser& form) {
    if (FStreams.size() > 1 && FStreams.back().Stream == &form) FStreams.pop_back();
}

// Tf has run: the interpreter has selected the font (or kept the current
// one for a name no font record carries).
void TzpExtractionRun::SelectCurrentFont(const TzpPDFContentStreamParser& parser, TzpStreamFaces& faces) {
    const TzpSelectedFont* selected = parser.SelectedFont();
    if (selected == nullptr) return;
    TzpFaceState face{selected->FaceName, static_cast<int>(std::clamp(RoundHalfEven(selected->EmSize), 0.0, 1e6)),
                      selected->Bold, selected->Italic};
    if (!faces.Face || !(*faces.Face == face)) faces.Face = std::make_shared<const TzpFaceState>(std::move(face));
}

// The element of a show, placed where the string starts.
void TzpExtractionRun::TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) {
    if (FList.Count() >= kMaxPageTextElements)
        throw ELimitExceeded(LimitMessage("text strings of one page", static_cast<long long>(kMaxPageTextElements)));
    TzpPDFTextElement element;
    element.FWorldTransform = shown.PositionTransform;
    element.FCTM = parser.CTM();
    element.FX = element.FWorldTransform[4];
    element.FY = element.FWorldTransform[5];
    element.FFontResource = parser.TextState().FontResource;

    const TzpMatrix6& m = element.FWorldTransform;
    element.FAdvance = std::fabs(shown.Advance) * std::hypot(m[0], m[1]);
    if (const TzpSelectedFont* font = parser.SelectedFont())
        element.FEmHeight = font->EmSize * std::hypot(m[2], m[3]);
    if (!std::isfinite(element.FAdvance) || !std::isfinite(element.FEmHeight)) element.FAdvance = element.FEmHeight = 0;
    if (shown.TextSpans.size() == shown.Text.size() && element.FEmHeight > 0) {
        const double scale = std::hypot(m[0], m[1]);
        element.FTextSpans.reserve(shown.TextSpans.size());
        for (const TzpTextSpan& span : shown.TextSpans)
            element.FTextSpans.push_back({static_cast<float>(span.Start * scale), static_cast<float>(span.Width * scale)});
    }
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
    element.FTextFont = TextFont(FacesOf(parser).Face, element.FColor);
    element.FPageNumber = parser.PageNo();
    FList.Add(std::move(element));
}

std::shared_ptr<const TFont> TzpExtractionRun::TextFont(const std::shared_ptr<const TzpFaceState>& face,
                                                        TColor color) {
    if (!face) return nullptr;
    if (!FTextFont || FTextFontFace != face || FTextFontColor != color) {
        auto font = std::make_shared<TFont>();
        font->SetName(face->Face);
        // The surface's font height and the em size are one value in a
        // font: the size, set last, is what it keeps.
        font->SetSize(face->Size);
        font->SetColor(color);
        font->SetStyle(static_cast<TFontStyles>((face->Bold ? fsBold : 0) | (face->Italic ? fsItalic : 0)));
        FTextFont = std::move(font);
        FTextFontFace = face;
        FTextFontColor = color;
    }
    return FTextFont;
}

// The blanks inside a string follow the room its glyphs leave between them,
// as a TJ number of that size would: what moves the next glyph right may be
// a TJ number, or the character and word spacing (Tc, Tw) of letter-spaced
// text. The adjustments as TJ numbers (thousandths of an em), one after
// each UTF-16 unit; none when the glyphs' places are not known. A glyph of
// no known width keeps the TJ number after it.
std::optional<std::vector<double>> MeasuredAdjustments(const TzpPDFTextElement& element) {
    const std::vector<TzpTextSpan>& spans = element.FTextSpans;
    const std::size_t n = element.FText.size();
    if (spans.size() != n || n < 2 || !(element.FEmHeight > 0)) return std::nullopt;
    const auto given = [&element](std::size_t unit) {  // unit counted from 1
        return unit < element.FAdjustments.size() ? element.FAdjustments[unit] : 0.0;
    };
    std::vector<double> adjustments(n + 1, 0.0);
    adjustments[0] = given(0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const TzpTextSpan& glyph = spans[k];
        const TzpTextSpan& next = spans[k + 1];
        if (next.Start == glyph.Start && next.Width == glyph.Width) continue;  // one glyph's characters
        if (!(glyph.Width > 0)) {
            adjustments[k + 1] = given(k + 1);
            continue;
        }
        const double room = next.Start - (glyph.Start + glyph.Width);
        const double units = -1000.0 * room / element.FEmHeight;
        adjustments[k + 1] = std::isfinite(units) ? units : 0.0;
    }
    adjustments[n] = given(n);
    return adjustments;
}

// Where a string's last glyph ends, from its start: a TJ number after it
// moves the next string, which the room before that string then shows.
std::optional<double> GlyphsEnd(const TzpPDFTextElement& element) {
    if (element.FTextSpans.empty() || element.FTextSpans.size() != element.FText.size()) return std::nullopt;
    double end = 0;
    for (const TzpTextSpan& span : element.FTextSpans) end = std::max(end, double{span.Start} + span.Width);
    return end > 0 && std::isfinite(end) ? std::optional<double>(end) : std::nullopt;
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
    // A content error costs its operator (or the form whose stream failed),
    // as in other readers; it is told once a page.
    std::unordered_set<std::string> told;
    run.SetContentErrorHandler([this, page, &told](const Exception& error) {
        if (told.insert(error.what()).second)
            ContentWarning(FDocument, page, "an operator is passed over: " + std::string(error.what()));
    });
    // The page's fonts are read by the interpreter at the first Tf (into the
    // document's font records, kept for the next pages) and let go at the end.
    TzpExtractionRun(list).ExtractContent(parser, run);
    return list;
}

TzpPageText TzpTextExtractor::ExtractPageText(int page) {
    TzpPDFPageElementList list = BuildPageElements(page);
    CombineDiacritics(list.Items());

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
    std::deque<std::vector<double>> measured;
    std::vector<TzpTextPiece> pieces;
    pieces.reserve(list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const TzpPDFTextElement& element = list.Item(i);
        const auto [x, y] = TurnBack(element.FX, element.FY, turn, geometry.Width, geometry.Height);
        std::span<const double> adjustments = element.FAdjustments;
        if (auto room = MeasuredAdjustments(element)) adjustments = measured.emplace_back(std::move(*room));
        TzpTextPiece piece{x, y, element.FText, adjustments, static_cast<std::size_t>(element.FLength), i};
        if (auto ligatures = SpellOutLigatures(element.FText, adjustments)) {
            const TzpSpelledText& text = spelled.emplace_back(std::move(*ligatures));
            piece.Text = text.Text;
            piece.Adjustments = text.Adjustments;
            piece.Length = CountCodePoints(text.Text);
        }
        // The extent runs along the line only for text of the page's direction.
        if (turns[i].first == turn) {
            piece.Extent = GlyphsEnd(element).value_or(element.FAdvance);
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
