// The page's annotations other than widgets: each shown one runs its normal
// appearance stream as a form fitted onto its rectangle.
#include "render/annotations/zpAnnotations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpOptionalContent.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

namespace pv = pdfvalues;

// Coordinates beyond this are no place on a page.
constexpr double kMaxCoordinate = 1e7;

// The surface state and the chain of running forms around one appearance.
class TzpAppearanceScope {
public:
    TzpAppearanceScope(TzpPageRun& run, TzpPDFStreamObject& appearance)
        : FRun(run), FToken(run.Graphics().Save()), FEntered(run.EnterForm(&appearance)) {
        run.SetCurrentXObject(&appearance);
    }
    ~TzpAppearanceScope() {
        FRun.SetCurrentXObject(nullptr);
        if (FEntered) FRun.LeaveForm();
        FRun.Graphics().Restore(FToken);
    }
    TzpAppearanceScope(const TzpAppearanceScope&) = delete;
    TzpAppearanceScope& operator=(const TzpAppearanceScope&) = delete;
    bool Entered() const { return FEntered; }

private:
    TzpPageRun& FRun;
    TGPGraphicsState FToken;
    bool FEntered;
};

// The normal appearance: /N itself, or its state named by /AS.
TzpPDFStreamObject* NormalAppearance(const TzpPDFObjectStore& store, const TzpPDFDictObject& annotation) {
    const TzpPDFDictObject* ap = pv::DictOf(&store, annotation.Lookup("/AP"));
    if (!ap) return nullptr;
    TzpPDFObject* normal = store.ResolveFull(ap->Lookup("/N"));
    if (auto* stream = Cast<TzpPDFStreamObject>(normal)) return stream;
    const auto* states = Cast<TzpPDFDictObject>(normal);
    const std::string_view state = pv::NameOf(&store, annotation.Lookup("/AS"));
    if (!states || state.empty()) return nullptr;
    return Cast<TzpPDFStreamObject>(store.ResolveFull(states->Lookup(state)));
}

TzpAnnotationMatrix ReadMatrix(const TzpPDFObjectStore& store, const TzpPDFDictObject& dict) {
    TzpAnnotationMatrix matrix{1, 0, 0, 1, 0, 0};
    const TzpPDFArrayObject* array = pv::ArrayOf(&store, dict.Lookup("/Matrix"));
    if (!array || array->Count() < 6) return matrix;
    for (int i = 0; i < 6; ++i) {
        const auto value = pv::NumberOf(&store, array->Item(i));
        if (!value) return {1, 0, 0, 1, 0, 0};
        matrix[static_cast<std::size_t>(i)] = std::clamp(*value, -kMaxCoordinate, kMaxCoordinate);
    }
    return matrix;
}

// The /F flags (0 when absent or out of range).
long long FlagsOf(const TzpPDFObjectStore& store, const TzpPDFDictObject& annotation) {
    const double flags = pv::NumberOf(&store, annotation.Lookup("/F")).value_or(0);
    return std::isfinite(flags) && std::fabs(flags) < 2147483648.0 ? static_cast<long long>(flags) : 0;
}

}  // namespace

std::optional<TzpAnnotationBox> ReadAnnotationBox(const TzpPDFObjectStore& store, const TzpPDFDictObject& dict,
                                                  const char* key) {
    const TzpPDFArrayObject* array = pv::ArrayOf(&store, dict.Lookup(key));
    if (!array || array->Count() < 4) return std::nullopt;
    TzpAnnotationBox raw{};
    for (int i = 0; i < 4; ++i) {
        const auto value = pv::NumberOf(&store, array->Item(i));
        if (!value) return std::nullopt;
        raw[static_cast<std::size_t>(i)] = std::clamp(*value, -kMaxCoordinate, kMaxCoordinate);
    }
    return TzpAnnotationBox{std::min(raw[0], raw[2]), std::min(raw[1], raw[3]), std::max(raw[0], raw[2]),
                            std::max(raw[1], raw[3])};
}

TzpAnnotationMatrix AppearanceMatrix(const TzpAnnotationBox& bbox, const TzpAnnotationMatrix& matrix,
                                     const TzpAnnotationBox& rect) {
    const auto [a, b, c, d, e, f] = matrix;
    // The bounding box of the transformed /BBox.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const double x : {bbox[0], bbox[2]}) {
        for (const double y : {bbox[1], bbox[3]}) {
            const double tx = x * a + y * c + e, ty = x * b + y * d + f;
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    const double sx = x1 > x0 ? (rect[2] - rect[0]) / (x1 - x0) : 1;
    const double sy = y1 > y0 ? (rect[3] - rect[1]) / (y1 - y0) : 1;
    const double tx = rect[0] - x0 * sx, ty = rect[1] - y0 * sy;
    // /Matrix, then the fit: [a b c d e f] x [sx 0 0 sy tx ty].
    return {a * sx, b * sy, c * sx, d * sy, e * sx + tx, f * sy + ty};
}

TzpAnnotationMatrix UprightMatrix(const TzpAnnotationMatrix& m, const TzpAnnotationBox& rect, int rotation) {
    // The page turns clockwise; the appearance turns as far counterclockwise
    // about the corner (x0, y1).
    double c = 1, s = 0;
    switch (rotation) {
        case 90: c = 0; s = 1; break;
        case 180: c = -1; s = 0; break;
        case 270: c = 0; s = -1; break;
        default: return m;
    }
    const double px = rect[0], py = rect[3];
    // [a b c d e f] x [c s -s c  px - px c + py s  py - px s - py c].
    const double tx = px - px * c + py * s, ty = py - px * s - py * c;
    return {m[0] * c - m[1] * s, m[0] * s + m[1] * c, m[2] * c - m[3] * s, m[2] * s + m[3] * c,
            m[4] * c - m[5] * s + tx, m[4] * s + m[5] * c + ty};
}

bool AnnotationShown(const TzpPDFDictObject& annotation, const TzpPDFObjectStore& store,
                     TzpOptionalContent& optionalContent) {
    if ((FlagsOf(store, annotation) & (kAnnotationHidden | kAnnotationNoView)) != 0) return false;
    const TzpPDFObject* oc = annotation.Lookup("/OC");
    return oc == nullptr || optionalContent.Visible(oc);
}

void TzpExProPDFDocument::DrawAnnotations(TzpPageRun& run, int page) {
    const TzpPDFObjectStore& store = Store();
    const TzpPDFDictObject* pageDict = PageDict(page);
    const TzpPDFArrayObject* annots = pageDict ? pv::ArrayOf(&store, pageDict->Lookup("/Annots")) : nullptr;
    if (!annots) return;
    if (annots->Count() > kMaxPageAnnotations)
        Warning(LimitMessage("annotations drawn on one page", kMaxPageAnnotations));
    const TzpPageGeometry geometry = GetPageGeometry(page);
    const int count = std::min(annots->Count(), kMaxPageAnnotations);
    for (int index = 0; index < count; ++index) {
        const TzpPDFDictObject* annotation = pv::DictOf(&store, annots->Item(index));
        if (!annotation) continue;
        const std::string_view subtype = pv::NameOf(&store, annotation->Lookup("/Subtype"));
        // Widgets are drawn as form fields (render/forms); links and popups
        // are not drawn, as mutool draw leaves them.
        if (subtype == "/Widget" || subtype == "/Popup" || subtype == "/Link") continue;
        if (!AnnotationShown(*annotation, store, run.OptionalContent())) continue;
        TzpPDFStreamObject* appearance = NormalAppearance(store, *annotation);
        const auto rect = ReadAnnotationBox(store, *annotation, "/Rect");
        if (!appearance || !appearance->Dict || !rect) continue;
        const TzpPDFDictObject& dict = *appearance->Dict;
        const auto bbox = ReadAnnotationBox(store, dict, "/BBox");
        if (!bbox) continue;
        TzpAnnotationMatrix m = AppearanceMatrix(*bbox, ReadMatrix(store, dict), *rect);
        if ((FlagsOf(store, *annotation) & kAnnotationNoRotate) != 0) m = UprightMatrix(m, *rect, GetRenderRotation(page));
        try {
            const TzpAppearanceScope scope(run, *appearance);
            if (!scope.Entered()) continue;
            TzpPDFContentStreamParser parser(*run.FormContent(*appearance));
            std::array<float, 6> formMatrix{};
            std::transform(m.begin(), m.end(), formMatrix.begin(), [](double v) { return static_cast<float>(v); });
            parser.SetFormMatrix(formMatrix);
            parser.SetFormBBox(*bbox);
            if (const TzpPDFDictObject* resources = pv::DictOf(&store, dict.Lookup("/Resources")))
                parser.SetStreamFonts(pv::DictOf(&store, resources->Lookup("/Font")));
            parser.SetFormDict(&dict);
            parser.SetPage(page, geometry);
            const TGPMatrix base(geometry.Base);
            run.Graphics().SetTransform(&base);
            run.ChargeXObject();
            parser.RenderContent(run, TzpContentMode::cmForm);
        } catch (const ELimitExceeded& e) {
            // A page budget is spent: the rest would fail alike.
            Warning(std::string("Annotations of page ") + std::to_string(page) + " not drawn further: " + e.what());
            return;
        } catch (const Exception& e) {
            // One broken appearance leaves the others to be drawn.
            Warning(std::string("Annotation ") + std::to_string(index + 1) + " of page " + std::to_string(page) +
                    " not drawn: " + e.what());
        }
    }
}

}  // namespace tolvane
