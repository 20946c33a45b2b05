// The base of the engines that write one picture per page (EMF, WMF, PNG,
// TIFF, BMP, JPEG, GIF). A page is output by painting its items onto an
// output metafile; each concrete engine's FinishPageOutput then turns that
// metafile into its file format.
//
// The output metafile is recorded at the output resolution: its size is the
// page size times ScaleX and ScaleY, and the items are painted through a
// world transform, in logical units of 1/kOutputFineUnits page pixel, so
// that positions keep their fractions, fonts and pens are scaled rather than
// blown up, and images keep their own resolution. The picture is therefore
// as sharp as a direct rendering at that resolution, and the raster engines
// play the metafile 1:1 onto a bitmap of its size.
//
// Painting follows the page: clip items clip the output, poly-polygons keep
// their fill mode, text keeps the advance of every character the page gave
// it, and the end of each replayed metafile removes its clip.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/zpCstDocEng.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/gdi/zpSizedFontCache.h"
#include "writers/zpPagePipeline.h"
#include "writers/zpZlibCompress.h"

namespace tolvane {

// A graphic of the image list drawn at its natural size.
class TzpGfxMetafileItem : public TzpDocumentItem {
public:
    double X = 0;
    double Y = 0;
    int ImageIndex = -1;
};

// Logical units of the output canvas per page pixel.
inline constexpr int kOutputFineUnits = 16;
// Glyph outlines written as polygons keep within this distance of their
// curves (page pixels).
inline constexpr double kOutlineTolerance = 0.05;
// The largest output picture (pixels); a larger one raises ELimitExceeded.
inline constexpr std::int64_t kMaxOutputPixels = std::int64_t{1} << 28;

class TzpCustomGraphicsEngine : public TzpCustomDocumentEngine {
public:
    TzpCustomGraphicsEngine();
    ~TzpCustomGraphicsEngine() override;

    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool value) { FMonochrome = value; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }
    // The output picture is the page size times these (values not above 0 are ignored).
    double ScaleX() const { return FScaleX; }
    void SetScaleX(double scale) { if (scale > 0) FScaleX = scale; }
    double ScaleY() const { return FScaleY; }
    void SetScaleY(double scale) { if (scale > 0) FScaleY = scale; }
    // The output picture's resolution (pixels per inch): the screen's times the scales.
    double OutputDpiX() const { return ScreenDPI * FScaleX; }
    double OutputDpiY() const { return ScreenDPI * FScaleY; }

    // Pages encoded at once while the next ones are drawn (1: one page after
    // another); set before BeginDoc. Files, events and their order are the
    // same for every value.
    int Jobs() const { return FJobs; }
    void SetJobs(int jobs) { FJobs = std::max(jobs, 1); }

    // The file of page CurrentPage(): FileName() followed by the page number,
    // passed through OnNeedFileName, then "." and FileExtension().
    std::string PageFileName();

protected:
    void StartDocOutput() override;
    void FinishDocOutput() override;
    void StartPageOutput() override;
    // Ends the output canvas: the output metafile then holds the page.
    void FinishPageOutput() override;

    void RenderTextItem(const TzpTextItem& item) override;
    // True for engines whose files other programs read as vectors: text
    // drawn with a face only this process knows is written in its portable
    // form (Unicode in a family the reader can find) instead.
    virtual bool WritesPortableText() const { return false; }
    void RenderPortableText(const TzpTextItem& item);
    // False where the file's text cannot hold the item's characters (an
    // 8-bit code page): such text is written as glyph outlines.
    virtual bool HoldsText(const TzpTextItem&) const { return true; }
    void RenderTextOutlines(const TzpTextItem& item);
    void WriteTextOut(const TzpTextItem& item, const TzpPoint& at, std::u16string_view text,
                 const std::vector<std::int32_t>& dx, bool glyphIndices);
    void RenderImageItem(const TzpImageItem& item) override;
    void RenderOtherItem(const TzpDocumentItem& item) override;
    void RenderClipItem(const TzpClipItem& item) override;
    void RenderPolyPolygonItem(const TzpPolyPolygonItem& item) override;
    void RenderEOFItem(const TzpEOFItem& item) override;
    void DrawLine(const TzpShapeItem& item) override;
    void DrawRectangle(const TzpShapeItem& item) override;
    void DrawRoundRect(const TzpShapeItem& item) override;
    void DrawEllipse(const TzpShapeItem& item) override;
    void DrawPolygon(const TzpShapeItem& item, bool closed) override;
    void DrawPolyShape(const TzpPolyShapeItem& item, bool closed) override;
    void DrawArc(const TzpShapeItem& item) override;
    void DrawPie(const TzpShapeItem& item) override;
    void DrawChord(const TzpShapeItem& item) override;
    void DrawPolyBezier(const TzpShapeItem& item) override;

    // The output canvas (null outside page output) and metafile.
    TCanvas* OutputCanvas() const { return FOutputCanvas.get(); }
    const TMetafile* OutputMetafile() const { return FOutputMetafile.get(); }
    void ClearOutputMetafile();
    // The output picture's size in pixels (the page's times the scales).
    TzpSize OutputSize() const { return FOutputSize; }
    // Ends the output canvas (again: nothing).
    void CloseOutputCanvas();
    // The output metafile played onto a white rfRGB32 picture of OutputSize(),
    // its text drawn with the sized fonts of the document's conversion.
    TzpRasterImage RenderOutputImage();
    // The page file (or, with Preferences().OutputToUserStream, the user stream).
    void SavePage(std::span<const std::uint8_t> bytes);
    // Ends the page through the pipeline: encode runs on a worker (it must
    // not touch the engine; per-slot state such as SlotCompressor is its
    // own), deliver later on this thread, in page order, before the page's
    // end event. QueuePageFile delivers to this page's file as SavePage does.
    void QueuePage(TzpPagePipeline::TzpEncode encode, TzpPagePipeline::TzpDeliver deliver);
    void QueuePageFile(TzpPagePipeline::TzpEncode encode);
    // The compressor of a pipeline slot, made on first use by that slot's page.
    TzpZlibCompressor& SlotCompressor(std::size_t slot);
    void FlushPageOutput() override;

private:
    TzpDeviceContext& DC() const { return FOutputCanvas->Handle(); }
    std::int32_t FineX(double x) const;
    std::int32_t FineY(double y) const;
    TzpPoint Fine(const TzpPointD& p) const { return {FineX(p.X), FineY(p.Y)}; }
    // The box of Rectangle and its kin, its last output pixel on the right
    // and at the bottom left out, as the page's device did.
    TzpRect ShapeBox(const TzpPointD& a, const TzpPointD& b) const;
    void UsePen(const TPen& pen);
    void UseBrush(const std::optional<TBrush>& brush);
    void UseShapeTools(const TzpShapeItem& item);
    void DrawBackground();
    void DrawFramedOrRotated(const TzpImageItem& item);

    std::unique_ptr<TMetafile> FOutputMetafile;
    std::unique_ptr<TMetafileCanvas> FOutputCanvas;
    // The faces at the sizes the pages' text was drawn at, from the start of
    // document output to its end, so that every page does not size (and
    // rasterise) the same fonts again.
    std::unique_ptr<TzpSizedFontCache> FSizedFonts;
    // Declared before the pipeline, which is destroyed first and waits for
    // the pages in flight that use them.
    std::vector<std::unique_ptr<TzpZlibCompressor>> FCompressors;
    std::unique_ptr<TzpPagePipeline> FPipeline;
    int FJobs = 1;
    bool FMonochrome = false;
    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    double FScaleX = 1;
    double FScaleY = 1;
    TzpSize FOutputSize;
    // Output pixels per page pixel of the page being output.
    double FPixelScaleX = 1;
    double FPixelScaleY = 1;
};

}  // namespace tolvane
