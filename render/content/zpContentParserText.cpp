// Text objects and the text operators. During a text object the surface's
// world transform holds the text line matrix composed with the current
// transformation and the page flip: Tm, Td, TD and T* move it, and
// FTextTransform holds the start of the next string. The horizontal
// scaling (Tz) stretches what a show draws and how far it moves, not the
// line moves.
//
// Tf selects a font among the document's font records (zpFontMatch.h),
// which a stream reads from its /Font resources at its first Tf. A show
// (Tj, TJ, ', and " in an observed parser) decodes its operand with the
// font's encoding, places the characters at the font's widths
// (zpTextShow.h), tells the show observer, and draws them in one text-out
// at the origin of the text space, one ascent above the baseline, with the
// world transform set to FTextTransform; then FTextTransform moves past the
// string. The render modes that stroke or clip (Tr 1, 2, 4 to 7) take the
// glyph outlines as a path: stroked at once with the pen, or gathered for
// the clip that ET intersects with.
#include <algorithm>
#include <cmath>

#include "render/content/zpContentParser.h"
#include "render/zpExProPDFDoc.h"
#include "render/fonts/zpFontMatch.h"
#include "render/fonts/zpFontResources.h"
#include "render/fonts/zpType3Font.h"
#include "render/text/zpTextShow.h"
#include "platform/gdiplus/zpGPTextOutline.h"

namespace tolvane {

namespace {

// The face of check symbols.
constexpr std::string_view kCheckFace = "Wingdings 2";

// The font of a show before any Tf: nothing is drawn, the built-in widths advance it.
TzpSelectedFont NoFont() {
    TzpSelectedFont font;
    font.Encoding = std::make_shared<const TzpFontEncoding>();
    font.FaceName = "Arial";
    return font;
}

}  // namespace

// ---- The document's font records ----

TzpFontResources& TzpExProPDFDocument::FontResources() {
    if (!FFontResources || FFontResourcesDocument != DocumentId() || FFontResourcesFaces != FFontFaces) {
        FFontResources = FFontFaces == TzpFontFaces::ffPlatform ? std::make_shared<TzpFontResources>(*this)
                                                               : std::make_shared<TzpFontResources>(*this, nullptr);
        FFontResourcesDocument = DocumentId();
        FFontResourcesFaces = FFontFaces;
    }
    return *FFontResources;
}

// ---- The parser's text-showing state ----

TzpTextShowState& TzpPDFContentStreamParser::Show() {
    if (!FShow) FShow = std::make_shared<TzpTextShowState>();
    return *FShow;
}

void TzpPDFContentStreamParser::SetDingbatSubst(bool on) { Show().DingbatSubst = on; }

bool TzpPDFContentStreamParser::DingbatSubst() const { return FShow && FShow->DingbatSubst; }

const TzpSelectedFont* TzpPDFContentStreamParser::SelectedFont() const {
    return FShow && FShow->Font ? &*FShow->Font : nullptr;
}

void TzpPDFContentStreamParser::InheritTextShow(const TzpPDFContentStreamParser& invoker) {
    if (invoker.FShow && invoker.FShow->Font) Show().Font = invoker.FShow->Font;
}

void TzpPDFContentStreamParser::SaveTextShow(TzpGraphicalState& state) const {
    if (FShow) state.SelectedFont = FShow->Font;
    state.FontResource = FText.FontResource;
    state.FontSize = FText.FontSize;
    state.RenderMode = FText.RenderMode;
    state.HorizontalScaling = FText.HorizontalScaling;
}

void TzpPDFContentStreamParser::RestoreTextShow(TzpGraphicalState& state) {
    if (FShow) FShow->Font = std::move(state.SelectedFont);
    FText.FontResource = std::move(state.FontResource);
    FText.FontSize = state.FontSize;
    FText.RenderMode = state.RenderMode;
    FText.HorizontalScaling = state.HorizontalScaling;
}

// The stream's fonts are read at its first Tf, so that streams without
// text read none. The page's stream starts the list afresh; a form's or a
// widget's records go after those of the stream that runs it and are
// dropped when it ends.
void TzpPDFContentStreamParser::BeginStreamFonts(const TzpPDFDictObject* fonts) {
    TzpTextShowState& show = Show();
    show.StreamFonts = fonts;
    show.FontsLoaded = false;
}

void TzpPDFContentStreamParser::EndStreamFonts() {
    if (!FShow || !FShow->FontsLoaded || FDocument == nullptr) return;
    TzpFontResources& fonts = FDocument->FontResources();
    if (FMode == TzpContentMode::cmPage)
        fonts.ClearFontList();
    else
        fonts.TruncateFontList(FShow->FontsStart);
    FShow->FontsLoaded = false;
}

// ---- Operators ----

void TzpPDFContentStreamParser::ExecuteText(TzpContentOp op) {
    using enum TzpContentOp;
    switch (op) {
        case BT: BeginText(); break;
        case ET: EndText(); break;
        case Tf: SetTextFont(); break;
        case Tc: FText.Spacing.CharSpacing = PopNumber(); break;
        case Tw: FText.Spacing.WordSpacing = PopNumber(); break;
        case TL: FText.Spacing.Leading = PopNumber(); break;
        case Ts: FText.Spacing.Rise = PopNumber(); break;
        case Tr: FText.RenderMode = PopInteger(); break;
        case Tz: FText.HorizontalScaling = PopSingle(); break;
        case Td: MoveTextPosition(false); break;
        case TD: MoveTextPosition(true); break;
        case TStar: NextLine(); break;
        case Tm: SetTextMatrix(); break;
        case Tj: case TJ: case Quote: ShowText(op); break;
        case DoubleQuote: ShowTextWithSpacing(); break;
        default: break;
    }
}

// BT: the text matrix starts as the identity, the text space as the CTM.
void TzpPDFContentStreamParser::BeginText() {
    FTextStateToken = Graphics().Save();
    Graphics().GetTransform(&FTextTransform);
    FInText = true;
}

// Restores the surface state of BT (a clip set inside the text object is
// dropped) and the transform of the last cm.
void TzpPDFContentStreamParser::EndText() {
    TGPGraphics& graphics = Graphics();
    graphics.Restore(FTextStateToken);
    FTextStateToken = 0;
    const TGPMatrix ctm(FCTM[0], FCTM[1], FCTM[2], FCTM[3], FCTM[4], FCTM[5]);
    graphics.SetTransform(&ctm);
    if (FTextClip.GetPointCount() > 0) {
        graphics.SetClip(&FTextClip, CombineModeIntersect);
        FTextClip.Reset();
        FTextClip.SetFillMode(FillModeWinding);
    }
    graphics.GetTransform(&FTextTransform);
    FInText = false;
}

// Tf: the font record of that resource name, the face that draws it and the
// surface font at the size. A name no record carries keeps the current font
// (at the new size); before any font the fallback face is taken.
void TzpPDFContentStreamParser::SetTextFont() {
    const double size = PopNumber();
    FText.FontResource = PopOperand();
    FText.FontSize = size;

    TzpFontResources& fonts = FDocument->FontResources();
    TzpTextShowState& show = Show();
    if (!show.FontsLoaded) {
        if (FMode == TzpContentMode::cmPage) fonts.ClearFontList();
        show.FontsStart = fonts.FontList().Count();
        show.PreferFrom = fonts.LoadPageFonts(show.StreamFonts);
        show.FontsLoaded = true;
    }
    const TzpSelectOptions options{show.DingbatSubst, show.PreferFrom};
    TzpSelectedFont selected = SelectFont(fonts.FontList(), FText.FontResource, size, fonts.FaceResolver(), options);
    if (!selected.Record && show.Font) {
        TzpSelectedFont kept = *show.Font;
        kept.EmSize = selected.EmSize;
        kept.Mirrored = selected.Mirrored;
        selected = std::move(kept);
    }
    // A surface that draws nothing (text extraction's) needs no drawing font.
    if (Graphics().Draws()) {
        FFontFamily = MakeGPFontFamily(selected);
        FFont = MakeGPFont(selected);
    } else {
        FFontFamily.reset();
        FFont.reset();
    }
    show.Font = std::move(selected);
}

double TzpPDFContentStreamParser::HorizontalScale() const {
    const double scale = FText.HorizontalScaling / 100;
    return scale != 0 && std::isfinite(scale) ? scale : 1.0;
}

TGPMatrix TzpPDFContentStreamParser::Scaled(const TGPMatrix& textMatrix) const {
    TGPMatrix scaled = textMatrix;
    scaled.Scale(static_cast<float>(HorizontalScale()), 1, MatrixOrderPrepend);
    return scaled;
}

// Tm replaces the text matrix: it starts from the transform of the last cm
// (the page's own transform before any).
void TzpPDFContentStreamParser::SetTextMatrix() {
    const double f = PopNumber(), e = PopNumber(), d = PopNumber(), c = PopNumber(), b = PopNumber(),
                 a = PopNumber();
    TGPGraphics& graphics = Graphics();
    if (FCTMSet) {
        const TGPMatrix ctm(FCTM[0], FCTM[1], FCTM[2], FCTM[3], FCTM[4], FCTM[5]);
        graphics.SetTransform(&ctm);
    } else {
        const TGPMatrix base(FGeometry.Base);
        graphics.SetTransform(&base);
    }
    PrependFlipped(a, b, c, d, e, f);
    graphics.GetTransform(&FTextTransform);
}

void TzpPDFContentStreamParser::MoveTextPosition(bool setLeading) {
    const float ty = PopSingle();
    const float tx = PopSingle();
    if (setLeading) FText.Spacing.Leading = -static_cast<double>(ty);
    TGPGraphics& graphics = Graphics();
    graphics.TranslateTransform(tx, -ty, MatrixOrderPrepend);
    graphics.GetTransform(&FTextTransform);
}

void TzpPDFContentStreamParser::NextLine() {
    TGPGraphics& graphics = Graphics();
    graphics.TranslateTransform(0, static_cast<float>(FText.Spacing.Leading), MatrixOrderPrepend);
    graphics.GetTransform(&FTextTransform);
}

// Tj, TJ and ': the string (or array) operand drawn at FTextTransform,
// which then moves past it; ' moves to the next line first. The world
// transform (the text line matrix) stays as it was.
void TzpPDFContentStreamParser::ShowText(TzpContentOp op) {
    std::string token(PopOperand());
    if (op == TzpContentOp::Quote) NextLine();
    ShowString(op, std::move(token));
}

// aw ac string ": the word and character spacing set, then as '. A " with
// fewer than three operands, and every " of a parser without a show
// observer, stays on the stack as an operand: pages have always been drawn
// so, and drawing it now would change them.
void TzpPDFContentStreamParser::ShowTextWithSpacing() {
    if (FShowObserver == nullptr || FOperandCount < 3) {
        PushOperand("\"");
        return;
    }
    std::string token(PopOperand());
    FText.Spacing.CharSpacing = PopNumber();
    FText.Spacing.WordSpacing = PopNumber();
    NextLine();
    ShowString(TzpContentOp::DoubleQuote, std::move(token));
}

void TzpPDFContentStreamParser::ShowString(TzpContentOp op, std::string token) {
    TzpTextShowState& show = Show();
    bool checkSymbol = false;
    if (show.DingbatSubst) {
        if (auto symbol = SubstituteDingbats(token)) {
            token = std::move(*symbol);
            checkSymbol = true;
        }
        show.DingbatSubst = false;
    }

    TGPGraphics& graphics = Graphics();
    TGPMatrix line;
    graphics.GetTransform(&line);
    // The text space of the string: the text matrix at its start with the
    // horizontal scaling, which stretches the glyphs and their advances.
    const TGPMatrix shown = Scaled(FTextTransform);
    TzpDecodedText decoded;
    TzpTextRun run = PlaceShow(op, token, checkSymbol, decoded);
    // Text of a layer that is off moves the text position and nothing else.
    const bool hidden = ContentHidden();
    if (FShowObserver != nullptr && !hidden)
        FShowObserver->TextShown(*this, {op, token, std::move(decoded.Text), std::move(decoded.TJAdjust),
                                         run.TextAdvance, Scaled(line).Elements(), shown.Elements(),
                                         std::move(run.TextSpans)});

    graphics.SetTransform(&shown);
    graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
    TzpSelectedFont& font = *show.Font;

    // Render modes: 0 fill, 1 stroke, 2 fill and stroke, 3 nothing; 4 to 7
    // the same (7: nothing) and the outlines added to the clip at ET.
    // Other values fill.
    const int renderMode = FText.RenderMode >= 0 && FText.RenderMode <= 7 ? FText.RenderMode : 0;
    // Text of a layer that is off still adds to the clip.
    const bool fills = !hidden && (renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6);
    const bool strokes = !hidden && (renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6);
    const bool clips = renderMode >= 4;
    if (font.Record && font.Record->FType3 && graphics.Draws()) {
        // The glyphs paint themselves in every mode that shows them; they
        // add nothing to a clip.
        const bool shows = !hidden && renderMode != 3 && renderMode != 7;
        const double advance = ShowType3(decoded, *font.Record->FType3, shows);
        FTextTransform.Translate(static_cast<float>(advance * HorizontalScale()), 0, MatrixOrderPrepend);
        graphics.SetTransform(&line);
        return;
    }
    if ((fills || strokes || clips) && FFont && !run.Text.empty()) {
        if (!checkSymbol && !font.DrawCodes && !run.GlyphIndices) {
            // A face that cannot draw the characters (an embedded program
            // without a Unicode map) gives way to one that can.
            if (const auto family = CoveringFamily(FFont->FamilyName(), FFont->GetStyle(), run.Text)) {
                font.FaceName = *family;
                FFontFamily = std::make_unique<TGPFontFamily>(std::string_view(*family));
                FFont = std::make_unique<TGPFont>(FFontFamily.get(), FFont->GetSize(), FFont->GetStyle(), UnitPoint);
            }
        }
        if (checkSymbol) {
            // The caption's symbol byte, drawn with the symbol face.
            const TGPFontFamily family(kCheckFace);
            const TGPFont symbolFont(&family, FFont->GetSize(), FFont->GetStyle(), UnitPoint);
            DrawTextRun(run, symbolFont);
        } else {
            const TzpPDFFontObject* record = font.Record.get();
            if (fills) {
                if (record && record->FInstalled && font.FaceName == record->FInstalledName)
                    RecordPortableText(run, *record);
                DrawTextRun(run, *FFont);
            }
            if (strokes || clips) OutlineTextRun(run, *FFont, strokes, clips);
        }
    }
    // An observed stream moves on as the PDF places its text: a run drawn
    // as a whole leaves its TJ numbers out of its own advance.
    double advance = FShowObserver != nullptr ? run.TextAdvance : run.Advance;
    // Text of a negative size runs leftwards.
    if (font.Mirrored) advance = -advance;
    FTextTransform.Translate(static_cast<float>(advance * HorizontalScale()), 0, MatrixOrderPrepend);
    graphics.SetTransform(&line);
}

// The operand decoded with the current font (the fallback before any Tf)
// and its characters placed at the font's widths and the spacing.
TzpTextRun TzpPDFContentStreamParser::PlaceShow(TzpContentOp op, std::string_view token, bool drawBytes,
                                                TzpDecodedText& decoded) {
    TzpTextShowState& show = Show();
    if (!show.Font) show.Font = NoFont();
    TzpSelectedFont& font = *show.Font;
    bool perGlyph = false;
    decoded = ShowOperand(font, token, perGlyph);
    // The em size of the drawing font, or of the font selected when the
    // surface draws nothing (0 before any Tf).
    const double emSize = FFont ? FFont->GetSize() : static_cast<float>(font.EmSize);
    return PlaceText(font, decoded, emSize, FText.Spacing, ChooseShowMode(op, FText.Spacing, perGlyph), drawBytes,
                     FShowObserver != nullptr);
}

// Text drawn with a program registered from the file is recorded under a
// name only this process knows, often as the font's codes: a comment
// before it carries the Unicode and a family other programs can find.
void TzpPDFContentStreamParser::RecordPortableText(const TzpTextRun& run, const TzpPDFFontObject& record) {
    TGPGraphics& graphics = Graphics();
    if (!graphics.Draws() || graphics.RastersDirectly()) return;
    TzpPortableText portable{run.Text, run.Unicode, record.FPortableFamily, record.FPortableGeneric};
    if (portable.Unicode.empty())
        for (const char16_t c : run.Text) portable.Unicode.emplace_back(1, c);
    if (const auto data = EncodePortableText(portable)) graphics.DeviceContext().GdiComment(*data);
}

// Draws a run at the origin of the text space: its layout origin one ascent
// of the face above the baseline (lifted by the rise). A font of negative
// size turns the glyphs half round about the text origin, as the PDF's
// scaling by the size does: upside down, running leftwards.
void TzpPDFContentStreamParser::DrawTextRun(const TzpTextRun& run, const TGPFont& font) {
    TGPGraphics& graphics = Graphics();
    const bool mirrored = FShow && FShow->Font && FShow->Font->Mirrored;
    TGPMatrix world;
    if (mirrored) {
        graphics.GetTransform(&world);
        const TzpMatrix6 m = world.Elements();
        const TGPMatrix turned(-m[0], -m[1], -m[2], -m[3], m[4], m[5]);
        graphics.SetTransform(&turned);
    }
    const TGPFontFamily family(font.FamilyName());
    const std::int32_t style = font.GetStyle();
    const double emHeight = std::max<double>(1, family.GetEmHeight(style));
    const float ascent = static_cast<float>(font.GetSize() / emHeight * family.GetCellAscent(style));
    // The rise lifts the baseline in text space, which the turn turns too.
    const float rise = static_cast<float>(FText.Spacing.Rise);
    const TGPPointF origin{static_cast<float>(run.Lead), -ascent + (mirrored ? rise : -rise)};
    if (run.GlyphIndices)
        graphics.DrawGlyphsAdvances(run.Text, &font, origin, run.Advances, FBrush.get());
    else
        graphics.DrawStringAdvances(run.Text, &font, origin, run.Advances, FBrush.get());
    if (mirrored) graphics.SetTransform(&world);
}

// The outlines are built in the flipped user space (where paths are), so
// that the pen's width is a user-space width whatever the text matrix.
void TzpPDFContentStreamParser::OutlineTextRun(const TzpTextRun& run, const TGPFont& font, bool stroke, bool clip) {
    TGPGraphics& graphics = Graphics();
    const TGPMatrix ctm(FCTM[0], FCTM[1], FCTM[2], FCTM[3], FCTM[4], FCTM[5]);
    TGPMatrix toUser;
    graphics.GetTransform(&toUser);
    TGPMatrix fromUser = ctm;
    if (fromUser.Invert() != Ok) return;
    toUser.Multiply(fromUser, MatrixOrderAppend);
    // A negative size turns the glyphs half round, as DrawTextRun does.
    const bool mirrored = FShow && FShow->Font && FShow->Font->Mirrored;
    if (mirrored) toUser.Scale(-1, -1, MatrixOrderPrepend);
    const float rise = static_cast<float>(FText.Spacing.Rise);
    const TGPTextOutline text{run.Text, run.GlyphIndices, run.Advances, static_cast<float>(run.Lead),
                              mirrored ? rise : -rise, false};
    if (stroke) {
        TGPGraphicsPath outlines(FillModeWinding);
        AddTextOutlines(outlines, font, text, toUser);
        TGPMatrix world;
        graphics.GetTransform(&world);
        graphics.SetTransform(&ctm);
        ApplyDash();
        graphics.DrawPath(FPen.get(), &outlines);
        graphics.SetTransform(&world);
    }
    if (clip) AddTextOutlines(FTextClip, font, text, toUser);
}

}  // namespace tolvane
