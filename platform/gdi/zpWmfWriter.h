// Windows metafiles (16-bit records): a device context that writes one, and
// the conversion of an enhanced metafile into a placeable Windows metafile.
//
// A Windows metafile has no world transform and no Bézier records, so the
// device context maps everything itself: points go through the world
// transform and the mapping mode to device pixels, then into metafile units
// of 1/UnitsPerPixel() pixel. The file sets the anisotropic mapping mode with
// a window of the picture's size in those units. The placeable form has one
// unit per pixel: its header gives units per inch, and readers size the
// picture from the window in those units. Pens, brushes and fonts are created with
// their mapped sizes (a rotation turns into the font's escapement), rotated
// rectangles and ellipses and all Béziers become polygons and polylines, the
// clip becomes its bounding rectangle (inside a saved state, so that a
// change can undo it). Objects take the lowest free slot of the object table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpGdiGeometry.h"
#include "platform/gdi/zpLEBytes.h"
#include "platform/gdi/zpObjectSlots.h"

namespace tolvane {

// Record functions of the Windows metafile format that the writer uses.
enum TzpWmfFunction : std::uint16_t {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
    META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C, META_ARC = 0x0817,
    META_PIE = 0x081A, META_CHORD = 0x0830, META_EXTTEXTOUT = 0x0A32, META_STRETCHDIB = 0x0F43
};

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::size_t kWmfHeaderSize = 18;

class TzpWmfDC final : public TzpDeviceContext {
public:
    // A picture of size device pixels at dpi, in metafile units of
    // 1/unitsPerPixel pixel (as many as 16-bit coordinates allow, at most 16).
    explicit TzpWmfDC(TzpSize size, int dpi = 96, int unitsPerPixel = 1);

    TzpDCKind Kind() const override { return TzpDCKind::dkMetafile; }
    // Metafile units per device pixel.
    int UnitsPerPixel() const { return FUnits; }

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
    // Text in the Windows-1252 code page ('?' for what it lacks; the low
    // byte for symbol fonts), with the advances mapped to metafile units.
    void ExtTextOut(TzpPoint reference, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                    std::span<const std::int32_t> dx) override;
    void StretchDIBits(const TzpRect& dest, const TzpRect& source, const TzpDib& bitmap, std::uint32_t rop) override;
    // A polygon filled with the brush, without a pen.
    void FillRect(const TzpRect& rect, const TzpLogBrush& brush) override;
    // Comments are not carried over.
    void GdiComment(std::span<const std::uint8_t>) override {}

    // The metafile: its header and records (without the placeable header).
    // Later calls return the same bytes; drawing after it is ignored.
    std::vector<std::uint8_t> Finish();

private:
    struct TzpWmfPen {
        std::uint16_t Style = 0;
        std::int16_t Width = 0;
        TColorRef Color = 0;
        bool operator==(const TzpWmfPen&) const = default;
    };
    struct TzpWmfFont {
        std::int16_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
        std::array<std::uint8_t, 8> Flags{};  // italic ... pitch and family
        std::string Face;
        bool operator==(const TzpWmfFont&) const = default;
    };
    // What the records so far leave the metafile's device context with.
    struct TzpWmfState {
        TzpWmfPen Pen;
        TzpLogBrush Brush;
        std::optional<TzpWmfFont> Font;  // none: the device's own font
        TColorRef TextColor = 0;
        TColorRef BkColor = RGBColor(255, 255, 255);
        std::uint32_t BkMode = OPAQUE;
        std::uint32_t TextAlign = 0;
        std::uint32_t PolyFillMode = ALTERNATE;
        std::uint32_t ROP2 = 13;
        std::uint32_t PenSlot = kNoSlot, BrushSlot = kNoSlot, FontSlot = kNoSlot;
    };
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    bool Recording() const { return !FFinished.has_value(); }
    std::size_t Begin(std::uint16_t function);
    void End(std::size_t start);
    void WriteU16Record(std::uint16_t function, std::uint16_t value);
    void WriteColorRecord(std::uint16_t function, TColorRef color);

    // Brings the metafile's state to what drawing now needs: the clip, then
    // the objects (the given pen and brush) and the values.
    void Sync(const TzpLogPen& pen, const TzpLogBrush& brush, bool withFont);
    void Sync(bool withFont = false) { Sync(State().Pen, State().Brush, withFont); }
    void SyncClip();
    void Select(std::uint32_t& slot, std::uint32_t created);
    void Release(std::uint32_t slot);
    TzpWmfPen MapPen(const TzpLogPen& pen) const;
    TzpWmfFont MapFont(const TzpLogFont& font) const;

    // Logical units to metafile units.
    TzpAffine ToUnits() const;
    void WritePoint(const TzpAffine& m, double x, double y);
    void WritePolyRecord(std::uint16_t function, std::span<const TzpVertexD> points);
    bool WriteBox(std::uint16_t function, const TzpRect& box, const TzpSize* corner);
    void WriteArc(std::uint16_t function, const TzpRect& box, TzpPoint start, TzpPoint end);
    static std::vector<TzpVertexD> ToDouble(std::span<const TzpPoint> points);

    int FUnits;
    TzpAffine FToUnits;  // device pixels to metafile units
    TzpLEWriter FOut;    // the records after the header
    std::uint32_t FMaxRecordWords = 0;
    TzpWmfState FRecorded;
    // The state saved before the clip was set, restored to change or drop it.
    std::optional<TzpWmfState> FBeforeClip;
    std::optional<TzpRect> FClip;  // metafile units
    TzpObjectSlots FSlots{0};
    std::optional<std::vector<std::uint8_t>> FFinished;
};

// The 22-byte placeable header of a picture of width × height hundredths of
// a millimetre at dpi units per inch: bounding box (0, 0, width × dpi / 2540,
// height × dpi / 2540) and the checksum of its first ten 16-bit words.
std::array<std::uint8_t, kPlaceableHeaderSize> PlaceableHeader(std::int32_t width, std::int32_t height, int dpi);
// The enhanced metafile as a placeable Windows metafile, converted in the
// anisotropic mapping mode at the metafile's resolution (96 dpi without one).
std::vector<std::uint8_t> ConvertToPlaceableWmf(const TzpEnhMetafile& metafile);

}  // namespace tolvane
