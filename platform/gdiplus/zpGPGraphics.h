// The drawing surface: a world transform, a page unit, a clip and rendering
// settings over a device context of any kind, turning each drawing operation
// into device-context calls.
//
// Geometry is computed in doubles in device space (world transform, then the
// page unit, then the pixel offset, then the mapping the device context had
// when the surface was made). It reaches the device context in units of a
// sixteenth of a device pixel, under a world transform of 1/16, so that
// sub-pixel positions survive recording:
//   - fills: curves flattened in device space, one figure as a polygon,
//     several as a poly-polygon with the path's fill mode, a null pen;
//   - strokes: a geometric pen of the device width with the pen's caps and
//     join; open figures as polylines (poly-Béziers when they are curves
//     only), closed ones as polygons with a null brush; dashes are cut here,
//     each dash a polyline of its own, so they survive every consumer;
//   - clip: the intersection of every clip path since the last Restore (or
//     ResetClip, or a replacing SetClip), as device pixels whose centres lie
//     inside, set on the device context whenever it changes;
//   - images: a 24-bit bitmap (at most four source pixels per device pixel
//     along each axis) into the device bounds of the destination, recorded
//     with the identity mapping (records whose bounds readers take as
//     logical coordinates); rotated or skewed images are resampled into
//     those bounds with the clip narrowed to their parallelogram meanwhile;
//   - text: a font (face, em height, weight, italic, escapement), the text
//     colour, a transparent background left white, top-left alignment, and
//     an extended text-out with the advance of every character; mirrored
//     text is drawn upright in the same box (fonts cannot mirror).
// Fills, strokes, text and images with an alpha below 255, or drawn with a
// blend mode other than Normal, become a layer: on a bitmap device context
// the fill or stroke is painted over a copy of the target's pixels and put
// back as an image (Normal) or painted on a transparent picture and alpha
// blended through the mode; on a recording device context they are painted
// on a transparent picture (LayerDensity() pixels per device pixel) that is
// recorded as an alpha blend. Alpha 0 draws nothing. Nothing is drawn on a
// memory device context (it only keeps state).
//
// Failures set the surface's last status and never throw; drawing goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/zpAffine.h"
#include "platform/gdi/zpBlendModes.h"
#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdiplus/zpGPBrush.h"
#include "platform/gdiplus/zpGPFont.h"
#include "platform/gdiplus/zpGPImage.h"
#include "platform/gdiplus/zpGPMatrix.h"
#include "platform/gdiplus/zpGPPath.h"
#include "platform/gdiplus/zpGPPen.h"
#include "platform/gdiplus/zpGPStringFormat.h"
#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

struct TGPFigure;

// Fine pixels per device pixel a clip is kept in at most.
inline constexpr double kMaxClipDensity = 16;

// A token of a saved state.
using TGPGraphicsState = std::uint32_t;

class TGPGraphics : public TGdiplusBase {
public:
    // Saves the device context's state; the destructor brings it back.
    explicit TGPGraphics(TzpDeviceContext& dc);
    ~TGPGraphics();
    TGPGraphics(const TGPGraphics&) = delete;
    TGPGraphics& operator=(const TGPGraphics&) = delete;

    TzpDeviceContext& DeviceContext() const { return FDC; }
    double DpiX() const { return FDC.DpiX(); }
    double DpiY() const { return FDC.DpiY(); }

    // ---- What the target does with drawing ----
    // False for a target that only keeps state (text extraction's): work
    // whose only result is ink can be skipped.
    bool Draws() const;
    // True when drawing lands on the target's pixels at once (a bitmap);
    // false when it is recorded (a metafile) or dropped.
    bool RastersDirectly() const;

    // ---- Rendering settings ----
    TGPStatus SetSmoothingMode(TGPSmoothingMode mode);
    TGPSmoothingMode GetSmoothingMode() const { return FSettings.Smoothing; }
    // Any unit but UnitWorld.
    TGPStatus SetPageUnit(TGPUnit unit);
    TGPUnit GetPageUnit() const { return FSettings.PageUnit; }
    TGPStatus SetPageScale(float scale);
    float GetPageScale() const { return FSettings.PageScale; }
    // Half puts pixel centres at half-integer coordinates; None (and the
    // modes that mean it) at integer ones, half a pixel to the lower right.
    TGPStatus SetPixelOffsetMode(TGPPixelOffsetMode mode);
    TGPPixelOffsetMode GetPixelOffsetMode() const { return FSettings.PixelOffset; }
    // 0 to 12.
    TGPStatus SetTextContrast(std::uint32_t contrast);
    std::uint32_t GetTextContrast() const { return FSettings.TextContrast; }
    TGPStatus SetTextRenderingHint(TGPTextRenderingHint hint);
    TGPTextRenderingHint GetTextRenderingHint() const { return FSettings.TextHint; }
    // How what is drawn combines with what is below it; saved with the state.
    void SetBlendMode(TzpBlendMode mode) { FSettings.Blend = mode; }
    TzpBlendMode GetBlendMode() const { return FSettings.Blend; }
    // Pixels per device pixel of the layers recorded on a recording device
    // context (1 to 4): the output's resolution over the device's.
    void SetLayerDensity(double density);
    double LayerDensity() const { return FLayerDensity; }

    // ---- World transform ----
    TGPStatus GetTransform(TGPMatrix* matrix) const;
    TGPStatus SetTransform(const TGPMatrix* matrix);
    TGPStatus MultiplyTransform(const TGPMatrix* matrix, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus TranslateTransform(float dx, float dy, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus ScaleTransform(float sx, float sy, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus RotateTransform(float angle, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus ResetTransform();

    // ---- Saved states: transform, clip and rendering settings ----
    // 0 when too many states are saved already (Restore(0) does nothing).
    TGPGraphicsState Save();
    // Brings back the state of the Save that gave the token and drops it and
    // every later one. An unknown token changes nothing.
    TGPStatus Restore(TGPGraphicsState state);

    // ---- Clip ----
    // The path in world coordinates with its own fill mode, taken as the
    // device pixels whose centres it covers; the pixel regions combine by mode.
    TGPStatus SetClip(const TGPGraphicsPath* path, TGPCombineMode mode = CombineModeReplace);
    TGPStatus SetClip(const TGPRectF& rect, TGPCombineMode mode = CombineModeReplace);
    TGPStatus ResetClip();
    bool IsClipEmpty() const;
    // The clip in device pixels; nullopt when there is none.
    std::optional<TzpRegion> ClipRegion() const;
    // Clips are also kept as finer pixels, density per device pixel (1 to
    // kMaxClipDensity; 1: not), and set on the device context beside the
    // device pixels (TzpDCState::FineClip): a recording played at a higher
    // resolution clips with edges as fine as its pixels. Set before any clip.
    void SetClipDensity(double density);

    // ---- Drawing ----
    TGPStatus FillPath(const TGPBrush* brush, const TGPGraphicsPath* path);
    TGPStatus DrawPath(const TGPPen* pen, const TGPGraphicsPath* path);
    TGPStatus FillRectangle(const TGPBrush* brush, float x, float y, float width, float height);
    TGPStatus FillRectangle(const TGPBrush* brush, const TGPRectF& rect) {
        return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height);
    }
    TGPStatus DrawRectangle(const TGPPen* pen, float x, float y, float width, float height);
    TGPStatus DrawRectangle(const TGPPen* pen, const TGPRectF& rect) {
        return DrawRectangle(pen, rect.X, rect.Y, rect.Width, rect.Height);
    }
    TGPStatus DrawLine(const TGPPen* pen, float x1, float y1, float x2, float y2);
    // The source rectangle of the image (in srcUnit, pixels) into the
    // destination rectangle (world coordinates) through the attributes.
    TGPStatus DrawImage(const TGPImage* image, const TGPRect& dest, std::int32_t srcX, std::int32_t srcY,
                        std::int32_t srcWidth, std::int32_t srcHeight, TGPUnit srcUnit = UnitPixel,
                        const TGPImageAttributes* attributes = nullptr);
    // length -1: up to the first zero character (or the end of the view).
    TGPStatus DrawString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                         const TGPPointF& origin, const TGPStringFormat* format, const TGPBrush* brush);
    TGPStatus DrawString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                         const TGPRectF& layout, const TGPStringFormat* format, const TGPBrush* brush);
    // One line of text placed at given advances instead of the face's own
    // (text whose glyph positions are known, such as a PDF's): the line's
    // top-left corner at origin (world coordinates), advances[i] (world
    // units along the world x axis) after the i-th UTF-16 unit, the face's
    // advance where the span is shorter. No layout: line feeds, tabs and
    // other control characters are drawn as they are. Recorded as one
    // text-out whose dx carries the advances.
    TGPStatus DrawStringAdvances(std::u16string_view text, const TGPFont* font, const TGPPointF& origin,
                                 std::span<const double> advances, const TGPBrush* brush);
    // The same for glyph indices of the font's face (a text-out with
    // ETO_GLYPH_INDEX): every glyph has its advance given.
    TGPStatus DrawGlyphsAdvances(std::u16string_view glyphs, const TGPFont* font, const TGPPointF& origin,
                                 std::span<const double> advances, const TGPBrush* brush);
    // The bounds the text would take, in world coordinates.
    TGPStatus MeasureString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                            const TGPRectF& layout, const TGPStringFormat* format, TGPRectF* bounds) const;

    // World (page) coordinates to device pixels of the device context.
    TzpAffine WorldToDevice() const;

private:
    struct TSettings {
        TGPSmoothingMode Smoothing = SmoothingModeDefault;
        TGPUnit PageUnit = UnitDisplay;
        float PageScale = 1.0f;
        TGPPixelOffsetMode PixelOffset = PixelOffsetModeDefault;
        std::uint32_t TextContrast = 4;
        TGPTextRenderingHint TextHint = TextRenderingHintSystemDefault;
        TzpBlendMode Blend = TzpBlendMode::Normal;
    };
    struct TSavedState {
        TGPGraphicsState Token = 0;
        TGPAffine World;
        TSettings Settings;
        std::shared_ptr<const TzpRegion> Clip;
        std::shared_ptr<const TzpRegion> FineClip;
    };
    // How the device context maps the logical units the surface writes.
    enum class TMapping : std::uint8_t { Fine, Identity };

    struct TTextLine;

    // True when drawing reaches something (not a memory context, clip not empty).
    bool CanDraw() const;
    void SyncClip();
    // Combines the clip with a region in device pixels and its finer form
    // (ignored without a clip density).
    TGPStatus CombineClip(std::shared_ptr<const TzpRegion> region, std::shared_ptr<const TzpRegion> fine,
                          TGPCombineMode mode);
    // The figures (device pixels) as a region of pixels `scale` times finer.
    TzpRegion RasterizeFigures(const std::vector<TGPFigure>& figures, bool evenOdd, double scale = 1) const;
    // The device context's logical units: 1/16 device pixel, or device pixels.
    void UseMapping(TMapping mapping);
    TzpPoint Fine(double x, double y) const;
    // The colour to draw with (alpha folded in), or nullopt for nothing.
    std::optional<TColorRef> OpaqueColor(TARGB color) const;
    // Composites a picture with premultiplied alpha onto the device
    // rectangle (device pixels) through the clip and the blend mode: on a
    // bitmap at once, on a recording device context as an alpha blend.
    void DrawLayer(const QImage& layer, const TzpRect& deviceRect, std::uint8_t constantAlpha = 255);
    // True when drawing in the colour makes a layer (translucent, or a blend mode).
    bool NeedsLayer(TARGB color) const;
    // The device pixels of figures (with a margin) within the device, and the
    // layer's density over them.
    TzpRect LayerArea(const std::vector<TGPFigure>& figures, double margin) const;
    double EffectiveLayerDensity(const TzpRect& area) const;

    void FillFigures(const std::vector<TGPFigure>& figures, TGPFillMode mode, TColorRef color);
    void StrokeFigures(const std::vector<TGPFigure>& figures, const TGPPen& pen, TColorRef color);
    // Paints with alpha on a bitmap device context: the figures drawn over
    // the target's pixels, put back as an image.
    void BlendFigures(const std::vector<TGPFigure>& figures, bool fill, TGPFillMode mode, const TGPPen* pen,
                      TARGB color);
    double PenDeviceWidth(const TGPPen& pen) const;
    // Puts an opaque image into device bounds; clipTo (device pixels) narrows the clip meanwhile.
    void PutImage(const QImage& image, const TzpRect& deviceRect, const TzpRegion* clipTo);
    // The target's pixels of a device rectangle (bitmap contexts only; else null).
    QImage TargetPixels(const TzpRect& deviceRect) const;

    TGPStatus LayoutText(std::u16string_view text, std::int32_t length, const TGPFont* font, const TGPRectF& layout,
                         bool pointLayout, const TGPStringFormat* format, std::vector<TTextLine>& lines,
                         TGPRectF* bounds) const;
    TGPStatus DrawText(std::u16string_view text, std::int32_t length, const TGPFont* font, const TGPRectF& layout,
                       bool pointLayout, const TGPStringFormat* format, const TGPBrush* brush);
    // Writes laid-out lines as text-outs; clipLayout: the layout rectangle that clips them.
    TGPStatus DrawTextLines(const std::vector<TTextLine>& lines, const TGPFont* font, const TGPBrush* brush,
                            const std::optional<TGPRectF>& clipLayout, bool glyphIndices = false);

    TzpDeviceContext& FDC;
    int FSavedDepth = 0;
    TzpAffine FBase;                        // device-context logical to device, at creation
    std::shared_ptr<const TzpRegion> FBaseClip;  // the device context's clip at creation
    TGPAffine FWorld;
    TSettings FSettings;
    std::shared_ptr<const TzpRegion> FClip;  // device pixels; null: no clip
    double FClipDensity = 1;
    std::shared_ptr<const TzpRegion> FFineBaseClip;  // FBaseClip in fine pixels
    std::shared_ptr<const TzpRegion> FFineClip;      // FClip in fine pixels (with a clip density)
    std::vector<TSavedState> FStates;
    TGPGraphicsState FNextToken = 1;
    double FLayerDensity = 1;
};

}  // namespace tolvane
