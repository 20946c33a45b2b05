// A device context that records an enhanced metafile in memory.
//
// State is recorded lazily: a drawing call first writes the records that
// bring the metafile's state to the current one (mapping, world transform,
// pen, brush, font, colours and modes, current position), so a value set and
// set back before anything is drawn leaves no record, and a value that did
// not change is never written twice. Pens, brushes and fonts are created,
// selected, and deleted when no selection (current or saved) refers to them
// any more; values equal to a stock object select the stock handle. The clip
// is recorded when it changes, as the whole current region (a reset, then an
// intersection with the region; a reset alone when there is none), and again
// after a restore that brings a clip back. The header's bounds grow with
// every drawing record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpLEBytes.h"
#include "platform/gdi/zpObjectSlots.h"

namespace tolvane {

class TzpMetafileDC final : public TzpDeviceContext {
public:
    // A picture of size pixels on a reference device of the given resolution
    // (the screen: 96 dpi). The frame is the picture's size in 0.01 mm.
    explicit TzpMetafileDC(TzpSize size, int dpiX = 96, int dpiY = 96, std::u16string description = {});

    TzpDCKind Kind() const override { return TzpDCKind::dkMetafile; }

    void LineTo(TzpPoint point) override;
    void Polyline(std::span<const TzpPoint> points) override;
    void PolylineTo(std::span<const TzpPoint> points) override;
    void Polygon(std::span<const TzpPoint> points) override;
    void PolyPolygon(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) override;
    void PolyPolyline(std::span<const TzpPoint> points, std::span<const std::uint32_t> counts) override;
    void PolyBezier(std::span<const TzpPoint> points) override;
    void PolyBezierTo(std::span<const TzpPoint> points) override;
    void Rectangle(const TzpRect& rect) override;
    void RoundRect(const TzpRect& rect, TzpSize corner) override;
    void Ellipse(const TzpRect& rect) override;
    void Arc(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    void Chord(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    void Pie(const TzpRect& box, TzpPoint start, TzpPoint end) override;
    // Recorded as EMR_EXTTEXTOUTW with an advance per character (measured
    // with the text measurer when dx does not give one per character).
    void ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                    std::span<const std::int32_t> dx) override;
    void StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint32_t rop) override;
    // An alpha blend record, after a comment naming the mode when it is not Normal.
    void AlphaBlend(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint8_t constantAlpha,
                    TzpBlendMode mode) override;
    // Recorded as the system records it: the brush selected for the call and
    // an EMR_BITBLT without a source bitmap (PATCOPY).
    void FillRect(const TzpRect& rect, const TzpLogBrush& brush) override;
    void GdiComment(std::span<const std::uint8_t> data) override;

    // Ends the recording (end-of-file record, header) and returns the
    // metafile; later calls return it again and drawing is ignored.
    TzpEnhMetafile Finish();
    bool Finished() const { return FFinished.has_value(); }
    // Records written so far, header and end-of-file record not counted.
    std::size_t RecordCount() const { return FRecordCount; }

protected:
    void StateChanged(TzpStateItem item) override;
    void Saved() override;
    void Restored(int level) override;
    void WorldTransformModified(const TzpXForm& xform, std::uint32_t mode) override;

private:
    // The object handles selected in the metafile.
    struct TzpSelection {
        std::uint32_t Pen = BLACK_PEN;
        std::uint32_t Brush = WHITE_BRUSH;
        std::uint32_t Font = DEVICE_DEFAULT_FONT;
    };
    struct TzpSavedRecording {
        TzpDCState State;
        TzpSelection Selection;
    };

    bool Recording() const { return !FFinished.has_value(); }
    // Starts a record; End fills in its size.
    std::size_t Begin(std::uint32_t type);
    void End(std::size_t start);
    void WriteU32Record(std::uint32_t type, std::uint32_t value);
    void WritePointRecord(std::uint32_t type, TzpPoint point);
    void WriteClip();

    // Writes the records that bring the metafile's state to State(); the
    // brush is left alone when withBrush is false.
    void Sync(bool withBrush = true);
    void SyncMapping();
    void SyncObjects(bool withBrush);
    void SyncValues();
    std::uint32_t CreatePen(const TzpLogPen& pen);
    std::uint32_t CreateBrush(const TzpLogBrush& brush);
    std::uint32_t CreateFont(const TzpLogFont& font);
    void Select(std::uint32_t& selected, std::uint32_t handle);
    void Release(std::uint32_t handle);

    // Device-space bounds: of points (grown by the pen), of a logical rectangle.
    TzpRect BoundsOf(std::span<const TzpPoint> points, bool withPen);
    TzpRect BoundsOfRect(const TzpRect& rect, bool withPen);
    // Half the selected pen's width in device units (half a pixel at least).
    double PenHalfWidth() const;
    // Adds device-space bounds to the header's, returned as record bounds (inclusive).
    TzpRect Include(const TzpBoundsD& device);

    void WritePoly(std::uint32_t type16, std::uint32_t type32, std::span<const TzpPoint> points);
    void WritePolyPoly(std::uint32_t type16, std::uint32_t type32, std::span<const TzpPoint> points,
                       std::span<const std::uint32_t> counts);
    void WriteBoxRecord(std::uint32_t type, const TzpRect& box);
    void WriteArcRecord(std::uint32_t type, const TzpRect& box, TzpPoint start, TzpPoint end);
    void WriteBitBlt(const TzpRect& rect, std::uint32_t rop);
    TzpRect TextBounds(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::span<const std::int32_t> dx);

    std::size_t FHeaderSize;  // with the description
    TzpLEWriter FOut;  // room for the header, then the records
    std::size_t FRecordCount = 0;
    TzpDCState FRecorded;  // the state the records so far leave the metafile in
    TzpSelection FSelection;
    std::vector<TzpSavedRecording> FSavedRecordings;
    TzpObjectSlots FSlots{1};
    // A single ModifyWorldTransform since the world transform was last in step.
    std::optional<std::pair<TzpXForm, std::uint32_t>> FPendingModify;
    // Set by a restore that brings a clip back: it is written again.
    bool FClipUnsure = false;
    bool FHasBounds = false;
    TzpRect FBounds;
    std::u16string FDescription;
    std::optional<TzpEnhMetafile> FFinished;
};

}  // namespace tolvane
