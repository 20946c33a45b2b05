// The state of one playback of an enhanced metafile (zpEmfPlayer.h): the
// metafile's own mapping, the frame-to-destination mapping, the object
// table. Internal to the player, a sink of the records (zpEmfSink.h) that
// handles them in zpEmfPlayer.cpp (drawing, state, clip) and
// zpEmfPlayerImages.cpp (bitmaps).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <map>
#include <optional>
#include <variant>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpEmfStateSink.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpMemoryDC.h"

namespace tolvane::emfplay {

// Object-table slots a metafile may use (the header's count is 16 bits).
constexpr std::uint32_t kMaxHandle = 0xFFFF;

using TzpPlayerObject = std::variant<std::monostate, TzpLogPen, TzpLogBrush, TzpLogFont>;

class TzpEmfPlayer : public TzpEmfStateSink {
public:
    TzpEmfPlayer(TzpDeviceContext& target, const TzpEnhMetafile& metafile)
        : FTarget(target),
          FHeader(metafile.Header()),
          FDpiX(FHeader.DpiX()),
          FDpiY(FHeader.DpiY()),
          FModel({0, 0}, static_cast<int>(std::lround(FDpiX)), static_cast<int>(std::lround(FDpiY))) {}

    bool Play(const TzpEnhMetafile& metafile, const TzpRect& destination);

private:
    void UpdateWorld();
    void ResetTargetState();
    TzpAffine DeviceToTargetDevice() const { return Multiply(FBase, FTargetDevice); }

    // ---- Mapping and state (zpEmfPlayer.cpp) ----
    // The metafile's mapping is followed in the model and handed to the
    // target as its world transform; modes and colours go to the target.
    TzpDeviceContext& MappingDC() override { return FModel; }
    void MappingChanged() override { UpdateWorld(); }
    TzpDeviceContext& ModesDC() override { return FTarget; }
    void ModifyWorldTransform(const TzpEmrWorldTransform& transform) override;
    void SaveDC() override;
    void RestoreDC(std::int32_t level) override;
    void SetMiterLimit(std::uint32_t limit) override;

    // ---- Objects (zpEmfPlayer.cpp) ----
    void CreateObject(std::uint32_t handle, TzpPlayerObject object);
    void SelectObject(std::uint32_t handle) override;
    void DeleteObject(std::uint32_t handle) override { FObjects.erase(handle); }
    void CreatePen(const TzpEmrCreatePen& pen) override;
    void ExtCreatePen(const TzpEmrExtCreatePen& pen) override;
    void CreateBrushIndirect(const TzpEmrCreateBrush& brush) override;
    void CreatePatternBrush(const TzpEmrPatternBrush& brush, const std::optional<TzpDib>& bitmap) override;
    void ExtCreateFontIndirectW(const TzpEmrCreateFont& font) override;
    void CreatePalette(const TzpEmrCreatePalette& palette) override;
    void CreateColorSpace(std::uint32_t handle) override;

    // ---- Drawing, text and clip (zpEmfPlayer.cpp) ----
    void MoveTo(TzpPoint point) override { FTarget.MoveTo(point); }
    void LineTo(TzpPoint point) override { FTarget.LineTo(point); }
    void Box(const TzpEmrBox& box) override;
    void Poly(const TzpEmrPoly& poly) override;
    void PolyPoly(const TzpEmrPolyPoly& poly) override;
    void PolyDraw(const TzpEmrPolyDraw& draw) override;
    void FillRegion(const TzpEmrFillRegion& fill) override;
    void ExtTextOut(const TzpEmrExtTextOut& text) override;
    void SelectClipRegion(const TzpEmrClipRegion& clip) override;
    void IntersectClipRect(const TzpRect& rect) override { FTarget.IntersectClipRect(rect); }
    void ExcludeClipRect(const TzpRect& rect) override;
    void GdiComment(const TzpEmrComment& comment) override;

    // ---- Bitmaps (zpEmfPlayerImages.cpp) ----
    void BitBlt(const TzpEmrBitmapTransfer& transfer, const TzpEmfRecord& record) override;
    void StretchDIBits(const TzpEmrBitmapTransfer& transfer, const TzpEmfRecord& record) override;
    void SetDIBitsToDevice(const TzpEmfRecord& record) override;
    void AlphaBlend(const TzpEmrBitmapTransfer& transfer, const TzpEmfRecord& record) override;
    // A transfer read from either kind of record: a fill without a source, or its bitmap placed.
    void Transfer(const TzpEmfRecord& record, const TzpEmrBitmapTransfer& transfer, bool rowsFromBottom);
    void PatternFill(const TzpRect& rect, std::uint32_t rop);
    // The average colour of a pattern bitmap, for pattern brushes drawn solid.
    static TColorRef AverageColor(const TzpDib& dib);

    TzpDeviceContext& FTarget;
    TzpEmfHeader FHeader;
    double FDpiX;
    double FDpiY;
    TzpMemoryDC FModel;        // the metafile's own mapping state
    int FModelDepth = 0;       // saves made by the metafile
    TzpAffine FBase;           // metafile device units to target logical units
    TzpAffine FTargetWorld;    // the target's world transform when playing began
    TzpAffine FTargetDevice;   // the target's logical-to-device transform then
    bool FInitialHasClip = false;
    TzpRegion FInitialClip;
    std::map<std::uint32_t, TzpPlayerObject> FObjects;
    TzpBlendMode FNextBlend = TzpBlendMode::Normal;  // announced for the next alpha blend
};

}  // namespace tolvane::emfplay
