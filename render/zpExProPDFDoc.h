// The document with page rendering: draws a page onto a caller's canvas
// through the drawing surface in a run of its own (zpPageRun.h), finds
// XObject resources, keeps the font resources of the whole conversion.
//
// A page is drawn in points (page unit points, so a canvas of 96 pixels per
// inch gets 4/3 pixel per point): its crop box (else its media box) is
// mapped onto the canvas with the page's /Rotate applied and the box's
// lower-left corner subtracted, as viewers show it. GetRenderPageSize gives
// the canvas size in points that this mapping fills.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/zpCstPDFDoc.h"
#include "render/content/zpContentParser.h"
#include "render/text/zpTextShowEvents.h"

namespace tolvane {

class TCanvas;
class TzpDeviceContext;
class TzpFontResources;
class TzpPageRun;
class TzpColorManagement;

// Which faces the document's font records get: the platform's, to draw
// with, or names only, for runs that never draw text (text extraction):
// then no program is registered and no installed font is looked up.
enum class TzpFontFaces : std::uint8_t { ffPlatform, ffNamesOnly };

class TzpExProPDFDocument : public TzpExPDFDocument {
public:
    TzpExProPDFDocument();
    ~TzpExProPDFDocument() override;

    // Draws page `page` (from 1) onto the canvas. A page number outside
    // 1..PageCount raises EInvalidPageError before anything is drawn; an
    // error in the page's content propagates, leaving what was drawn.
    void RenderPage(int page, TCanvas& canvas);
    // The same onto a device context (a memory context for measuring only).
    void RenderPage(int page, TzpDeviceContext& dc);

    // The size in points of the canvas a page fills: its crop box (clipped to
    // the media box), else its media box; width and height swapped for a
    // /Rotate of 90 or 270.
    std::array<double, 2> GetRenderPageSize(int page) const;
    // The page's /Rotate as 0, 90, 180 or 270 (other values count as 0).
    int GetRenderRotation(int page) const;
    // Where the page lies on its canvas (size, and the starting transform
    // from the flipped user space to canvas points).
    TzpPageGeometry GetPageGeometry(int page) const;

    // The catalog's /OCProperties (none without): the layers pages show.
    const TzpPDFObject* OptionalContentProperties() const { return Catalog.OCProperties.get(); }

    // The page's content streams decoded and joined (each element of a
    // /Contents array followed by CR LF); empty without /Contents. A stream
    // that cannot be decoded (an unknown filter, zlib data that gives
    // nothing) is left out with a warning; the others still count.
    std::unique_ptr<TzpMemoryStream> GetPageContents(int page);

    // The XObject entry named `name` (slash included) among the owner's
    // resources (a page dictionary or a form's stream dictionary), searched
    // depth first through the resources of the forms it lists; none when
    // absent. Each stream is searched once, so cycles end. (A page run keeps
    // the answers for its page, TzpPageRun::FindXObject.)
    TzpPDFObject* FindXObject(const TzpPDFDictObject* owner, std::string_view name);

    // The resolution in pixels per inch the pages will finally be output
    // at, when the canvas records them for output at another (0: the
    // canvas's own). What the interpreter computes as pixels (shadings,
    // pattern images) is made that fine.
    void SetOutputResolution(double dpi) { FOutputResolution = dpi; }
    double OutputResolution() const { return FOutputResolution; }

    // The colour management of the conversion: ICC transforms made once
    // for every page; refused profiles are told through OnWarning.
    TzpColorManagement& ColorManagement() { return *FColorManagement; }
    // Tells OnWarning of a problem met while drawing that loses only part
    // of a page (an image that cannot be decoded).
    void RenderWarning(const std::string& text) { Warning(text); }

    // ---- Text showing (defined in zpContentParserText.cpp) ----
    // The document's font records and the font programs registered from it,
    // made at first use and kept for the whole conversion (the writers draw
    // with the registered programs after the pages were interpreted); made
    // again for a document loaded anew.
    TzpFontResources& FontResources();
    // The faces font records are made with from now on (records made with
    // the other kind are dropped).
    void SetFontFaces(TzpFontFaces faces) { FFontFaces = faces; }
    TzpFontFaces FontFaces() const { return FFontFaces; }
    // Published for callers; no drawing step consults them.
    TzpOnRenderTextEvent OnRenderText;
    bool CustomRenderText = false;

protected:
    // Draws the widget annotations of the page's form fields, after its
    // content, when the catalog has an /AcroForm that is not null.
    virtual void DrawFormFields(TzpPageRun& run, int page);
    // Draws the page's other annotations that have an appearance, after its
    // content (render/annotations/zpAnnotations.cpp).
    virtual void DrawAnnotations(TzpPageRun& run, int page);
    bool HasAcroForm() const;

private:
    const TzpPDFObjectStore& StoreView() const;
    // Text showing: the font resources and the document they were made for.
    std::shared_ptr<TzpFontResources> FFontResources;
    std::unique_ptr<TzpColorManagement> FColorManagement;
    std::int32_t FFontResourcesDocument = 0;
    TzpFontFaces FFontFaces = TzpFontFaces::ffPlatform;
    double FOutputResolution = 0;
    TzpFontFaces FFontResourcesFaces = TzpFontFaces::ffPlatform;
};

// Tells the document's OnWarning of a problem of page `page`'s content
// that costs part of it (what was passed over), as "Page 3: " and what.
void ContentWarning(TzpCustomPDFDocument& document, int page, std::string_view what);

}  // namespace tolvane
