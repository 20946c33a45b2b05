// A device context: the drawing target of the GDI-style layer. Three kinds
// exist: one that records an enhanced metafile, one that only keeps state
// (text extraction), and one that draws pixels into a bitmap. They share the
// state model below; drawing operations take logical coordinates, mapped to
// device units by the world transform and then the mapping mode.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/zpAffine.h"
#include "platform/gdi/zpBlendModes.h"
#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdi/zpTextMeasurer.h"

namespace tolvane {

enum class TzpDCKind : std::uint8_t { dkMetafile, dkMemory, dkBitmap };

// Everything SaveDC keeps and RestoreDC brings back.
struct TzpDCState {
    TzpLogPen Pen;                 // initially black, width 0, solid
    TzpLogBrush Brush;             // initially white, solid
    TzpLogFont Font;               // initially the default font
    TColorRef TextColor = 0;
    TColorRef BkColor = RGBColor(255, 255, 255);
    std::uint32_t BkMode = OPAQUE;
    std::uint32_t TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    std::uint32_t PolyFillMode = ALTERNATE;
    std::uint32_t ROP2 = 13;        // copy pen
    std::uint32_t StretchMode = 3;  // colour on colour: delete scans
    float MiterLimit = 10;
    std::uint32_t MapMode = MM_TEXT;
    TzpPoint WindowOrg;
    TzpSize WindowExt{1, 1};
    TzpPoint ViewportOrg;
    TzpSize ViewportExt{1, 1};
    TzpXForm World;
    TzpPoint CurrentPosition;
    bool HasClip = false;
    TzpRegion Clip;  // device units, canonical (zpRegion.h); empty with HasClip means nothing is visible
    // The same clip in finer units (FineScale per device unit), where the
    // surface drawing here knows it for an output of a higher resolution;
    // null when not. Any other change of the clip drops it.
    std::shared_ptr<const TzpRegion> FineClip;
    double FineScale = 1;
};

// Sets a state's mapping mode with the extents the mode implies (see
// TzpDeviceContext::SetMapMode); modes outside MM_TEXT..MM_ANISOTROPIC are ignored.
void ApplyMapMode(TzpDCState& state, std::uint32_t mode, int dpiX, int dpiY);
// The mapping mode of a state as a transform from page space (after the world
// transform) to device units, for a device of the given resolution.
TzpAffine MappingTransform(const TzpDCState& state, double dpiX, double dpiY);
// The world transform followed by the mapping mode, in doubles.
TzpAffine LogicalToDeviceAffine(const TzpDCState& state, double dpiX, double dpiY);

class TzpDeviceContext {
public:
    virtual ~TzpDeviceContext() = default;
    TzpDeviceContext(const TzpDeviceContext&) = delete;
    TzpDeviceContext& operator=(const TzpDeviceContext&) = delete;

    virtual TzpDCKind Kind() const = 0;
    // Device pixels per inch (96 for the screen and screen-referenced metafiles).
    int DpiX() const { return FDpiX; }
    int DpiY() const { return FDpiY; }
    // The drawing area in device pixels.
    TzpSize DeviceSize() const { return FDeviceSize; }
    // Deeper saves than this fail (SaveDC returns 0), so hostile input cannot
    // pile up states without end.
    static constexpr int kMaxSaveDepth = 1024;

    const TzpDCState& State() const { return FState; }

    // ---- State. A setter that does not change the value does nothing. ----
    void SetPen(const TzpLogPen& pen);
    void SetBrush(const TzpLogBrush& brush);
    void SetFont(const TzpLogFont& font);
    // Stock pens and brushes (WHITE_BRUSH ... NULL_PEN) by their handles; the
    // stock fonts select the default font; other handles are ignored.
    void SelectStockObject(TzpStockObject object);
    void SetTextColor(TColorRef color);
    void SetBkColor(TColorRef color);
    void SetBkMode(std::uint32_t mode);
    void SetTextAlign(std::uint32_t align);
    void SetPolyFillMode(std::uint32_t mode);
    void SetROP2(std::uint32_t rop2);
    void SetStretchBltMode(std::uint32_t mode);
    void SetMiterLimit(float limit);
    // MM_TEXT resets the extents to 1:1; the fixed metric modes and
    // MM_ISOTROPIC set the extents of their scale (0.1 mm for MM_ISOTROPIC);
    // MM_ANISOTROPIC keeps the current extents. Origins are kept.
    void SetMapMode(std::uint32_t mode);
    void SetWindowOrg(TzpPoint origin);
    // Extents take effect in MM_ISOTROPIC and MM_ANISOTROPIC only; elsewhere,
    // and with a zero component, the call is ignored.
    void SetWindowExt(TzpSize extent);
    void SetViewportOrg(TzpPoint origin);
    void SetViewportExt(TzpSize extent);
    void SetWorldTransform(const TzpXForm& xform);
    // MWT_IDENTITY, MWT_LEFTMULTIPLY (xform then current), MWT_RIGHTMULTIPLY (current then xform), MWT_SET.
    void ModifyWorldTransform(const TzpXForm& xform, std::uint32_t mode);
    void MoveTo(TzpPoint point);

    // Saves the state; returns the new save depth (1 for the first save), or
    // 0 when kMaxSaveDepth states are already saved.
    int SaveDC();
    // A positive level restores that depth, a negative one counts back from
    // the current depth (-1: the last save). A level that was never saved is ignored.
    void RestoreDC(int level);
    int SaveDepth() const { return static_cast<int>(FSaved.size()); }

    // ---- Clipping. Regions are in device units. ----
    // Combines the region with the current clip by mode; RGN_COPY with no
    // region removes the clip; other modes without a region are ignored.
    // Without a clip, RGN_AND and RGN_COPY take the region itself, RGN_OR
    // leaves the whole surface, RGN_DIFF and RGN_XOR start from DeviceRect().
    void SelectClipRegion(const TzpRegion* region, std::uint32_t mode = RGN_COPY);
    // Replaces the clip with region, and keeps fine (the same clip in units
    // of 1/scale device unit) beside it.
    void SelectClipRegionFine(const TzpRegion& region, std::shared_ptr<const TzpRegion> fine, double scale);
    // Intersects the clip with a rectangle in logical units, mapped to device
    // units (the bounding box of its corners when the mapping rotates).
    void IntersectClipRect(const TzpRect& rect);
    // The whole drawing area: DeviceSize() from its origin ((0, 0) unless
    // the context draws a window of a larger device space).
    TzpRect DeviceRect() const {
        return {FDeviceOrigin.x, FDeviceOrigin.y, FDeviceOrigin.x + FDeviceSize.cx, FDeviceOrigin.y + FDeviceSize.cy};
    }

    // ---- Drawing, in logical units. ----
    virtual void LineTo(TzpPoint point) = 0;
    virtual void Polyline(std::span<const TzpPoint> points) = 0;
    virtual void PolylineTo(std::span<const TzpPoint> points) = 0;
    virtual void Polygon(std::span<const TzpPoint> points) = 0;
    // Several closed figures filled together with the current fill mode.
    virtual void PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) = 0;
    virtual void PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) = 0;
    // 1 + 3n points: start, then control, control, end per segment.
    virtual void PolyBezier(std::span<const TzpPoint> points) = 0;
    // 3n points from the current position, which moves to the last point.
    virtual void PolyBezierTo(std::span<const TzpPoint> points) = 0;
    virtual void Rectangle(const TzpRect& rect) = 0;
    virtual void RoundRect(const TzpRect& rect, TzpSize corner) = 0;
    virtual void Ellipse(const TzpRect& rect) = 0;
    virtual void Arc(const TzpRect& box, TzpPoint start, TzpPoint end) = 0;
    virtual void Chord(const TzpRect& box, TzpPoint start, TzpPoint end) = 0;
    virtual void Pie(const TzpRect& box, TzpPoint start, TzpPoint end) = 0;
    // Text at the reference point the alignment names; dx holds the advance
    // of every character in logical units (empty: the font's own advances);
    // rect (may be null) is the clipping or opaquing rectangle of options.
    virtual void ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                            std::span<const std::int32_t> dx) = 0;
    // Copies the source rectangle of the bitmap into the destination
    // rectangle (logical units) with a raster operation. The source is in
    // pixels counted from the picture's top-left pixel as it appears,
    // whichever way the rows are stored (records count from the bottom row
    // of a bottom-up bitmap; the recorder and the player convert).
    virtual void StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                               std::uint32_t rop) = 0;
    // Composites the source rectangle of a 32-bit bitmap of premultiplied
    // colours and alpha (PremultipliedDib) into the destination rectangle,
    // its alpha scaled by constantAlpha (0 to 255), through the blend mode.
    // The default, for contexts without alpha, draws the picture as it shows
    // over white.
    virtual void AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap,
                            std::uint8_t constantAlpha, TzpBlendMode mode);
    // Fills a rectangle (logical units) with a brush, without a pen.
    virtual void FillRect(const TzpRect& rect, const TzpLogBrush& brush) = 0;
    virtual void GdiComment(std::span<const std::uint8_t> data) = 0;

    // ---- Text measurement with the selected font, in logical units. ----
    // The defaults ask the text measurer (below) with the selected font.
    virtual TzpSize GetTextExtent(std::u16string_view text);
    virtual TzpTextMetrics GetTextMetrics();
    // The measurer used by the defaults above and by recorders that must fill
    // in character advances; not owned, it must outlive the device context.
    // Null (the initial value) selects the estimating measurer.
    void SetTextMeasurer(const TzpTextMeasurer* measurer) { FMeasurer = measurer; }
    const TzpTextMeasurer& TextMeasurer() const;

    // ---- Coordinate mapping. ----
    // Logical to device through the world transform and the mapping mode.
    void LogicalToDevice(double x, double y, double& dx, double& dy) const;
    // The world transform followed by the mapping mode, as one transform.
    TzpXForm LogicalToDeviceTransform() const;
    // The same in doubles.
    TzpAffine LogicalToDeviceAffine() const;

protected:
    TzpDeviceContext(TzpSize deviceSize, int dpiX, int dpiY)
        : FDeviceSize(deviceSize), FDpiX(dpiX), FDpiY(dpiY) {}

    // Called after a state value changed (not when a setter found it unchanged).
    enum class TzpStateItem : std::uint8_t {
        Pen, Brush, Font, TextColor, BkColor, BkMode, TextAlign, PolyFillMode, ROP2, StretchMode, MiterLimit,
        MapMode, WindowOrg, WindowExt, ViewportOrg, ViewportExt, World, CurrentPosition, Clip
    };
    virtual void StateChanged(TzpStateItem) {}
    // The drawing area becomes the rectangle of device space.
    void SetDeviceArea(const TzpRect& area) {
        FDeviceOrigin = {area.left, area.top};
        FDeviceSize = {area.Width(), area.Height()};
    }
    // Called after SaveDC pushed, and after RestoreDC brought a state back;
    // level is then relative and negative (-1: the state saved last), whatever
    // form the caller used.
    virtual void Saved() {}
    virtual void Restored(int level) { (void)level; }
    // The world transform was changed by ModifyWorldTransform (recorders keep the mode).
    virtual void WorldTransformModified(const TzpXForm& xform, std::uint32_t mode) {
        (void)xform;
        (void)mode;
        StateChanged(TzpStateItem::World);
    }
    // The clip was combined with a region (device units) or a logical rectangle.
    virtual void ClipRegionSelected(const TzpRegion* region, std::uint32_t mode) {
        (void)region;
        (void)mode;
        StateChanged(TzpStateItem::Clip);
    }
    virtual void ClipRectIntersected(const TzpRect& rect) {
        (void)rect;
        StateChanged(TzpStateItem::Clip);
    }

    TzpDCState& MutableState() { return FState; }

private:
    // Installs a new clip; false when it equals the current one.
    bool ReplaceClip(bool hasClip, TzpRegion clip);

    TzpSize FDeviceSize;
    TzpPoint FDeviceOrigin{0, 0};
    int FDpiX;
    int FDpiY;
    TzpDCState FState;
    std::vector<TzpDCState> FSaved;
    const TzpTextMeasurer* FMeasurer = nullptr;
};

}  // namespace tolvane
