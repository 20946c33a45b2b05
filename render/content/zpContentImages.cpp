// Images of the content stream: image XObjects painted by Do, and inline
// images. Each is decoded (or its JPEG data kept) and painted onto the unit
// square of the current transform with the fill opacity; stencil masks in
// the fill colour.
#include "render/content/zpContentImages.h"

#include "pdf/zpCstPDFDoc.h"
#include "render/content/zpColorManagement.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"
#include "render/images/zpImagePaint.h"
#include "render/images/zpPDFImage.h"

namespace tolvane {

namespace {

const TzpPDFDictObject* ColorSpacesOf(const TzpPDFObjectStore& store, const TzpPDFDictObject* owner) {
    if (!owner) return nullptr;
    const auto* resources = Cast<TzpPDFDictObject>(store.ResolveFull(owner->Lookup("/Resources")));
    return resources ? Cast<TzpPDFDictObject>(store.ResolveFull(resources->Lookup("/ColorSpace"))) : nullptr;
}

// Where the images of the running stream find the colour spaces they name:
// the resources of the form being run, else those of the page.
TzpImageContext ImageContext(const TzpPageRun& run, int page) {
    TzpImageContext context;
    TzpExProPDFDocument& document = run.Document();
    const TzpPDFObjectStore& store = document.Store();
    context.Store = &store;
    context.MaxStreamSize = document.MaxStreamSize;
    context.Colors = &document.ColorManagement();
    context.Warn = [&document](const std::string& text) { document.RenderWarning(text); };
    if (TzpPDFObject* current = run.CurrentXObject()) {
        if (const auto* stream = Cast<TzpPDFStreamObject>(store.ResolveFull(current)))
            context.ColorSpaces = ColorSpacesOf(store, stream->Dict.get());
    }
    if (!context.ColorSpaces) context.ColorSpaces = ColorSpacesOf(store, document.PageDict(page));
    return context;
}

}  // namespace

void TzpPDFContentStreamParser::DrawImageXObject(const TzpPDFStreamObject& image, const std::string& name) {
    TGPGraphics& graphics = Graphics();
    // A surface that only keeps state (text extraction's) needs no pixels.
    if (!graphics.Draws()) return;
    const TzpPDFImageItem item = DecodeImageXObject(image, ImageContext(*FRun, FPageNo), name);
    if (item.HasGraphic()) PaintImageItem(graphics, item, FillColor(), FFillAlpha);
}

std::size_t PaintInlineImage(TzpPageRun& run, const TzpPDFContentStreamParser& parser,
                             std::span<const std::uint8_t> bytes) {
    try {
        const TzpImageContext context = ImageContext(run, parser.PageNo());
        const auto image = ReadInlineImage(bytes, context);
        if (!image) return 0;
        TGPGraphics& graphics = run.Graphics();
        if (graphics.Draws() && !parser.ContentHidden()) {
            const TzpPDFImageItem item = DecodeInlineImage(
                *image->Dict, bytes.subspan(image->DataStart, image->DataEnd - image->DataStart), context);
            if (item.HasGraphic()) PaintImageItem(graphics, item, parser.FillColor(), parser.FillAlpha());
        }
        return image->End;
    } catch (const Exception&) {
        return 0;
    }
}

}  // namespace tolvane
