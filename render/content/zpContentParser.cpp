// The interpreter's frame: construction, set-up of a stream by its mode, the
// operator loop and its dispatch, the operand stack, q / Q and cm.
#include "render/content/zpContentParser.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"
#include "render/content/zpContentImages.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// This is the starting stroke and fill colour of every parser, with a pen of width 1.
constexpr TARGB kOpaqueBlack = MakeColor(255, 0, 0, 0);

// A number as a single: values beyond the single range become its largest.
float Single(double value) { return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX))); }

}  // namespace

// ---- construction ----

TzpPDFContentStreamParser::TzpPDFContentStreamParser()
    : FPen(std::make_unique<TGPPen>(kOpaqueBlack, 1.0f)), FBrush(std::make_unique<TGPSolidBrush>(kOpaqueBlack)) {}

TzpPDFContentStreamParser::TzpPDFContentStreamParser(const TzpMemoryStream& stream)
    : TzpPDFContentStreamParser(stream.Data()) {}

// Construction goes through the default constructor for pen and brush, then loads the content.
TzpPDFContentStreamParser::TzpPDFContentStreamParser(Bytes content) : TzpPDFContentStreamParser() {
    LoadContent(std::move(content));
}

TzpPDFContentStreamParser::~TzpPDFContentStreamParser() = default;

void TzpPDFContentStreamParser::LoadContent(Bytes content) {
    FContent = std::move(content);
    // Only the content and position are reset. The operand stack and the graphics state stay as
    // they were.
    FPos = 0;
}

void TzpPDFContentStreamParser::SetPage(int pageNo, const TzpPageGeometry& geometry) {
    FPageNo = pageNo;
    // This must come before RenderContent, because BeginContent reads FPageNo and FGeometry.Base.
    FGeometry = geometry;
}

void TzpPDFContentStreamParser::InheritState(const TzpPDFContentStreamParser& invoker) {
    // Pen, font and family are cloned, and the brush is rebuilt from its colour, so that changes
    // in this stream never touch the invoker's objects. FCTM and the saved states are not copied;
    // BeginContent reads the CTM back from the surface.
    FPen = invoker.FPen->Clone();
    FBrush = std::make_unique<TGPSolidBrush>(invoker.FBrush->PaintColor());
    FFont = invoker.FFont ? invoker.FFont->Clone() : nullptr;
    FFontFamily = invoker.FFontFamily ? invoker.FFontFamily->Clone() : nullptr;
    FFillAlpha = invoker.FFillAlpha;
    FStrokeAlpha = invoker.FStrokeAlpha;
    FLineWidth = invoker.FLineWidth;
    FDash = invoker.FDash;
    FFillSpace = invoker.FFillSpace;
    FStrokeSpace = invoker.FStrokeSpace;
    FSeparation = invoker.FSeparation;
    FFillConverter = invoker.FFillConverter;
    FStrokeConverter = invoker.FStrokeConverter;
    FFillPattern = invoker.FFillPattern;
    FStrokePattern = invoker.FStrokePattern;
    FFillPatternSpace = invoker.FFillPatternSpace;
    FStrokePatternSpace = invoker.FStrokePatternSpace;
    FFillPatternSelected = invoker.FFillPatternSelected;
    FPatternDepth = invoker.FPatternDepth;
    FLayerDepth = invoker.FLayerDepth;
    FStrokePatternSelected = invoker.FStrokePatternSelected;
    FText = invoker.FText;
    InheritTextShow(invoker);
}

// ---- the stream ----

void TzpPDFContentStreamParser::RenderContent(TzpPageRun& run, TzpContentMode mode) {
    // The run's current parser is this one while the stream runs.
    struct TzpCurrentParser {
        TzpPageRun& Run;
        TzpPDFContentStreamParser* Previous;
        // The previous parser is captured before BeginContent replaces it. The destructor restores
        // it even when an operator throws, so a nested stream that ends leaves its invoker current
        // again.
        ~TzpCurrentParser() { Run.SetCurrentParser(Previous); }
    } const current{run, run.CurrentParser()};
    BeginContent(run, mode);
    for (TzpContentOp op = NextOperator(); op != TzpContentOp::None; op = NextOperator()) RunOperator(op);
    EndContent();
}

void TzpPDFContentStreamParser::RunOperator(TzpContentOp op) {
    try {
        // With a soft mask active, operators that put down ink go through RunMasked, but only on a
        // surface that actually draws.
        if (FSoftMask && PaintsInk(op) && Graphics().Draws())
            RunMasked(op);
        else
            Execute(op);
    } catch (const ELimitExceeded&) {
        // Limit errors always propagate, so a resource cap ends the whole run no matter what
        // PassContentError would decide.
        throw;
    } catch (const Exception& error) {
        // Other content errors are tolerated only when the run agrees; otherwise they propagate to
        // the caller.
        if (!FRun->PassContentError(error)) throw;
        // The operator is dropped with whatever operands it left.
        ClearOperands();
        return;
    }
    // The observer sees only operators that completed without an error.
    if (FShowObserver != nullptr) FShowObserver->OperatorRun(*this, op);
}

void TzpPDFContentStreamParser::BeginContent(TzpPageRun& run, TzpContentMode mode) {
    FRun = &run;
    FDocument = &run.Document();
    TzpExProPDFDocument& document = *FDocument;
    FMode = mode;
    run.SetCurrentParser(this);
    // Only the bytes from the current position to the end are charged. The min turns a position
    // past the end into 0 instead of an unsigned wrap.
    run.ChargeContent(FContent.size() - std::min(FPos, FContent.size()));
    FFigureOpen = false;
    FFlatnessSet = false;
    FFillMark = false;

    TGPGraphics& graphics = Graphics();
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.SetPageUnit(UnitPoint);
    graphics.SetTextContrast(4);
    graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
    // Density is set only for a positive output resolution on a surface that does not raster
    // directly. For example, 300 over 96 dpi gives 3.125.
    if (const double output = document.OutputResolution(); output > 0 && !graphics.RastersDirectly())
        graphics.SetLayerDensity(output / graphics.DpiX());
    // The pen takes FLineWidth, which may have come from InheritState.
    FPen->SetWidth(FLineWidth);

    const TGPMatrix base(FGeometry.Base);
    switch (mode) {
        case TzpContentMode::cmPage: {
            const TzpPDFDictObject* fonts = nullptr;
            const TzpPDFObjectStore& store = document.Store();
            if (const TzpPDFDictObject* page = document.PageDict(FPageNo)) {
                if (const TzpPDFDictObject* resources = store.ResolveDict(page->Lookup("/Resources")))
                    fonts = store.ResolveDict(resources->Lookup("/Font"));
            }
            BeginStreamFonts(fonts);
            graphics.SetTransform(&base);
            ReadBackCTM();
            // The flag is false, so the page's first cm restarts from the page base (see
            // ConcatMatrix).
            FCTMSet = false;
            break;
        }
        case TzpContentMode::cmForm: {
            BeginStreamFonts(FStreamFonts);
            // The whole /Matrix, then the /BBox in form space as the clip.
            if (FFormMatrix) {
                const auto& m = *FFormMatrix;
                PrependFlipped(m[0], m[1], m[2], m[3], m[4], m[5]);
            }
            {
                // Patterns used in a form are placed in the form's space.
                TGPMatrix formSpace;
                graphics.GetTransform(&formSpace);
                // The base is replaced by the transform that now includes /Matrix, which is what
                // places patterns in form space.
                FGeometry.Base = formSpace.Affine();
            }
            if (FFormBBox) {
                const auto& bb = *FFormBBox;
                const double x0 = std::min(bb[0], bb[2]), x1 = std::max(bb[0], bb[2]);
                const double y0 = std::min(bb[1], bb[3]), y1 = std::max(bb[1], bb[3]);
                // The corners are sorted, and y is negated for the flipped surface. So /BBox [0 0
                // 100 50] becomes x 0, y −50, width 100, height 50. Intersect keeps any clip
                // already in force.
                graphics.SetClip(TGPRectF{Single(x0), Single(-y1), Single(x1 - x0), Single(y1 - y0)},
                                 CombineModeIntersect);
            }
            ReadBackCTM();
            // Unlike the page case, a cm inside the form composes onto the form matrix instead of
            // resetting to the base.
            FCTMSet = true;
            break;
        }
        case TzpContentMode::cmWidget: {
            BeginStreamFonts(FStreamFonts);
            auto& r = FWidgetRect;
            if (r[0] > r[2]) std::swap(r[0], r[2]);
            if (r[1] < r[3]) std::swap(r[1], r[3]);
            r[1] = -r[1];
            // FWidgetRect is changed in place. It is sorted so that r[0] ≤ r[2] and r[1] ≥ r[3],
            // then its y values are negated. For example, [10 20 110 80] becomes [10, −80, 110,
            // −20], and the translation below goes to (10, −20).
            r[3] = -r[3];
            graphics.ResetTransform();
            graphics.SetTransform(&base);
            graphics.TranslateTransform(Single(r[0]), Single(r[3]), MatrixOrderPrepend);
            if (FWidgetMatrixSet) {
                const auto& m = FWidgetMatrix;
                PrependFlipped(m[0], m[1], m[2], m[3], m[4], m[5]);
                // The widget matrix is applied once; clearing the flag keeps a later widget run
                // from applying it again.
                FWidgetMatrixSet = false;
            }
            ReadBackCTM();
            FCTMSet = true;
            break;
        }
    }
}

TzpContentOp TzpPDFContentStreamParser::NextOperator() {
    while (!AtEnd()) {
        const std::string_view token = NextToken();
        // Empty tokens are skipped.
        if (token.empty()) continue;
        const TzpContentOp op = LookupContentOperator(token);
        if (op != TzpContentOp::None) return op;
        // The position just after BI is recorded, so that ID can hand PaintInlineImage the image
        // dictionary. BI itself is still pushed as an operand, and InlineImage later clears it.
        if (token == "BI") FInlineImageStart = FPos;
        PushOperand(token);
    }
    return TzpContentOp::None;
}

void TzpPDFContentStreamParser::EndContent() { EndStreamFonts(); }

void TzpPDFContentStreamParser::Execute(TzpContentOp op) {
    using enum TzpContentOp;
    // A short stack throws before any handler runs, with the operator's name in the message.
    Require(ContentOperatorOperands(op), op);
    // Once colours are fixed (d1 in a glyph procedure), every operator that lies between g and SCN
    // in TzpContentOp's order is dropped along with its operands. This relies on the colour
    // operators forming that contiguous range.
    if (FColorsFixed && op >= g && op <= SCN) {
        ClearOperands();
        return;
    }
    switch (op) {
        case g: case G: case rg: case RG: case k: case K: SetDeviceColor(op); break;
        case cs: SetColorSpace(false); break;
        case CS: SetColorSpace(true); break;
        case sc: SetColorInSpace(false); break;
        case scn:
            FPatternOperands = true;
            // A pattern is tried first. If it does not apply, the operands are read as plain
            // components of the current space.
            if (!SetPatternColor(false)) SetColorInSpace(false);
            break;
        case SC: SetColorInSpace(true); break;
        case SCN:
            FPatternOperands = true;
            if (!SetPatternColor(true)) SetColorInSpace(true);
            break;
        case gs: SetExtGState(); break;
        case q: SaveState(); break;
        case Q: RestoreState(); break;
        case cm: ConcatMatrix(); break;
        case w: SetLineWidth(); break;
        case j: SetLineJoin(); break;
        case J: SetLineCap(); break;
        case M: FPen->SetMiterLimit(PopSingle()); break;
        case d: FDash = PopOperand(); break;
        case i:
            FFlatness = PopSingle();
            FFlatnessSet = true;
            break;
        case m: MoveTo(); break;
        case l: LineTo(); break;
        case c: case v: case y: CurveTo(op); break;
        case re: Rectangle(); break;
        case h: ClosePath(); break;
        case S: case s: case f: case F: case fStar: case B: case BStar: case b: case bStar: Paint(op); break;
        case n: EndPathClip(); break;
        case W: FClipNonZero = true; break;
        case WStar: FClipEvenOdd = true; break;
        case Do:
            // While content is hidden, Do and sh only discard their operands.
            if (ContentHidden())
                ClearOperands();
            else
                InvokeXObject();
            break;
        case BT: case ET: case Tf: case Tc: case Tw: case TL: case Ts: case Tz: case Tr: case Td: case TD:
        case TStar: case Tm: case Tj: case TJ: case Quote: case DoubleQuote: ExecuteText(op); break;
        case sh:
            if (ContentHidden())
                ClearOperands();
            else
                ShadeClip();
            break;
        case d0: case d1:
            for (int count = ContentOperatorOperands(op); count > 0; --count) PopOperand();
            // d0 and d1 operands are always discarded. Only d1 inside a glyph procedure fixes
            // colours for the rest of the glyph.
            if (op == d1 && FGlyphProcedure) FColorsFixed = true;
            break;
        case ID: InlineImage(); break;
        case BMC: BeginMarkedContent(false); break;
        case BDC: BeginMarkedContent(true); break;
        case EMC: EndMarkedContent(); break;
        // These operators have no effect apart from dropping their operands.
        case BX: case EX: case DP: case MP: case EI: ClearOperands(); break;
        case None: break;
    }
}

// ID: the inline image begun by the last BI is painted and the content goes
// on after its EI; when no image can be read there, its data is skipped up to
// the first "E" followed by "I" (that "I" is then read as a token).
void TzpPDFContentStreamParser::InlineImage() {
    ClearOperands();
    std::size_t taken = 0;
    const std::optional<std::size_t> start = FInlineImageStart;
    // The start is reset before use, so a second ID with no BI in between falls straight to
    // skipping.
    FInlineImageStart.reset();
    if (start && *start <= FContent.size())
        taken = PaintInlineImage(*FRun, *this, std::span<const std::uint8_t>(FContent).subspan(*start));
    // The reported length is trusted only if it ends within the content; otherwise the data is
    // skipped.
    if (taken > 0 && *start + taken <= FContent.size())
        FPos = *start + taken;
    else
        SkipInlineImageData();
    ClearOperands();
}

// ---- operands ----

void TzpPDFContentStreamParser::PushOperand(std::string_view token) {
    if (FOperandCount >= kMaxContentOperands) {
        // No operator reads this deep: the oldest half goes.
        const int keep = FOperandCount / 2;
        // The newest operands are kept and moved to the front. For example, 8 operands at the
        // limit keep the top 4, in order.
        std::move(FOperands.begin() + (FOperandCount - keep), FOperands.begin() + FOperandCount, FOperands.begin());
        FOperandCount = keep;
    }
    // Slots are reused, so the vector only grows to its highest count.
    if (static_cast<std::size_t>(FOperandCount) == FOperands.size()) FOperands.emplace_back();
    TzpOperand& slot = FOperands[static_cast<std::size_t>(FOperandCount++)];
    const auto* begin = reinterpret_cast<const char*>(FContent.data());
    // A token that lies inside FContent is stored as an offset and length without copying. Any
    // other token is copied into Text.
    if (!FContent.empty() && token.data() >= begin && token.data() + token.size() <= begin + FContent.size()) {
        slot.Owned = false;
        slot.Offset = static_cast<std::size_t>(token.data() - begin);
        slot.Length = token.size();
    } else {
        slot.Owned = true;
        slot.Text.assign(token);
    }
}

std::string_view TzpPDFContentStreamParser::Operand(int fromTop) const {
    // 0 is the top. An index out of range gives an empty view instead of throwing.
    if (fromTop < 0 || fromTop >= FOperandCount) return {};
    const TzpOperand& slot = FOperands[static_cast<std::size_t>(FOperandCount - 1 - fromTop)];
    if (slot.Owned) return slot.Text;
    return {reinterpret_cast<const char*>(FContent.data()) + slot.Offset, slot.Length};
}

std::string_view TzpPDFContentStreamParser::PopOperand() {
    // Popping an empty stack throws a content error, which RunOperator may tolerate.
    if (FOperandCount == 0) throw EContentStreamError("Content stream: an operator lacks operands");
    const std::string_view top = Operand(0);
    --FOperandCount;
    return top;
}

void TzpPDFContentStreamParser::Require(int count, TzpContentOp op) const {
    if (FOperandCount < count)
        throw EContentStreamError(FormatMessage("Content stream: too few operands for the operator %s", ContentOperatorName(op)));
}

double TzpPDFContentStreamParser::PopNumber() {
    const std::string_view token = PopOperand();
    const auto value = TryStrToFloatDot(token);
    // A non-numeric, infinite or NaN operand throws EConvertError.
    if (!value || !std::isfinite(*value)) throw EConvertError(FormatMessage(msg::NotValidFloat, token));
    return *value;
}

float TzpPDFContentStreamParser::PopSingle() { return Single(PopNumber()); }

int TzpPDFContentStreamParser::PopInteger() { return StrToInt(PopOperand()); }

// ---- surface, transforms, saved states ----

TGPGraphics& TzpPDFContentStreamParser::Graphics() const {
    // This throws until BeginContent has set the run.
    if (FRun == nullptr) throw EUnexpectedError("Content stream: no document to draw on");
    return FRun->Graphics();
}

void TzpPDFContentStreamParser::ReadBackCTM() {
    TGPMatrix matrix;
    Graphics().GetTransform(&matrix);
    // FCTM mirrors the surface's transform after every change made here.
    FCTM = matrix.Elements();
}

void TzpPDFContentStreamParser::PrependFlipped(double a, double b, double c, double d, double e, double f) {
    // The content's y-up matrix is flipped for the y-down surface, so b, c and f change sign. For
    // example, a translation (0, 10) becomes (0, −10).
    const TGPMatrix matrix(Single(a), Single(-b), Single(-c), Single(d), Single(e), Single(-f));
    Graphics().MultiplyTransform(&matrix, MatrixOrderPrepend);
}

void TzpPDFContentStreamParser::ConcatMatrix() {
    // The operands are popped in reverse, because f is on top.
    const double f = PopNumber(), e = PopNumber(), d = PopNumber(), c = PopNumber(), b = PopNumber(),
                 a = PopNumber();
    ClearOperands();
    TGPGraphics& graphics = Graphics();
    if (!FCTMSet) {
        // The first cm of a page starts from the page's own transform.
        const TGPMatrix base(FGeometry.Base);
        graphics.SetTransform(&base);
    }
    PrependFlipped(a, b, c, d, e, f);
    // The text transform follows the new CTM.
    graphics.GetTransform(&FTextTransform);
    ReadBackCTM();
    FCTMSet = true;
}

void TzpPDFContentStreamParser::SaveState() {
    // Exceeding the depth throws ELimitExceeded, which RunOperator always rethrows.
    if (FStates.size() >= static_cast<std::size_t>(kMaxGraphicsStateDepth))
        throw ELimitExceeded(LimitMessage("saved graphics states", kMaxGraphicsStateDepth));
    auto state = std::make_unique<TzpGraphicalState>();
    // The surface's save token is kept with the state, so that Q restores the transform and clip
    // together with the fields.
    state->Token = Graphics().Save();
    ClearOperands();
    // These are copies, so that later changes do not alter the saved objects. The brush keeps only
    // its colour.
    state->Pen = FPen->Clone();
    state->Brush = std::make_unique<TGPSolidBrush>(FBrush->PaintColor());
    state->Font = FFont ? FFont->Clone() : nullptr;
    state->Spacing = FText.Spacing;
    state->FontFamily = FFontFamily ? FFontFamily->Clone() : nullptr;
    state->CTM = FCTM;
    state->FillAlpha = FFillAlpha;
    state->StrokeAlpha = FStrokeAlpha;
    state->LineWidth = FLineWidth;
    state->Dash = FDash;
    state->FillPattern = FFillPattern;
    state->StrokePattern = FStrokePattern;
    SaveTextShow(*state);
    state->SoftMask = FSoftMask;
    FStates.push_back(std::move(state));
}

void TzpPDFContentStreamParser::RestoreState() {
    // Q with nothing saved throws a content error, which the run may tolerate.
    if (FStates.empty()) throw EContentStreamError("Content stream: Q without a saved state");
    std::unique_ptr<TzpGraphicalState> state = std::move(FStates.back());
    FStates.pop_back();
    // The surface is restored first, then each field that SaveState kept. Fields that SaveState
    // did not keep keep their current values.
    Graphics().Restore(state->Token);
    FPen = std::move(state->Pen);
    FBrush = std::move(state->Brush);
    FFont = std::move(state->Font);
    FFontFamily = std::move(state->FontFamily);
    FCTM = state->CTM;
    FText.Spacing = state->Spacing;
    FFillAlpha = state->FillAlpha;
    FStrokeAlpha = state->StrokeAlpha;
    FLineWidth = state->LineWidth;
    FDash = std::move(state->Dash);
    FFillPattern = state->FillPattern;
    FStrokePattern = state->StrokePattern;
    RestoreTextShow(*state);
    FSoftMask = state->SoftMask;
    // Operands left before Q are dropped.
    ClearOperands();
}

}  // namespace tolvane
