// The run of one page: its surface, the forms running, its budgets and caches.
#include "render/content/zpPageRun.h"

#include <algorithm>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "render/content/zpOptionalContent.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

TzpPageRun::TzpPageRun(TzpExProPDFDocument& document, TzpDeviceContext& dc)
    : FDocument(document), FCanvasHandle(dc), FGraphics(std::make_unique<TGPGraphics>(dc)) {
    // A recording played at a higher resolution keeps its clips at that
    // resolution too.
    const double output = document.OutputResolution();
    // The clip density is the output resolution over the surface's horizontal resolution, so a 600
    // dpi output on a 96 dpi surface gives 6.25. It is set only when a positive resolution is
    // known and the surface draws without rastering directly; otherwise the surface keeps its own
    // clip density.
    if (output > 0 && FGraphics->Draws() && !FGraphics->RastersDirectly())
        FGraphics->SetClipDensity(output / FGraphics->DpiX());
}

TzpPageRun::~TzpPageRun() = default;

TzpPDFObject* TzpPageRun::FindXObject(const TzpPDFDictObject* owner, std::string_view name) {
    if (owner == nullptr) return nullptr;
    // The key pairs the owning dictionary's address with a copy of the name, since the caller's
    // string_view may not outlive the call.
    std::pair<const TzpPDFDictObject*, std::string> key{owner, std::string(name)};
    if (const auto it = FXObjectCache.find(key); it != FXObjectCache.end()) return it->second;
    TzpPDFObject* const found = FDocument.FindXObject(owner, name);
    // A null answer is cached too, so a name missing from the resources is looked up in the
    // document only once per page.
    FXObjectCache.emplace(std::move(key), found);
    return found;
}

std::shared_ptr<const Bytes> TzpPageRun::FormContent(const TzpPDFStreamObject& form) {
    return FFormContents.Content(FDocument, form);
}

bool TzpPageRun::EnterForm(const TzpPDFStreamObject* form) {
    // The running check comes before the depth check, so a form invoking itself gets false rather
    // than an exception even when the chain is full.
    if (std::find(FFormChain.begin(), FFormChain.end(), form) != FFormChain.end()) return false;
    // The chain never holds more than kMaxFormNesting forms, because the form that would go past
    // it throws before it is pushed.
    if (FFormChain.size() >= static_cast<std::size_t>(kMaxFormNesting))
        throw ELimitExceeded(LimitMessage("nested form XObjects", kMaxFormNesting));
    FFormChain.push_back(form);
    return true;
}

bool TzpPageRun::EnterGlyph(const TzpPDFDictObject* font) {
    // Unlike EnterForm, both a glyph chain that is too deep and a font already running give false;
    // neither throws.
    if (FGlyphChain.size() >= static_cast<std::size_t>(kMaxType3Nesting)) return false;
    if (std::find(FGlyphChain.begin(), FGlyphChain.end(), font) != FGlyphChain.end()) return false;
    FGlyphChain.push_back(font);
    return true;
}

// Safe to call on an empty chain, so an unmatched leave does nothing.
void TzpPageRun::LeaveGlyph() {
    if (!FGlyphChain.empty()) FGlyphChain.pop_back();
}

// The counter is incremented before the comparison and keeps rising, so with a limit of N the
// first N calls give true and every later call gives false.
bool TzpPageRun::ChargeGlyph() { return ++FGlyphRuns <= kMaxType3GlyphRuns; }

void TzpPageRun::WarnOnce(const std::string& text) {
    // A linear search over the texts already sent: each distinct text reaches the document once
    // per run, and a repeat returns before anything is added.
    if (std::find(FWarned.begin(), FWarned.end(), text) != FWarned.end()) return;
    FWarned.push_back(text);
    FDocument.Warning(text);
}

void TzpPageRun::LeaveForm() {
    if (!FFormChain.empty()) FFormChain.pop_back();
}

TzpOptionalContent& TzpPageRun::OptionalContent() {
    // Made only on first use. The lambda captures the document by reference, so the
    // optional-content object relies on the document outliving this run.
    if (!FOptionalContent) {
        TzpExProPDFDocument& document = FDocument;
        FOptionalContent = std::make_unique<TzpOptionalContent>(
            document.Store(), document.OptionalContentProperties(),
            [&document](const std::string& warning) { document.Warning(warning); });
    }
    return *FOptionalContent;
}

void TzpPageRun::ChargeXObject() {
    // The counter is incremented before the check, so the invocation that takes it past the limit
    // is the one that throws.
    if (++FXObjectsInvoked > kMaxXObjectInvocations)
        throw ELimitExceeded(LimitMessage("XObjects drawn on one page", kMaxXObjectInvocations));
}

void TzpPageRun::ChargeContent(std::size_t bytes) {
    // The byte count adds up across every stream interpreted for the page, not just one stream.
    FContentBytes += static_cast<std::int64_t>(bytes);
    if (FContentBytes > kMaxPageContentBytes)
        throw ELimitExceeded(LimitMessage("content bytes interpreted for one page", kMaxPageContentBytes));
}

bool TzpPageRun::PassContentError(const Exception& error) const {
    // With no handler set, the caller gets false and the error ends the content.
    if (!FOnContentError) return false;
    FOnContentError(error);
    return true;
}

}  // namespace tolvane
