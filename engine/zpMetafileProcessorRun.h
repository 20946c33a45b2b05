// One run of the metafile processor (zpMetafileProcessor.h): the state the
// records change and the handling of every record. Internal to the
// processor, a sink of the records (zpEmfSink.h) that handles them in
// zpMetafileProcessor.cpp (mapping, state, objects), zpMetafileProcessorShapes.cpp (shapes and paths),
// zpMetafileProcessorClip.cpp (clip), zpMetafileProcessorText.cpp (text)
// and zpMetafileProcessorImages.cpp (bitmaps and solid fills recorded as
// transfers).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/zpDocItems.h"
#include "engine/zpMetafileProcessor.h"
#include "engine/zpProcessorHost.h"
#include "platform/gdi/zpAffine.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpEmfStateSink.h"
#include "platform/gdi/zpFineClipComment.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/gdi/zpTextMeasurer.h"
#include "platform/vcl/zpBitmap.h"

namespace tolvane::metaproc {

// Object-table handles a metafile may use (the header's count is 16 bits).
inline constexpr std::uint32_t kMaxHandle = 0xFFFF;
// Points of one figure list kept for a path bracket.
inline constexpr std::size_t kMaxPathPoints = std::size_t{1} << 22;
// Pixels of all the pictures one metafile may bring (images and patterns):
// beyond them pictures are dropped, so hostile input cannot exhaust memory.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 27;

struct TzpBrushObject {
    TzpLogBrush Log;
    std::shared_ptr<const TBitmap> Pattern;  // pattern brushes
};
struct TzpPaletteObject {
    std::uint32_t Version = 0;
    std::uint32_t Entries = 0;
};
using TzpObject = std::variant<std::monostate, TzpLogPen, TzpBrushObject, TzpLogFont, TzpPaletteObject>;

// What the device-context model does not keep; saved and restored with it.
struct TzpExtraState {
    std::shared_ptr<const TBitmap> Pattern;  // of the selected brush
    TzpPaletteObject Palette;
    std::uint32_t IcmMode = 0;
};

// A figure of a path bracket, in page pixels.
struct TzpFigure {
    TzpPoints Points;
    bool Closed = false;
};

class TzpMetafileRun : public TzpEmfStateSink {
public:
    TzpMetafileRun(const TzpProcessorHost& host, const TzpTextMeasurer* measurer, const TzpEmfHeader& header,
                   int width, int height, double offsetY, double offsetX);

    // Handles one record; false once no more items may be added.
    bool Record(const TzpEmfRecord& record);

private:
    // ---- Mapping ----
    // Logical units to page pixels: world transform, mapping mode, the
    // resolution scale and the offsets.
    TzpAffine PageTransform() const;
    // Device pixels (region data) to page pixels.
    TzpAffine DeviceToPage() const;
    TzpPointD MapPoint(double x, double y) const;
    TzpPoints MapPoints(std::span<const TzpPoint> points) const;
    // The bounding box of a logical rectangle's mapped corners.
    TzpRectD MapRect(double left, double top, double right, double bottom) const;
    TzpIntRect DeviceRectToPage(const TzpRect& rect) const;

    // ---- Objects as items hold them ----
    TPen PagePen() const;
    TBrush PageBrush() const;
    static TBrush ToBrush(const TzpLogBrush& log, const std::shared_ptr<const TBitmap>& pattern);
    void CreateObject(std::uint32_t handle, TzpObject object);
    void SelectObject(std::uint32_t handle) override;
    void SelectPalette(std::uint32_t handle) override { SelectObject(handle); }
    void DeleteObject(std::uint32_t handle) override;

    // ---- Items ----
    bool Full() const { return FAdded >= TzpMetafileProcessor::kMaxItems; }
    void Add(std::unique_ptr<TzpDocumentItem> item);
    void AddText(std::unique_ptr<TzpTextItem> item);
    std::unique_ptr<TzpShapeItem> MakeShape(std::uint8_t kind, TzpPoints points) const;
    void AddShape(std::uint8_t kind, TzpPoints points);

    // ---- Mapping and state records (zpMetafileProcessor.cpp) ----
    // The device-context model keeps the mapping, the modes and the colours.
    TzpDeviceContext& MappingDC() override { return FModel; }
    TzpDeviceContext& ModesDC() override { return FModel; }
    void ModifyWorldTransform(const TzpEmrWorldTransform& transform) override;
    void SaveDC() override;
    void RestoreDC(std::int32_t level) override;
    void SetMiterLimit(std::uint32_t limit) override;
    void SetIcmMode(std::uint32_t mode) override { FExtra.IcmMode = mode; }
    void GdiComment(const TzpEmrComment& comment) override;
    void EndOfFile() override;
    // A move-to record: the current position, and a new figure in a path.
    void MoveTo(TzpPoint point) override;
    // The current position moved by a drawing record.
    void SetPosition(TzpPoint point);

    // ---- Object records (zpMetafileProcessor.cpp) ----
    void CreatePen(const TzpEmrCreatePen& pen) override;
    void ExtCreatePen(const TzpEmrExtCreatePen& pen) override;
    void CreateBrushIndirect(const TzpEmrCreateBrush& brush) override;
    void CreatePatternBrush(const TzpEmrPatternBrush& brush, const std::optional<TzpDib>& bitmap) override;
    void ExtCreateFontIndirectW(const TzpEmrCreateFont& font) override;
    void CreatePalette(const TzpEmrCreatePalette& palette) override;

    // ---- Shapes and paths (zpMetafileProcessorShapes.cpp) ----
    void Poly(const TzpEmrPoly& poly) override;
    void PolyPoly(const TzpEmrPolyPoly& poly) override;
    void PolyDraw(const TzpEmrPolyDraw& draw) override;
    void LineTo(TzpPoint point) override;
    void Box(const TzpEmrBox& box) override;
    // A polygon item, or a poly-polygon of one figure when the winding fill
    // of a self-intersecting outline must be kept.
    void AddPolygon(TzpPoints points);
    void FillRegion(const TzpEmrFillRegion& fill) override;
    void Path(std::uint32_t type) override;
    void SelectClipPath(std::uint32_t mode) override;
    void PathFigures(std::vector<TzpFigure> figures, bool fill, bool stroke);
    void AddFigure(TzpPoints points, bool closed);
    // Appends to the current figure of the path, starting one at the current position when needed.
    void ContinueFigure(const TzpPoints& points);
    // Ends the path bracket, handing out its figures.
    std::vector<TzpFigure> TakePath();

    // ---- Clip (zpMetafileProcessorClip.cpp) ----
    void SelectClipRegion(const TzpEmrClipRegion& clip) override;
    void IntersectClipRect(const TzpRect& rect) override;
    void ExcludeClipRect(const TzpRect& rect) override;
    void OffsetClipRgn(TzpPoint offset) override;
    // The path's figures made the clip.
    void ClipToPath(std::uint32_t mode);
    // A reset item, then the model's clip (if any) as an intersection.
    void EmitWholeClip();
    // fine: the same clip at a finer resolution (device units), from its comment.
    void AddClip(std::vector<TzpIntRect> rects, std::uint32_t mode, bool reset, const TzpFineClip* fine = nullptr);

    // ---- Text (zpMetafileProcessorText.cpp) ----
    void ExtTextOut(const TzpEmrExtTextOut& text) override;
    const TzpTextMeasurer& Measurer();

    // ---- Images and fills (zpMetafileProcessorImages.cpp) ----
    void BitBlt(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) override { Transfer(record, t, false); }
    void MaskBlt(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) override { Transfer(record, t, false); }
    void StretchDIBits(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) override { Transfer(record, t, true); }
    // A picture with alpha: an image item whose bitmap keeps it (and the announced blend mode).
    void AlphaBlend(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& record) override;
    void SetDIBitsToDevice(const TzpEmfRecord& record) override { SetDibToDevice(record); }
    // A transfer read from either kind of record: a fill without a source, or its bitmap placed.
    void Transfer(const TzpEmfRecord& record, const TzpEmrBitmapTransfer& transfer, bool rowsFromBottom);
    void SetDibToDevice(const TzpEmfRecord& record);
    // A transfer without a source bitmap: the logical rectangle painted by the raster operation.
    void PatternRect(const TzpRect& logical, std::uint32_t rop);
    // A picture into a logical destination rectangle (extents may be negative: mirrored).
    // An image with alpha keeps it (and is drawn through the blend mode).
    void PlaceImage(TzpRasterImage image, const TzpRect& dest, std::uint32_t rop, bool combine,
                    TzpBlendMode blend = TzpBlendMode::Normal);

    const TzpProcessorHost& FHost;
    const TzpTextMeasurer* FMeasurer;
    std::unique_ptr<TzpTextMeasurer> FOwnMeasurer;
    double FOffsetX;
    double FOffsetY;
    double FResX;  // ScreenDPI / InputXRes
    double FResY;
    double FDpiX;  // the metafile's reference device
    double FDpiY;
    int FWidth;
    int FHeight;
    TzpMemoryDC FModel;  // mapping, world transform, pen, brush, font, colours, modes, clip, saves
    TzpExtraState FExtra;
    std::vector<TzpExtraState> FSavedExtra;
    std::unordered_map<std::uint32_t, TzpObject> FObjects;
    double FTextOffset = 0;  // current-position text: advance since the position was set
    std::string FCommentTag;
    // The portable form of the next text record, from the comment before it.
    std::optional<TzpPortableText> FPendingPortable;
    // The next clip record's region at a finer resolution, from the comment before it.
    std::optional<TzpFineClip> FPendingFineClip;
    // Path bracket: open between begin-path and end-path; the figures wait
    // for a fill, stroke or clip.
    bool FInPath = false;
    bool FFigureOpen = false;
    std::vector<TzpFigure> FPath;
    std::size_t FPathPoints = 0;
    // Takes pixels from the budget of kMaxImagePixels; false when they do not fit.
    bool TakePixels(const TzpRasterImage& image);

    // The image item the last strip of bits went to.
    TzpImageItem* FStripItem = nullptr;
    TzpBlendMode FNextBlend = TzpBlendMode::Normal;  // announced for the next alpha blend
    std::int64_t FImagePixels = 0;
    std::size_t FAdded = 0;
};

// A colour value of a record as items hold it.
TColor ToColor(TColorRef color);

}  // namespace tolvane::metaproc
