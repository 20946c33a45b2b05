// Pattern colour spaces and painting with patterns. A pattern's space is
// the page's default space through the pattern's /Matrix. A shading
// pattern paints its shading (with its /Background) over the shape; a
// tiling pattern runs its cell's content once per cell that meets the
// shape, clipped to the shape, in the cell's colours (coloured, PaintType
// 1) or in the colour scn gave with the pattern (uncoloured, PaintType 2).
#include <algorithm>
#include <cmath>

#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "platform/gdi/zpRegion.h"
#include "render/content/zpColorConverter.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/content/zpShading.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// Negates y; placed between the pattern matrix and BaseToDevice in every pattern's transform to
// device.
constexpr TzpAffine kFlip{1, 0, 0, -1, 0, 0};

// Clamps to about the single range before narrowing, so 1e39 becomes 3.4e38 rather than infinity.
float ToSingle(double v) { return static_cast<float>(std::clamp(v, -3.4e38, 3.4e38)); }

// A pattern's /Matrix (identity when absent or short).
TzpAffine PatternMatrix(const TzpPDFObjectStore* store, const TzpPDFDictObject& dict) {
    // A /Matrix of fewer than six entries is ignored as a whole; a non-numeric entry takes the
    // identity value in its place, 1 for the first and fourth, 0 elsewhere.
    const TzpPDFArrayObject* m = pdfvalues::ArrayOf(store, dict.Lookup("/Matrix"));
    if (!m || m->Count() < 6) return {};
    double v[6];
    for (int i = 0; i < 6; ++i) v[i] = pdfvalues::NumberOf(store, m->Item(i)).value_or(i == 0 || i == 3 ? 1 : 0);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

const TzpPDFDictObject* PatternDict(const TzpPDFObjectStore* store, const TzpPDFObject* pattern) {
    // A tiling pattern is a stream whose entries sit in its dictionary, a shading pattern a plain
    // dictionary; both yield the dictionary here.
    const TzpPDFObject* resolved = pdfvalues::Resolve(store, pattern);
    if (const auto* stream = Cast<TzpPDFStreamObject>(resolved)) return stream->Dict.get();
    return Cast<TzpPDFDictObject>(resolved);
}

// Puts the surface state back (clip and transform) when a pattern fill ends.
class TzpStateScope {
public:
    // Save in the constructor and Restore in the destructor make every return from a pattern paint
    // put clip and transform back.
    explicit TzpStateScope(TGPGraphics& graphics) : FGraphics(graphics), FToken(graphics.Save()) {}
    ~TzpStateScope() { FGraphics.Restore(FToken); }
    TzpStateScope(const TzpStateScope&) = delete;
    TzpStateScope& operator=(const TzpStateScope&) = delete;
    // A zero token means Save gave no state; callers test this and paint nothing.
    bool Saved() const { return FToken != 0; }

private:
    TGPGraphics& FGraphics;
    TGPGraphicsState FToken;
};

}  // namespace

void TzpPDFContentStreamParser::SelectPatternSpace(bool stroke, const std::string& name) {
    const TzpPDFObjectStore* store = &FDocument->Store();
    const TzpPDFObject* space = nullptr;
    // The bare /Pattern has no base space, so the stored space stays null; a named resource counts
    // only as an array whose first item is /Pattern, and only then is the array kept.
    bool pattern = name == "/Pattern";
    if (!pattern) {
        const TzpPDFArrayObject* array = pdfvalues::ArrayOf(store, LookupResource("/ColorSpace", name));
        pattern = array && array->Count() > 0 && pdfvalues::NameOf(store, array->Item(0)) == "/Pattern";
        if (pattern) space = array;
    }
    (stroke ? FStrokePatternSelected : FFillPatternSelected) = pattern;
    (stroke ? FStrokePatternSpace : FFillPatternSpace) = space;
    // Leaving pattern space drops the pattern chosen before; entering one keeps it until scn names
    // another.
    if (!pattern) (stroke ? FStrokePattern : FFillPattern) = nullptr;
}

bool TzpPDFContentStreamParser::SetPatternColor(bool stroke) {
    // Returns false before popping anything when no pattern space is selected or operand 0 is not
    // a name.
    if (!(stroke ? FStrokePatternSelected : FFillPatternSelected)) return false;
    if (OperandCount() == 0 || !Operand(0).starts_with('/')) return false;
    const std::string name(PopOperand());
    const TzpFunctionSource source = FunctionSource();
    // An unknown name resolves to null, which clears the pattern so Fill and Stroke fall back to
    // the brush and pen.
    const TzpPDFObject* pattern = pdfvalues::Resolve(source.Store, LookupResource("/Pattern", name));
    (stroke ? FStrokePattern : FFillPattern) = pattern;

    // The colour the shape gets where a pattern is not painted as such
    // (text, strokes): an uncoloured pattern's colour, a shading's mean.
    std::optional<TzpRGBBytes> color;
    const auto* space = Cast<TzpPDFArrayObject>(stroke ? FStrokePatternSpace : FFillPatternSpace);
    // For [/Pattern base], item 1 is the base space; its converter takes the n components given
    // before the name, popped in reverse, e.g. 0.2 0.4 0.6 /P1 scn over an RGB base.
    if (const auto converter = space ? LoadColorConverter(source, space->Item(1)) : nullptr) {
        const int n = converter->Components();
        if (OperandCount() >= n) {
            std::vector<double> comps(static_cast<std::size_t>(n));
            for (int i = n - 1; i >= 0; --i) comps[static_cast<std::size_t>(i)] = PopNumber();
            color = converter->ToRGB(comps);
        }
    }
    // Without a colour from the base space, an axial or radial shading (types 2 and 3) of a
    // shading pattern lends its mean colour.
    if (const TzpPDFDictObject* dict = PatternDict(source.Store, pattern); dict && !color &&
        pdfvalues::IntegerOf(source.Store, dict->Lookup("/PatternType")).value_or(0) == 2) {
        if (const auto shading = LoadShading(source, dict->Lookup("/Shading"));
            shading && (shading->Type == 2 || shading->Type == 3))
            color = shading->MeanColor();
    }
    // Leftover operands are dropped and true is returned even without a colour; the pen or brush
    // then keeps its previous colour.
    ClearOperands();
    if (color) {
        const TARGB argb = MakeColor(255, color->R, color->G, color->B);
        if (stroke)
            FPen->SetColor(argb);
        else
            FBrush->SetColor(argb);
    }
    return true;
}

void TzpPDFContentStreamParser::FillWithPattern(TGPFillMode mode) {
    TGPGraphics& graphics = Graphics();
    if (!graphics.Draws()) return;
    // The clip is narrowed to the path inside the saved state, so the narrowing ends with the
    // scope.
    const TzpStateScope scope(graphics);
    if (!scope.Saved()) return;
    FPath.SetFillMode(mode);
    graphics.SetClip(&FPath, CombineModeIntersect);
    PaintPattern(FFillPattern, false);
}

void TzpPDFContentStreamParser::StrokeWithPattern() {
    TGPGraphics& graphics = Graphics();
    if (!graphics.Draws()) return;
    // A stroke thinner than a device pixel is drawn in the pattern's colour.
    if (FPen->GetWidth() * graphics.WorldToDevice().MeanScale() < 1.5) {
        graphics.DrawPath(FPen.get(), &FPath);
        return;
    }
    const TzpStateScope scope(graphics);
    if (!scope.Saved()) return;
    // Widening works on a copy, so FPath keeps its outline until Paint resets it.
    const std::unique_ptr<TGPGraphicsPath> outline = FPath.Clone();
    outline->Widen(FPen.get());
    // The widened outline becomes the clip, so the pattern shows only where the stroke would
    // cover.
    graphics.SetClip(outline.get(), CombineModeIntersect);
    PaintPattern(FStrokePattern, true);
}

void TzpPDFContentStreamParser::PaintPattern(const TzpPDFObject* pattern, bool stroke) {
    const TzpFunctionSource source = FunctionSource();
    const TzpPDFObject* resolved = pdfvalues::Resolve(source.Store, pattern);
    const TzpPDFDictObject* dict = PatternDict(source.Store, resolved);
    if (!dict) return;
    // Type 1 (tiling) needs a stream for its cell content; type 2 is shading; any other or missing
    // type paints nothing.
    switch (pdfvalues::IntegerOf(source.Store, dict->Lookup("/PatternType")).value_or(0)) {
        case 1:
            if (const auto* stream = Cast<TzpPDFStreamObject>(resolved)) PaintTilingCells(*stream, stroke);
            break;
        case 2:
            if (const auto shading = LoadShading(source, dict->Lookup("/Shading"))) {
                // The shading is mapped through the pattern matrix, the flip and the page's base
                // transform, not the current transform.
                const TzpAffine toDevice =
                    Multiply(PatternMatrix(source.Store, *dict), Multiply(kFlip, BaseToDevice()));
                PaintShadingInClip(*shading, toDevice, true);
            }
            break;
        default: break;
    }
}

void TzpPDFContentStreamParser::PaintTilingCells(const TzpPDFStreamObject& pattern, bool stroke) {
    TzpPageRun& run = *FRun;
    TGPGraphics& graphics = Graphics();
    const TzpPDFObjectStore* store = &FDocument->Store();
    const TzpPDFDictObject& dict = *pattern.Dict;
    const TzpPDFArrayObject* bbox = pdfvalues::ArrayOf(store, dict.Lookup("/BBox"));
    // Fewer than four /BBox entries paint nothing; the corners are ordered so Box holds min x, min
    // y, max x, max y whatever order they come in.
    if (!bbox || bbox->Count() < 4) return;
    double b[4];
    for (int i = 0; i < 4; ++i) b[i] = pdfvalues::NumberOf(store, bbox->Item(i)).value_or(0);
    TzpTilingCell cell;
    cell.Box = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
    cell.XStep = std::fabs(pdfvalues::NumberOf(store, dict.Lookup("/XStep")).value_or(0));
    cell.YStep = std::fabs(pdfvalues::NumberOf(store, dict.Lookup("/YStep")).value_or(0));
    // A missing /PaintType counts as coloured.
    cell.Uncoloured = pdfvalues::IntegerOf(store, dict.Lookup("/PaintType")).value_or(1) == 2;
    cell.Matrix = PatternMatrix(store, dict);
    cell.ToDevice = Multiply(cell.Matrix, Multiply(kFlip, BaseToDevice()));
    // The negated tests also stop on a NaN step, as well as on a zero or missing one.
    if (!(cell.XStep > 0) || !(cell.YStep > 0) || graphics.IsClipEmpty() || !cell.ToDevice.IsInvertible()) return;

    // The cells that meet the clip: its device bounds in pattern space.
    TzpRect area = graphics.DeviceContext().DeviceRect();
    if (const std::optional<TzpRegion> clip = graphics.ClipRegion()) area = RegionBounds(*clip);
    if (area.IsEmpty()) return;
    const TzpBoundsD space = MapRectBounds(cell.ToDevice.Inverted(), area.left, area.top, area.right, area.bottom);
    // Cell (i, j) is the box shifted by (i·XStep, j·YStep); with Box 0..10, XStep 10 and area
    // 25..45, i runs from floor(15/10) = 1 to ceil(45/10) = 5.
    const double iFirst = std::floor((space.left - cell.Box[2]) / cell.XStep);
    const double iLast = std::ceil((space.right - cell.Box[0]) / cell.XStep);
    const double jFirst = std::floor((space.top - cell.Box[3]) / cell.YStep);
    const double jLast = std::ceil((space.bottom - cell.Box[1]) / cell.YStep);
    const double cells = (iLast - iFirst + 1) * (jLast - jFirst + 1);
    // Too many cells, or a count made infinite by an extreme matrix, hands the fill to
    // PaintTilingImage instead of running the content per cell.
    if (!std::isfinite(cells) || cells > static_cast<double>(kMaxPatternCells)) {
        PaintTilingImage(pattern, cell, stroke);
        return;
    }

    // A pattern whose cells paint the pattern itself is not run again.
    if (!run.EnterForm(&pattern)) return;
    // Pairs the EnterForm with LeaveForm on every exit, also when a cell throws.
    struct TzpLeave {
        TzpPageRun& Run;
        ~TzpLeave() { Run.LeaveForm(); }
    } leave{run};
    const auto content = run.FormContent(pattern);
    const TGPMatrix base(FGeometry.Base);
    const TzpAffine& m = cell.Matrix;
    for (double j = jFirst; j <= jLast; ++j)
        for (double i = iFirst; i <= iLast; ++i) {
            // Each cell is charged to the run as one XObject before it is drawn.
            run.ChargeXObject();
            const TzpStateScope scope(graphics);
            // The transform is reset to the page base for each cell, so the current transform has
            // no effect; the cell's offset goes into the form matrix instead.
            graphics.SetTransform(&base);
            TzpPDFContentStreamParser parser(*content);
            const double tx = i * cell.XStep, ty = j * cell.YStep;
            // The step offset is applied in pattern space before the matrix: (tx·m11 + ty·m21 +
            // dx, tx·m12 + ty·m22 + dy); with the identity and steps 10, cell (2, 1) sits at (20,
            // 10).
            parser.SetFormMatrix({ToSingle(m.m11), ToSingle(m.m12), ToSingle(m.m21), ToSingle(m.m22),
                                  ToSingle(tx * m.m11 + ty * m.m21 + m.dx), ToSingle(tx * m.m12 + ty * m.m22 + m.dy)});
            // Each cell gets a fresh parser, so only what PrepareCell hands over passes from one
            // cell to the next.
            PrepareCell(parser, pattern, cell, stroke);
            parser.RenderContent(run, TzpContentMode::cmForm);
        }
}

void TzpPDFContentStreamParser::PrepareCell(TzpPDFContentStreamParser& parser, const TzpPDFStreamObject& pattern,
                                            const TzpTilingCell& cell, bool stroke) const {
    const TzpPDFObjectStore* store = &FDocument->Store();
    const TzpPDFDictObject& dict = *pattern.Dict;
    // Fonts come from the pattern's own /Resources, not from the page's.
    const TzpPDFDictObject* resources = pdfvalues::DictOf(store, dict.Lookup("/Resources"));
    parser.SetFormBBox(cell.Box);
    parser.SetStreamFonts(resources ? pdfvalues::DictOf(store, resources->Lookup("/Font")) : nullptr);
    // Setting the form dictionary lets LookupResource search the pattern's resources before the
    // page's.
    parser.SetFormDict(&dict);
    parser.SetPage(FPageNo, FGeometry);
    // Inheriting comes first because the pattern and colour settings below override what it
    // copied.
    parser.InheritState(*this);
    // The cell starts without the pattern it paints; an uncoloured one is
    // drawn in the colour given with it.
    parser.FFillPattern = parser.FStrokePattern = nullptr;
    parser.FColorsFixed = cell.Uncoloured;
    if (cell.Uncoloured) {
        // Pen and brush both take this parser's pen colour for a stroke or brush colour for a
        // fill, as set through SetPatternColor.
        const TARGB color = stroke ? FPen->PaintColor() : FBrush->PaintColor();
        parser.FPen->SetColor(color);
        parser.FBrush->SetColor(color);
    }
}

}  // namespace tolvane
