// The run of one page: the surface it is drawn on and what the interpreter
// keeps while the page's content runs (the parser and XObject at work, the
// chain of forms running inside one another, the page's XObject and content
// budgets, XObject lookups and decoded form contents). RenderPage makes one
// for a page and drops it after; so does text extraction, and so can callers
// that run a parser themselves. The document keeps only what lives for the
// whole conversion (its font resources), so an error in a page's content
// leaves nothing behind for the next page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpDecodedStreamCache.h"
#include "pdf/zpMemoryStream.h"

namespace tolvane {

class TGPGraphics;
class TzpDeviceContext;
class TzpExProPDFDocument;
class TzpOptionalContent;
class TzpPDFContentStreamParser;
class TzpPDFDictObject;
class TzpPDFObject;
class TzpPDFStreamObject;

// The pixels of all transparency layers of one page (a soft mask over many
// painting operators makes a layer for each); past it they are drawn
// without their transparency.
inline constexpr std::int64_t kMaxPageLayerPixels = 64 * kMaxLayerPixels;

class TzpPageRun {
public:
    // A surface on the device context for the time of the run; the device
    // context gets its state back when the run ends. Both must outlive it.
    TzpPageRun(TzpExProPDFDocument& document, TzpDeviceContext& dc);
    ~TzpPageRun();
    TzpPageRun(const TzpPageRun&) = delete;
    TzpPageRun& operator=(const TzpPageRun&) = delete;

    TzpExProPDFDocument& Document() const { return FDocument; }
    TGPGraphics& Graphics() const { return *FGraphics; }
    // Draws on another surface (a layer) from now on; gives back the one
    // drawn on until now, which the caller puts back when the layer ends.
    std::unique_ptr<TGPGraphics> SwapGraphics(std::unique_ptr<TGPGraphics> graphics) {
        FGraphics.swap(graphics);
        return graphics;
    }
    TzpDeviceContext& CanvasHandle() const { return FCanvasHandle; }

    // The XObject whose Do is running (as found in its resources), or none.
    TzpPDFObject* CurrentXObject() const { return FCurrentXObject; }
    void SetCurrentXObject(TzpPDFObject* object) { FCurrentXObject = object; }
    TzpPDFContentStreamParser* CurrentParser() const { return FCurrentParser; }
    void SetCurrentParser(TzpPDFContentStreamParser* parser) { FCurrentParser = parser; }

    // The document's FindXObject, each answer kept for the rest of the page
    // (resources do not change meanwhile).
    TzpPDFObject* FindXObject(const TzpPDFDictObject* owner, std::string_view name);

    // A form enters and leaves the chain of forms running inside one
    // another: false (nothing entered) for a form already running, which
    // would invoke itself; ELimitExceeded beyond kMaxFormNesting.
    bool EnterForm(const TzpPDFStreamObject* form);
    void LeaveForm();
    // A Type 3 font's glyph enters and leaves the chain of glyphs running
    // inside one another: false (nothing entered) when a glyph of the same
    // font is running already (a glyph showing its own font, or itself)
    // or kMaxType3Nesting glyphs are.
    bool EnterGlyph(const TzpPDFDictObject* font);
    void LeaveGlyph();
    // Counts one glyph procedure run: false once the page has run
    // kMaxType3GlyphRuns of them.
    bool ChargeGlyph();
    // Tells the document's warning handler, once per page for each text.
    void WarnOnce(const std::string& text);
    // The decoded content of a form XObject, decoded once per page.
    std::shared_ptr<const Bytes> FormContent(const TzpPDFStreamObject& form);
    // Which optional content the page shows (the document's default
    // configuration), made at first use.
    TzpOptionalContent& OptionalContent();

    // Counts one XObject invocation and the content bytes a stream brings
    // against the page's limits (ELimitExceeded when one is spent).
    void ChargeXObject();
    void ChargeContent(std::size_t bytes);
    // Counts the pixels of a transparency layer against the page's budget;
    // false (nothing counted) once kMaxPageLayerPixels would be passed.
    bool ChargeLayerPixels(std::int64_t pixels) {
        if (pixels > kMaxPageLayerPixels - FLayerPixels) return false;
        FLayerPixels += pixels;
        return true;
    }
    // True after the first call once the budget is spent (one warning a page).
    bool LayerBudgetWarned() { return std::exchange(FLayerBudgetWarned, true); }

    // A content error (an operator without its operands, Q without q, a
    // malformed number, a form whose stream cannot be decoded) ends the
    // page's content by an exception, unless a handler is set: then each
    // costs only its operator, the handler is told, and the content goes
    // on. Limits (ELimitExceeded) and exhausted memory end the page either
    // way.
    using TzpContentErrorHandler = std::function<void(const Exception& error)>;
    void SetContentErrorHandler(TzpContentErrorHandler handler) { FOnContentError = std::move(handler); }
    // Tells the handler; false when there is none (the error then ends the content).
    bool PassContentError(const Exception& error) const;

private:
    TzpExProPDFDocument& FDocument;
    TzpDeviceContext& FCanvasHandle;
    std::unique_ptr<TGPGraphics> FGraphics;
    TzpPDFObject* FCurrentXObject = nullptr;
    TzpPDFContentStreamParser* FCurrentParser = nullptr;
    std::vector<const TzpPDFStreamObject*> FFormChain;
    std::vector<const TzpPDFDictObject*> FGlyphChain;
    std::int64_t FGlyphRuns = 0;
    std::vector<std::string> FWarned;
    std::int64_t FXObjectsInvoked = 0;
    std::int64_t FContentBytes = 0;
    std::int64_t FLayerPixels = 0;
    bool FLayerBudgetWarned = false;
    std::map<std::pair<const TzpPDFDictObject*, std::string>, TzpPDFObject*> FXObjectCache;
    // Forms drawn many times (a logo on every row) are decoded once; a page
    // keeps at most this much decoded form content.
    TzpDecodedStreamCache FFormContents{std::size_t{64} << 20};
    std::unique_ptr<TzpOptionalContent> FOptionalContent;
    TzpContentErrorHandler FOnContentError;
};

}  // namespace tolvane
