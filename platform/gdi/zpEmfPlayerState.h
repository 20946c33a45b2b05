// The state of one playback of an enhanced metafile (zpEmfPlayer.h): the
// metafile's own mapping, the frame-to-destination mapping, the object
// table. Internal to the player, whose records are handled in
// zpEmfPlayer.cpp (drawing, state, clip) and zpEmfPlayerImages.cpp (bitmaps).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <map>
#include <variant>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpMemoryDC.h"

namespace tolvane::emfplay {

// Object-table slots a metafile may use (the header's count is 16 bits).
constexpr std::uint32_t kMaxHandle = 0xFFFF;

using TzpPlayerObject = std::variant<std::monostate, TzpLogPen, TzpLogBrush, TzpLogFont>;

class TzpEmfPlayer {
public:
    TzpEmfPlayer(TzpDeviceContext& target, const TzpEnhMetafile& metafile)
        : FTarget(target),
          FHeader(metafile.Header()),
          FDpiX(FHeader.DpiX()),
          FDpiY(FHeader.DpiY()),
          FModel({0, 0}, static_cast<int>(std::lround(FDpiX)), static_cast<int>(std::lround(FDpiY))) {}

    bool Play(const TzpEnhMetafile& metafile, const TzpRect& destination);

private:
    bool Record(const TzpEmfRecord& record);
    void UpdateWorld();
    void ResetTargetState();
    TzpAffine DeviceToTargetDevice() const { return Multiply(FBase, FTargetDevice); }

    void Poly(std::uint32_t type, TzpLEReader r, bool small);
    void PolyPoly(std::uint32_t type, TzpLEReader r, bool small);
    void PolyDraw(TzpLEReader r, bool small);
    void Text(const TzpEmfRecord& record, bool wide);
    void Blt(const TzpEmfRecord& record);
    void StretchDib(const TzpEmfRecord& record);
    // A transfer read from either kind of record: a fill without a source, or its bitmap placed.
    void Transfer(const TzpEmfRecord& record, const TzpEmrBitmapTransfer& transfer, bool rowsFromBottom);
    void SetDibToDevice(const TzpEmfRecord& record);
    void PatternFill(const TzpRect& rect, std::uint32_t rop);
    // The average colour of a pattern bitmap, for pattern brushes drawn solid.
    static TColorRef AverageColor(const TzpDib& dib);
    void Clip(const TzpEmfRecord& record);
    void FillRegion(const TzpEmfRecord& record);
    void CreateObject(std::uint32_t handle, TzpPlayerObject object);
    void SelectObject(std::uint32_t handle);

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
};

}  // namespace tolvane::emfplay
