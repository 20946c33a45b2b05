// Do: finds the XObject among the resources, runs a form in a parser of its
// own on the same page run, hands anything else to the image painter.
#include <cmath>

#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpPDFValues.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpOptionalContent.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// A number of a form's /Matrix or /BBox: integers and reals; other kinds 0.
double NumberOrZero(const TzpPDFObjectStore& store, const TzpPDFObject* object) {
    return pdfvalues::NumberOf(&store, object).value_or(0);
}

// Puts the world transform and the current XObject back when a Do ends.
class TzpDoScope {
public:
    TzpDoScope(TzpPageRun& run, TzpPDFObject* found) : FRun(run), FGraphics(run.Graphics()) {
        FGraphics.GetTransform(&FWorld);
        run.SetCurrentXObject(found);
    }
    ~TzpDoScope() {
        FGraphics.SetTransform(&FWorld);
        FRun.SetCurrentXObject(nullptr);
    }
    TzpDoScope(const TzpDoScope&) = delete;
    TzpDoScope& operator=(const TzpDoScope&) = delete;

private:
    TzpPageRun& FRun;
    TGPGraphics& FGraphics;
    TGPMatrix FWorld;
};

// A form's run: the surface state around it (its /BBox clip and anything it
// clips stay inside) and its place in the chain of running forms.
class TzpFormScope {
public:
    explicit TzpFormScope(TzpPageRun& run) : FRun(run), FGraphics(run.Graphics()), FToken(FGraphics.Save()) {}
    ~TzpFormScope() {
        FGraphics.Restore(FToken);
        FRun.LeaveForm();
    }
    TzpFormScope(const TzpFormScope&) = delete;
    TzpFormScope& operator=(const TzpFormScope&) = delete;

private:
    TzpPageRun& FRun;
    TGPGraphics& FGraphics;
    TGPGraphicsState FToken;
};

// Tells the observer (if any) that a form's stream begins, and that it has
// ended, however it ends.
class TzpObservedForm {
public:
    TzpObservedForm(TzpTextShowObserver* observer, const TzpPDFContentStreamParser& form,
                    const TzpPDFContentStreamParser& invoker)
        : FObserver(observer), FForm(form) {
        if (FObserver != nullptr) FObserver->FormBegins(form, invoker);
    }
    ~TzpObservedForm() {
        if (FObserver != nullptr) FObserver->FormEnds(FForm);
    }
    TzpObservedForm(const TzpObservedForm&) = delete;
    TzpObservedForm& operator=(const TzpObservedForm&) = delete;

private:
    TzpTextShowObserver* FObserver;
    const TzpPDFContentStreamParser& FForm;
};

}  // namespace

void TzpPDFContentStreamParser::InvokeXObject() {
    const std::string name(PopOperand());
    TzpPageRun& run = *FRun;
    const TzpPDFObjectStore& store = FDocument->Store();

    // Inside a form its own resources are searched first, then the page's.
    TzpPDFObject* found = FFormDict ? run.FindXObject(FFormDict, name) : nullptr;
    if (found == nullptr) {
        if (const TzpPDFDictObject* page = FDocument->PageDict(FPageNo)) found = run.FindXObject(page, name);
    }

    const TzpDoScope scope(run, found);
    const auto* stream = Cast<TzpPDFStreamObject>(store.ResolveFull(found));
    if (stream == nullptr || stream->Dict == nullptr) return;
    // An XObject of a layer that is off is not drawn.
    if (const TzpPDFObject* oc = stream->Dict->Lookup("/OC"); oc && !run.OptionalContent().Visible(oc)) return;
    run.ChargeXObject();
    const auto* subtype = Cast<TzpPDFNameObject>(store.ResolveFull(stream->Dict->Lookup("/Subtype")));
    if (subtype && subtype->Value == "/Form") {
        if (!RunGroupForm(*stream)) RunForm(*stream);
    }
    else
        DrawImageXObject(*stream, name);
}

// Marked content nests; a BDC whose tag is /OC names (among the
// /Properties resources) a layer or membership dictionary, and while one
// that is off is open the content is hidden. EMC without a begin is ignored.
void TzpPDFContentStreamParser::BeginMarkedContent(bool properties) {
    ++FMarkedDepth;
    if (properties && !ContentHidden() && OperandCount() >= 2 && Operand(1) == "/OC") {
        const std::string_view name = Operand(0);
        if (name.starts_with('/')) {
            const TzpPDFObject* oc = LookupResource("/Properties", std::string(name));
            if (oc && !FRun->OptionalContent().Visible(oc)) FHiddenFrom = FMarkedDepth;
        }
    }
    ClearOperands();
}

void TzpPDFContentStreamParser::EndMarkedContent() {
    ClearOperands();
    if (FMarkedDepth == 0) return;
    if (FHiddenFrom == FMarkedDepth) FHiddenFrom = -1;
    --FMarkedDepth;
}

void TzpPDFContentStreamParser::RunForm(const TzpPDFStreamObject& form) {
    TzpPageRun& run = *FRun;
    // A form already running would invoke itself: it is not run again.
    if (!run.EnterForm(&form)) {
        FDocument->Warning("A form XObject invokes itself: the inner invocation is not drawn");
        return;
    }
    const TzpFormScope scope(run);

    const TzpPDFObjectStore& store = FDocument->Store();
    const TzpPDFDictObject& dict = *form.Dict;
    TzpPDFContentStreamParser nested(*run.FormContent(form));

    if (const auto* matrix = Cast<TzpPDFArrayObject>(store.ResolveFull(dict.Lookup("/Matrix")))) {
        std::array<float, 6> m{};
        for (int i = 0; i < 6; ++i) {
            const double v = NumberOrZero(store, matrix->Item(i));
            m[static_cast<std::size_t>(i)] = static_cast<float>(std::fmax(std::fmin(v, 3.4e38), -3.4e38));
        }
        nested.SetFormMatrix(m);
    }
    if (const auto* box = Cast<TzpPDFArrayObject>(store.ResolveFull(dict.Lookup("/BBox"))); box && box->Count() >= 4) {
        std::array<double, 4> b{};
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = NumberOrZero(store, box->Item(i));
        nested.SetFormBBox(b);
    }
    if (const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(dict.Lookup("/Resources"))))
        nested.SetStreamFonts(Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup("/Font"))));
    nested.SetFormDict(&dict);
    nested.SetPage(FPageNo, FGeometry);
    nested.InheritState(*this);
    // An observed stream's forms are observed too (their text is the page's).
    const TzpObservedForm observed(FShowObserver, nested, *this);
    nested.SetShowObserver(FShowObserver);
    nested.RenderContent(run, TzpContentMode::cmForm);
}

}  // namespace tolvane
