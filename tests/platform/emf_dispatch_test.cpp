// The record dispatch shared by the metafile player and the engine's
// processor: which call each record type makes, what reaches it, and what
// a record cut short or lying about its counts makes (nothing, and nothing
// allocated for the lie).
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpEmfRecordsDrawing.h"
#include "platform/gdi/zpEmfSink.h"
#include "tests/platform/emf_read_cases.h"

namespace tolvane {
namespace {

using test::CheckReadCases;
using test::ObjectRecord;
using test::Reads;
using test::TzpReadCase;
using test::U32s;

// Tests the dispatch that turns one metafile record into calls on a sink, and the readers and
// extent scaling beneath it. A logging sink writes each call as one line: the call's name, then
// the fields that tell records apart, built with these Str overloads. CallsOf clears that log,
// dispatches one record and returns what was logged. Builders write records with 16-bit points,
// regions and text layouts. The tests cut every record at each length, feed types that make no
// call, and feed records whose counts, sizes or offsets run past their bytes.
std::string Str(TzpPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Str(TzpSize s) { return std::to_string(s.cx) + "," + std::to_string(s.cy); }
// A rectangle prints as left,top,right,bottom, so a blit's destination 1,2 with extent 3,4 logs as
// 1,2,4,6.
std::string Str(const TzpRect& r) { return Str(TzpPoint{r.left, r.top}) + "," + Str(TzpPoint{r.right, r.bottom}); }
std::string Str(std::uint32_t v) { return std::to_string(v); }

// Logs every call as its name and the fields that tell records apart.
class TzpLogSink : public TzpEmfSink {
public:
    // One line per call, in call order; CallsOf clears it before each record, so it never mixes
    // two records.
    std::vector<std::string> Log;

    void SetMapMode(std::uint32_t v) override { Add("SetMapMode " + Str(v)); }
    void SetWindowExt(TzpSize s) override { Add("SetWindowExt " + Str(s)); }
    void SetWindowOrg(TzpPoint p) override { Add("SetWindowOrg " + Str(p)); }
    void SetViewportExt(TzpSize s) override { Add("SetViewportExt " + Str(s)); }
    void SetViewportOrg(TzpPoint p) override { Add("SetViewportOrg " + Str(p)); }
    void ScaleWindowExt(const TzpEmrScaleExtent& s) override { Add("ScaleWindowExt " + Scale(s)); }
    void ScaleViewportExt(const TzpEmrScaleExtent& s) override { Add("ScaleViewportExt " + Scale(s)); }
    void ModifyWorldTransform(const TzpEmrWorldTransform& t) override {
        // Only eM11 and the mode are logged. std::to_string prints a float with six decimals, so
        // the expectations read "2.000000". The set record shows up here with mode 4, MWT_SET.
        Add("ModifyWorldTransform " + std::to_string(t.XForm.eM11) + " " + Str(t.Mode));
    }
    void SaveDC() override { Add("SaveDC"); }
    void RestoreDC(std::int32_t level) override { Add("RestoreDC " + std::to_string(level)); }
    void SetBkMode(std::uint32_t v) override { Add("SetBkMode " + Str(v)); }
    void SetBkColor(std::uint32_t v) override { Add("SetBkColor " + Str(v)); }
    void SetTextColor(std::uint32_t v) override { Add("SetTextColor " + Str(v)); }
    void SetPolyFillMode(std::uint32_t v) override { Add("SetPolyFillMode " + Str(v)); }
    void SetROP2(std::uint32_t v) override { Add("SetROP2 " + Str(v)); }
    void SetStretchBltMode(std::uint32_t v) override { Add("SetStretchBltMode " + Str(v)); }
    void SetTextAlign(std::uint32_t v) override { Add("SetTextAlign " + Str(v)); }
    void SetMiterLimit(std::uint32_t v) override { Add("SetMiterLimit " + Str(v)); }
    void SetIcmMode(std::uint32_t v) override { Add("SetIcmMode " + Str(v)); }
    void SelectObject(std::uint32_t h) override { Add("SelectObject " + Str(h)); }
    void SelectPalette(std::uint32_t h) override { Add("SelectPalette " + Str(h)); }
    void DeleteObject(std::uint32_t h) override { Add("DeleteObject " + Str(h)); }
    void CreatePen(const TzpEmrCreatePen& p) override { Add("CreatePen " + Str(p.Handle)); }
    void ExtCreatePen(const TzpEmrExtCreatePen& p) override { Add("ExtCreatePen " + Str(p.Handle)); }
    void CreateBrushIndirect(const TzpEmrCreateBrush& b) override { Add("CreateBrushIndirect " + Str(b.Handle)); }
    void CreatePatternBrush(const TzpEmrPatternBrush& b, const std::optional<TzpDib>& dib) override {
        // Logs whether a bitmap arrived, not its contents. The table's brushes have zero bitmap
        // sizes and expect "no bitmap".
        Add("CreatePatternBrush " + Str(b.Handle) + (dib ? " bitmap" : " no bitmap"));
    }
    void ExtCreateFontIndirectW(const TzpEmrCreateFont& f) override { Add("ExtCreateFontIndirectW " + Str(f.Handle)); }
    void CreatePalette(const TzpEmrCreatePalette& p) override {
        // When HasCounts is false the sink logs "no counts" instead of an entry count. From 12
        // bytes, the handle alone, the palette case still makes the call.
        Add("CreatePalette " + Str(p.Handle) + (p.HasCounts ? " " + Str(p.Entries) : " no counts"));
    }
    void CreateColorSpace(std::uint32_t h) override { Add("CreateColorSpace " + Str(h)); }
    void MoveTo(TzpPoint p) override { Add("MoveTo " + Str(p)); }
    void LineTo(TzpPoint p) override { Add("LineTo " + Str(p)); }
    void Box(const TzpEmrBox& b) override {
        // The arc-family log shows Box, Corner and End only. An arc's start point (5,6 in the
        // table) is not among the logged fields.
        Add("Box " + std::string(EmrName(b.Type)) + " " + Str(b.Box) + " " + Str(b.Corner) + " " + Str(b.End));
    }
    void Poly(const TzpEmrPoly& p) override { Add("Poly " + std::string(EmrName(p.Type)) + Points(p.Points)); }
    void PolyPoly(const TzpEmrPolyPoly& p) override {
        // Logs the figure count, not each figure's size, then every point.
        Add("PolyPoly " + std::string(EmrName(p.Type)) + " " + Str(p.Counts.size()) + Points(p.Points));
    }
    // Only the last point-type byte is logged; the table's record ends with type 3.
    void PolyDraw(const TzpEmrPolyDraw& d) override { Add("PolyDraw" + Points(d.Points) + " " + Str(d.Types.back())); }
    void FillRegion(const TzpEmrFillRegion& f) override {
        // A missing brush means the paint record, which fills with the selected brush. Only the
        // region's first rectangle is logged.
        Add("FillRegion " + (f.Brush ? Str(*f.Brush) : "selected") + " " + Str(f.Region.at(0)));
    }
    void Path(std::uint32_t type) override { Add("Path " + std::string(EmrName(type))); }
    void SelectClipPath(std::uint32_t mode) override { Add("SelectClipPath " + Str(mode)); }
    void ExtTextOut(const TzpEmrExtTextOut& t) override {
        // Each UTF-16 unit is narrowed to a char, enough for the ASCII strings in these cases.
        // Dx.size() counts the spacing values kept: x values only when pairs were written.
        Add("ExtTextOut " + Str(t.Reference) + " " + std::string(t.Text.begin(), t.Text.end()) + " " + Str(t.Dx.size()));
    }
    // The logged record size tells a StretchBlt (108 bytes here) apart from a BitBlt (100) when
    // both reach BitBlt.
    void BitBlt(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& r) override { Add("BitBlt " + Transfer(t, r)); }
    void MaskBlt(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& r) override { Add("MaskBlt " + Transfer(t, r)); }
    void StretchDIBits(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& r) override {
        Add("StretchDIBits " + Transfer(t, r));
    }
    // No fields of its own are logged, only the record's length, which is 24 for the table's
    // header plus bounds.
    void SetDIBitsToDevice(const TzpEmfRecord& r) override { Add("SetDIBitsToDevice " + Str(r.Size())); }
    void SelectClipRegion(const TzpEmrClipRegion& c) override {
        // Logs the number of rectangles, or "none" when the record carries no region data, as with
        // a zero data size under RGN_COPY.
        Add("SelectClipRegion " + Str(c.Mode) + " " + (c.Region ? Str(c.Region->size()) : "none"));
    }
    void IntersectClipRect(const TzpRect& r) override { Add("IntersectClipRect " + Str(r)); }
    void ExcludeClipRect(const TzpRect& r) override { Add("ExcludeClipRect " + Str(r)); }
    void OffsetClipRgn(TzpPoint p) override { Add("OffsetClipRgn " + Str(p)); }
    void GdiComment(const TzpEmrComment& c) override {
        // Cut marks a comment whose declared size ran past the record; the bytes that fit are
        // still passed.
        Add("GdiComment " + std::string(c.Data.begin(), c.Data.end()) + (c.Cut ? " cut" : ""));
    }
    void EndOfFile() override { Add("EndOfFile"); }

    // The names of the calls made so far.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        // Everything before the first space is the name. "SaveDC" has no space, so find returns
        // npos and substr keeps the whole line.
        for (const std::string& line : Log) names.insert(line.substr(0, line.find(' ')));
        return names;
    }

private:
    void Add(std::string line) { Log.push_back(std::move(line)); }
    // Renders the extent as XNum/XDenom YNum/YDenom. A zero denominator is printed as is ("7/0"),
    // since dispatch passes it through.
    static std::string Scale(const TzpEmrScaleExtent& s) {
        return std::to_string(s.XNum) + "/" + std::to_string(s.XDenom) + " " + std::to_string(s.YNum) + "/" +
               std::to_string(s.YDenom);
    }
    static std::string Points(const std::vector<TzpPoint>& points) {
        std::string s;
        for (const TzpPoint& p : points) s += " " + Str(p);
        return s;
    }
    // The destination, the raster operation as a decimal number, and the record length after "of".
    static std::string Transfer(const TzpEmrBitmapTransfer& t, const TzpEmfRecord& r) {
        return Str(t.Dest) + " " + Str(t.Rop) + " of " + Str(r.Size());
    }
};

// The calls one record makes, read from its first size bytes.
std::vector<std::string> CallsOf(std::uint32_t type, std::span<const std::uint8_t> record, TzpLogSink& sink) {
    // The sink is reused across cases and across every cut length, so the log must start empty
    // each time.
    sink.Log.clear();
    // The type travels apart from the bytes, so one payload can be replayed under other types, as
    // OtherTypesMakeNoCall does.
    DispatchEmfRecord(TzpEmfRecord{type, record, 1}, sink);
    return sink.Log;
}

std::uint32_t Pack16(std::int16_t x, std::int16_t y) {
    // Each half goes through uint16_t first. Otherwise x = -1 would sign-extend to 0xFFFFFFFF and
    // overwrite y's half when ORed. Pack16(-1, 32767) is 0x7FFFFFFF: 0xFFFF low, 0x7FFF high.
    return static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

std::vector<std::uint8_t> WithRegion(std::uint32_t type, std::initializer_list<std::uint32_t> before,
                                     const TzpRegion& region) {
    // The given 32-bit fields come first, then the region as a header plus rectangles. The region
    // data size in `before` must match it: 32 + 16 × 2 = 64 for the table's two-rectangle region.
    return ObjectRecord(type, [&](TzpLEWriter& o) {
        U32s(o, before);
        WriteRgnData(o, region);
    });
}

// An extended text-out: fixed part, string, spacing (x and y pairs with ETO_PDY).
std::vector<std::uint8_t> TextRecord(std::uint32_t type, const std::vector<std::uint8_t>& string,
                                     std::uint32_t chars, std::uint32_t options, std::vector<std::int32_t> dx) {
    // Spacing starts after the string, rounded up to four bytes. A 3-byte string gives
    // kEmrExtTextOutFixed + 4. With no spacing the offset is 0.
    const std::uint32_t offDx = dx.empty() ? 0 : static_cast<std::uint32_t>(kEmrExtTextOutFixed + (string.size() + 3) / 4 * 4);
    return ObjectRecord(type, [&](TzpLEWriter& o) {
        // Bounds (16 bytes). Then graphics mode 2, two zero scales, reference 7,9, the character
        // count, a string offset right after the fixed part, the options, the rectangle 1,2,3,4
        // and the spacing offset.
        o.Zeros(16);
        U32s(o, {2, 0, 0, 7, 9, chars, static_cast<std::uint32_t>(kEmrExtTextOutFixed), options, 1, 2, 3, 4, offDx});
        o.Append(string);
        // Pads to a four-byte boundary so the spacing lands at offDx.
        o.Pad(4);
        // With ETO_PDY the caller passes x and y interleaved; the builder does not pair them.
        for (const std::int32_t d : dx) o.I32(d);
    });
}

TzpLogFont AnyFont() {
    // Only the face name is set; the other fields keep their defaults.
    TzpLogFont font;
    font.FaceName = u"Serif";
    return font;
}

// One row of the dispatch table. Needed is compared against every prefix length shorter than the
// whole record.
struct TzpDispatchCase {
    std::uint32_t Type;
    std::vector<std::uint8_t> Record;
    std::size_t Needed;  // the shortest record that makes the call (0: one without fields)
    const char* Call;    // the call the whole record makes
};

std::vector<TzpDispatchCase> DispatchCases() {
    // A set-world-transform payload: six floats, with eM11 = 2 checked in the log.
    const std::vector<std::uint8_t> sixFloats = ObjectRecord(EMR_SETWORLDTRANSFORM, [](TzpLEWriter& o) {
        for (const float f : {2.f, 0.f, 0.f, 2.f, 5.f, 6.f}) o.F32(f);
    });
    // The six floats are followed by the mode, so this record needs 36 bytes: 8 + 24 + 4.
    const auto modify = ObjectRecord(EMR_MODIFYWORLDTRANSFORM, [](TzpLEWriter& o) {
        for (const float f : {3.f, 0.f, 0.f, 3.f, 0.f, 0.f}) o.F32(f);
        o.U32(MWT_LEFTMULTIPLY);
    });
    // A record with a single 32-bit value; the call needs 12 bytes, the 8-byte type-and-size head
    // plus the value.
    const auto value = [](std::uint32_t type, std::uint32_t v) { return ObjectRecord(type, {v}); };
    const auto blt = [](std::uint32_t type) {
        // Bounds, destination 1,2 with extent 3,4, SRCCOPY and source origin 0,0. Then 28 zero
        // bytes for the transform and source background colour. Then usage and four zero bitmap
        // offsets and sizes. That is 100 bytes, and 108 with a StretchBlt's source extent. A
        // MaskBlt is built with the same fields only.
        return ObjectRecord(type, [type](TzpLEWriter& o) {
            U32s(o, {0, 0, 0, 0, 1, 2, 3, 4, SRCCOPY, 0, 0});
            o.Zeros(24 + 4);
            U32s(o, {DIB_RGB_COLORS, 0, 0, 0, 0});
            if (type == EMR_STRETCHBLT) U32s(o, {3, 4});
        });
    };
    // Two rectangles: a 32-byte region header plus 16 bytes each gives the 64 written as the
    // region size in the rows below.
    const TzpRegion region{{1, 2, 3, 4}, {5, 6, 7, 8}};
    // "Ab" as UTF-16LE; two characters take four bytes, hence kEmrExtTextOutFixed + 4.
    const std::vector<std::uint8_t> wideAb = {'A', 0, 'b', 0};
    // Declared data size 4, then four bytes, so 12 bytes (head plus size) make the call and
    // shorter data is passed cut.
    const std::vector<std::uint8_t> comment = ObjectRecord(EMR_GDICOMMENT, [](TzpLEWriter& o) {
        o.U32(4);
        for (const char c : {'T', 'a', 'g', '1'}) o.U8(static_cast<std::uint8_t>(c));
    });
    // Expected numbers follow from the payloads. Unsigned fields written as 0xFFFFFFFC, 0xFFFFFFFE
    // and 0xFFFFFFFF read back as -4, -2 and -1. 16-bit poly types log under their 32-bit names.
    // SetWorldTransform and StretchBlt share ModifyWorldTransform and BitBlt. Path records with
    // bounds still need 0 bytes. Each Needed is the length through the last required field; for
    // example, PolyPolygon16 needs 8 + 16 + 8 + 8 + 12 = 52.
    return {
        {EMR_SETMAPMODE, value(EMR_SETMAPMODE, MM_ANISOTROPIC), 12, "SetMapMode 8"},
        {EMR_SETWINDOWEXTEX, ObjectRecord(EMR_SETWINDOWEXTEX, {3, 0xFFFFFFFC}), 16, "SetWindowExt 3,-4"},
        {EMR_SETWINDOWORGEX, ObjectRecord(EMR_SETWINDOWORGEX, {5, 6}), 16, "SetWindowOrg 5,6"},
        {EMR_SETVIEWPORTEXTEX, ObjectRecord(EMR_SETVIEWPORTEXTEX, {7, 8}), 16, "SetViewportExt 7,8"},
        {EMR_SETVIEWPORTORGEX, ObjectRecord(EMR_SETVIEWPORTORGEX, {9, 10}), 16, "SetViewportOrg 9,10"},
        {EMR_SCALEWINDOWEXTEX, ObjectRecord(EMR_SCALEWINDOWEXTEX, {1, 2, 3, 4}), 24, "ScaleWindowExt 1/2 3/4"},
        {EMR_SCALEVIEWPORTEXTEX, ObjectRecord(EMR_SCALEVIEWPORTEXTEX, {5, 6, 7, 0}), 24, "ScaleViewportExt 5/6 7/0"},
        {EMR_SETWORLDTRANSFORM, sixFloats, 32, "ModifyWorldTransform 2.000000 4"},
        {EMR_MODIFYWORLDTRANSFORM, modify, 36, "ModifyWorldTransform 3.000000 2"},
        {EMR_SAVEDC, ObjectRecord(EMR_SAVEDC, {}), 0, "SaveDC"},
        {EMR_RESTOREDC, value(EMR_RESTOREDC, 0xFFFFFFFE), 12, "RestoreDC -2"},
        {EMR_SETBKMODE, value(EMR_SETBKMODE, TRANSPARENT), 12, "SetBkMode 1"},
        {EMR_SETBKCOLOR, value(EMR_SETBKCOLOR, 0xFF123456), 12, "SetBkColor 4279383126"},
        {EMR_SETTEXTCOLOR, value(EMR_SETTEXTCOLOR, 0x123456), 12, "SetTextColor 1193046"},
        {EMR_SETPOLYFILLMODE, value(EMR_SETPOLYFILLMODE, WINDING), 12, "SetPolyFillMode 2"},
        {EMR_SETROP2, value(EMR_SETROP2, 13), 12, "SetROP2 13"},
        {EMR_SETSTRETCHBLTMODE, value(EMR_SETSTRETCHBLTMODE, 3), 12, "SetStretchBltMode 3"},
        {EMR_SETTEXTALIGN, value(EMR_SETTEXTALIGN, 24), 12, "SetTextAlign 24"},
        {EMR_SETMITERLIMIT, value(EMR_SETMITERLIMIT, 0x40800000), 12, "SetMiterLimit 1082130432"},
        {EMR_SETICMMODE, value(EMR_SETICMMODE, 2), 12, "SetIcmMode 2"},
        {EMR_SELECTOBJECT, value(EMR_SELECTOBJECT, 0x80000007), 12, "SelectObject 2147483655"},
        {EMR_SELECTPALETTE, value(EMR_SELECTPALETTE, 3), 12, "SelectPalette 3"},
        {EMR_DELETEOBJECT, value(EMR_DELETEOBJECT, 4), 12, "DeleteObject 4"},
        {EMR_CREATEPEN, ObjectRecord(EMR_CREATEPEN, {5, PS_DASH, 1, 0, 0xFF}), kEmrCreatePenSize, "CreatePen 5"},
        {EMR_EXTCREATEPEN, ObjectRecord(EMR_EXTCREATEPEN, {6, 0, 0, 0, 0, PS_SOLID, 1, BS_SOLID, 0xFF, 0, 0}), 44,
         "ExtCreatePen 6"},
        {EMR_CREATEBRUSHINDIRECT, ObjectRecord(EMR_CREATEBRUSHINDIRECT, {7, BS_SOLID, 0xFF, 0}), kEmrCreateBrushSize,
         "CreateBrushIndirect 7"},
        {EMR_CREATEMONOBRUSH, ObjectRecord(EMR_CREATEMONOBRUSH, {8, DIB_RGB_COLORS, 0, 0, 0, 0}), 32,
         "CreatePatternBrush 8 no bitmap"},
        {EMR_CREATEDIBPATTERNBRUSHPT, ObjectRecord(EMR_CREATEDIBPATTERNBRUSHPT, {9, DIB_RGB_COLORS, 0, 0, 0, 0}), 32,
         "CreatePatternBrush 9 no bitmap"},
        {EMR_EXTCREATEFONTINDIRECTW, ObjectRecord(EMR_EXTCREATEFONTINDIRECTW, [](TzpLEWriter& o) {
             // Handle 10, then a full LOGFONTW, so the call needs 12 + kLogFontWSize bytes.
             o.U32(10);
             WriteLogFontW(o, AnyFont());
         }),
         12 + kLogFontWSize, "ExtCreateFontIndirectW 10"},
        {EMR_CREATEPALETTE, ObjectRecord(EMR_CREATEPALETTE, {11, 0x300 | (2u << 16), 0, 0}), 12, "CreatePalette 11 2"},
        {EMR_CREATECOLORSPACE, value(EMR_CREATECOLORSPACE, 12), 12, "CreateColorSpace 12"},
        {EMR_CREATECOLORSPACEW, value(EMR_CREATECOLORSPACEW, 13), 12, "CreateColorSpace 13"},
        {EMR_MOVETOEX, ObjectRecord(EMR_MOVETOEX, {1, 2}), 16, "MoveTo 1,2"},
        {EMR_LINETO, ObjectRecord(EMR_LINETO, {3, 4}), 16, "LineTo 3,4"},
        {EMR_RECTANGLE, ObjectRecord(EMR_RECTANGLE, {1, 2, 3, 4}), 24, "Box EMR_RECTANGLE 1,2,3,4 0,0 0,0"},
        {EMR_ELLIPSE, ObjectRecord(EMR_ELLIPSE, {1, 2, 3, 4}), 24, "Box EMR_ELLIPSE 1,2,3,4 0,0 0,0"},
        {EMR_ROUNDRECT, ObjectRecord(EMR_ROUNDRECT, {1, 2, 3, 4, 5, 6}), 32, "Box EMR_ROUNDRECT 1,2,3,4 5,6 0,0"},
        {EMR_ARC, ObjectRecord(EMR_ARC, {1, 2, 3, 4, 5, 6, 7, 8}), 40, "Box EMR_ARC 1,2,3,4 0,0 7,8"},
        {EMR_CHORD, ObjectRecord(EMR_CHORD, {1, 2, 3, 4, 5, 6, 7, 8}), 40, "Box EMR_CHORD 1,2,3,4 0,0 7,8"},
        {EMR_PIE, ObjectRecord(EMR_PIE, {1, 2, 3, 4, 5, 6, 7, 8}), 40, "Box EMR_PIE 1,2,3,4 0,0 7,8"},
        {EMR_POLYGON, ObjectRecord(EMR_POLYGON, {0, 0, 0, 0, 2, 1, 2, 0xFFFFFFFD, 4}), 44, "Poly EMR_POLYGON 1,2 -3,4"},
        {EMR_POLYLINE16, ObjectRecord(EMR_POLYLINE16, {0, 0, 0, 0, 2, Pack16(-1, 32767), Pack16(-32768, 5)}), 36,
         "Poly EMR_POLYLINE -1,32767 -32768,5"},
        {EMR_POLYBEZIERTO16, ObjectRecord(EMR_POLYBEZIERTO16, {0, 0, 0, 0, 1, Pack16(1, 1)}), 32,
         "Poly EMR_POLYBEZIERTO 1,1"},
        {EMR_POLYPOLYGON16, ObjectRecord(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 3, 1, 2, Pack16(1, 2), Pack16(3, 4),
                                                             Pack16(5, 6)}),
         52, "PolyPoly EMR_POLYPOLYGON 2 1,2 3,4 5,6"},
        {EMR_POLYPOLYLINE, ObjectRecord(EMR_POLYPOLYLINE, {0, 0, 0, 0, 1, 1, 1, 7, 8}), 44,
         "PolyPoly EMR_POLYPOLYLINE 1 7,8"},
        {EMR_POLYDRAW16, ObjectRecord(EMR_POLYDRAW16, [](TzpLEWriter& o) {
             // Two 16-bit points after the count. The two type bytes follow, making 8 + 16 + 4 + 8
             // + 2 = 38 bytes with no padding.
             U32s(o, {0, 0, 0, 0, 2, Pack16(1, 2), Pack16(3, 4)});
             o.U8(6);
             o.U8(3);
         }),
         38, "PolyDraw 1,2 3,4 3"},
        {EMR_FILLRGN, WithRegion(EMR_FILLRGN, {0, 0, 0, 0, 64, 0x80000004}, region), 8 + 24 + 64,
         "FillRegion 2147483652 1,2,3,4"},
        {EMR_PAINTRGN, WithRegion(EMR_PAINTRGN, {0, 0, 0, 0, 64}, region), 8 + 20 + 64, "FillRegion selected 1,2,3,4"},
        {EMR_BEGINPATH, ObjectRecord(EMR_BEGINPATH, {}), 0, "Path EMR_BEGINPATH"},
        {EMR_ENDPATH, ObjectRecord(EMR_ENDPATH, {}), 0, "Path EMR_ENDPATH"},
        {EMR_CLOSEFIGURE, ObjectRecord(EMR_CLOSEFIGURE, {}), 0, "Path EMR_CLOSEFIGURE"},
        {EMR_ABORTPATH, ObjectRecord(EMR_ABORTPATH, {}), 0, "Path EMR_ABORTPATH"},
        {EMR_FILLPATH, ObjectRecord(EMR_FILLPATH, {0, 0, 0, 0}), 0, "Path EMR_FILLPATH"},
        {EMR_STROKEANDFILLPATH, ObjectRecord(EMR_STROKEANDFILLPATH, {0, 0, 0, 0}), 0, "Path EMR_STROKEANDFILLPATH"},
        {EMR_STROKEPATH, ObjectRecord(EMR_STROKEPATH, {0, 0, 0, 0}), 0, "Path EMR_STROKEPATH"},
        {EMR_SELECTCLIPPATH, value(EMR_SELECTCLIPPATH, RGN_COPY), 12, "SelectClipPath 5"},
        {EMR_EXTTEXTOUTW, TextRecord(EMR_EXTTEXTOUTW, wideAb, 2, 0, {10, 11}), kEmrExtTextOutFixed + 4,
         "ExtTextOut 7,9 Ab 2"},
        {EMR_EXTTEXTOUTA, TextRecord(EMR_EXTTEXTOUTA, {'x', 'y', 'z'}, 3, 0, {}), kEmrExtTextOutFixed + 3,
         "ExtTextOut 7,9 xyz 0"},
        {EMR_BITBLT, blt(EMR_BITBLT), kEmrBitBltFixed, "BitBlt 1,2,4,6 13369376 of 100"},
        {EMR_STRETCHBLT, blt(EMR_STRETCHBLT), kEmrStretchBltFixed, "BitBlt 1,2,4,6 13369376 of 108"},
        {EMR_MASKBLT, blt(EMR_MASKBLT), kEmrBitBltFixed, "MaskBlt 1,2,4,6 13369376 of 100"},
        {EMR_STRETCHDIBITS, ObjectRecord(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, SRCCOPY, 3, 4}),
         kEmrStretchDIBitsFixed, "StretchDIBits 1,2,4,6 13369376 of 80"},
        {EMR_SETDIBITSTODEVICE, ObjectRecord(EMR_SETDIBITSTODEVICE, {0, 0, 0, 0}), 0, "SetDIBitsToDevice 24"},
        {EMR_EXTSELECTCLIPRGN, WithRegion(EMR_EXTSELECTCLIPRGN, {64, RGN_AND}, region), 16 + 64,
         "SelectClipRegion 1 2"},
        {EMR_EXTSELECTCLIPRGN, ObjectRecord(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}), 16, "SelectClipRegion 5 none"},
        {EMR_INTERSECTCLIPRECT, ObjectRecord(EMR_INTERSECTCLIPRECT, {1, 2, 3, 4}), 24, "IntersectClipRect 1,2,3,4"},
        {EMR_EXCLUDECLIPRECT, ObjectRecord(EMR_EXCLUDECLIPRECT, {5, 6, 7, 8}), 24, "ExcludeClipRect 5,6,7,8"},
        {EMR_OFFSETCLIPRGN, ObjectRecord(EMR_OFFSETCLIPRGN, {0xFFFFFFFF, 2}), 16, "OffsetClipRgn -1,2"},
        {EMR_GDICOMMENT, comment, 12, "GdiComment Tag1"},
        {EMR_EOF, ObjectRecord(EMR_EOF, {0, 16, 20}), 0, "EndOfFile"},
    };
}

// Every record type makes its one call with the fields it holds; cut short,
// it makes that call from the shortest record holding the fields the call
// needs, and no call from a shorter one. Together the records reach every
// call a sink has.
TEST(EmfDispatch, EveryRecordTypeMakesItsCall) {
    // One sink for every case; CallsOf empties its log each time.
    TzpLogSink sink;
    std::set<std::string> reached;
    for (const TzpDispatchCase& c : DispatchCases()) {
        SCOPED_TRACE(EmrName(c.Type));
        const std::span<const std::uint8_t> record(c.Record);
        // ASSERT stops the whole test at the first table row whose full record misbehaves, so the
        // cut lengths are never tried against a broken expectation.
        ASSERT_EQ(CallsOf(c.Type, record, sink), std::vector<std::string>{c.Call});
        // Collects call names across all rows, so one row missing its call shows up in the count
        // below.
        reached.merge(sink.Names());
        // Every prefix shorter than the whole record: from Needed bytes up the single call is
        // made, and below it none. A Needed of 0 means even the empty record makes the call.
        for (std::size_t size = 0; size < record.size(); ++size) {
            SCOPED_TRACE(size);
            EXPECT_EQ(CallsOf(c.Type, record.first(size), sink).size(), size >= c.Needed ? 1u : 0u);
        }
    }
    // 49 is the number of calls the logging sink overrides, counted one by one above.
    EXPECT_EQ(reached.size(), 49u);  // every call a sink has
}

// Types without a call: the header, records that say nothing to a drawing
// (brush origin, palette entries, colour management), and unknown types.
TEST(EmfDispatch, OtherTypesMakeNoCall) {
    TzpLogSink sink;
    // The same 40-byte payload is fed under each type below, so the result depends on the type
    // alone.
    const std::vector<std::uint8_t> any = ObjectRecord(EMR_HEADER, {1, 2, 3, 4, 5, 6, 7, 8});
    for (const std::uint32_t type : {std::uint32_t{EMR_HEADER}, std::uint32_t{EMR_SETBRUSHORGEX},
                                     std::uint32_t{EMR_SETPALETTEENTRIES}, std::uint32_t{EMR_SETCOLORSPACE},
                                     std::uint32_t{EMR_SMALLTEXTOUT}, 0u, 123u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(CallsOf(type, any, sink).empty()) << type;
    }
}

// Counts, sizes and offsets that point past the record: no call (and no
// allocation for the count), or the part that fits where the record
// allows a part.
TEST(EmfDispatch, FieldsThatLieAboutTheRecordReachNoCall) {
    struct TCase {
        const char* Name;
        std::uint32_t Type;
        std::vector<std::uint8_t> Record;
        std::vector<std::string> Calls;
    };
    const TzpRegion region{{1, 2, 3, 4}};
    const TCase cases[] = {
        {"points", EMR_POLYGON16, ObjectRecord(EMR_POLYGON16, {0, 0, 0, 0, 0x40000000, 0, 0}), {}},
        {"32-bit points", EMR_POLYLINE, ObjectRecord(EMR_POLYLINE, {0, 0, 0, 0, 0x20000000, 0, 0}), {}},
        {"figures", EMR_POLYPOLYGON16, ObjectRecord(EMR_POLYPOLYGON16, {0, 0, 0, 0, 0xFFFFFFFF, 3, 0, 0}), {}},
        {"figure counts that overflow", EMR_POLYPOLYLINE,
         ObjectRecord(EMR_POLYPOLYLINE, {0, 0, 0, 0, 2, 1, 0xFFFFFFFF, 2, 0, 0}), {}},
        {"counts that disagree", EMR_POLYPOLYLINE16,
         ObjectRecord(EMR_POLYPOLYLINE16, {0, 0, 0, 0, 2, 3, 1, 1, 0, 0}), {}},
        {"point types", EMR_POLYDRAW, ObjectRecord(EMR_POLYDRAW, {0, 0, 0, 0, 3, 1, 2, 3, 4, 0x0606}), {}},
        {"characters", EMR_EXTTEXTOUTW, TextRecord(EMR_EXTTEXTOUTW, {'A', 0}, 0x80000000, 0, {}), {}},
        {"string offset", EMR_EXTTEXTOUTA, ObjectRecord(EMR_EXTTEXTOUTA, [](TzpLEWriter& o) {
             // Bounds plus mode and scales, then reference 0,0, one character at offset
             // 0xFFFFFFFF.
             o.Zeros(28);
             U32s(o, {0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0});
         }),
         {}},
        {"spacing past the record", EMR_EXTTEXTOUTA,
         [] {
             // Removing the last spacing value leaves the text whole; the spacing is dropped, not
             // read in part, so the log shows 0.
             std::vector<std::uint8_t> r = TextRecord(EMR_EXTTEXTOUTA, {'a', 'b'}, 2, 0, {5, 6});
             r.resize(r.size() - 4);
             return r;
         }(),
         {"ExtTextOut 7,9 ab 0"}},
        {"spacing pairs", EMR_EXTTEXTOUTA, TextRecord(EMR_EXTTEXTOUTA, {'a', 'b'}, 2, ETO_PDY, {5, 50, 6, 60}),
         {"ExtTextOut 7,9 ab 2"}},
        {"clip region size", EMR_EXTSELECTCLIPRGN, WithRegion(EMR_EXTSELECTCLIPRGN, {0x7FFFFFFF, RGN_COPY}, region), {}},
        {"fill region size", EMR_PAINTRGN, WithRegion(EMR_PAINTRGN, {0, 0, 0, 0, 0xFFFFFFF0}, region), {}},
        {"region rectangles", EMR_FILLRGN,
         ObjectRecord(EMR_FILLRGN, {0, 0, 0, 0, 48, 1, 32, RDH_RECTANGLES, 1000, 16000, 0, 0, 0, 0, 1, 2, 3, 4}), {}},
        {"comment size", EMR_GDICOMMENT, ObjectRecord(EMR_GDICOMMENT, {0x7FFFFFF0, 0x44434241}),
         {"GdiComment ABCD cut"}},
    };
    TzpLogSink sink;
    for (const TCase& c : cases) EXPECT_EQ(CallsOf(c.Type, c.Record, sink), c.Calls) << c.Name;
}

// The readers' values: 16-bit points widened with their sign, bytes of a
// byte string read as Windows-1252, the x of each spacing pair.
TEST(EmfRecordsDrawing, ReadAsWritten) {
    // The unary plus turns each captureless lambda into a plain function pointer.
    const auto poly16 = +[](std::span<const std::uint8_t> r) { return ReadPoly(EMR_POLYBEZIER16, r); };
    const auto text = +[](std::span<const std::uint8_t> r) { return ReadExtTextOut(EMR_EXTTEXTOUTA, r); };
    const auto draw = +[](std::span<const std::uint8_t> r) { return ReadPolyDraw(EMR_POLYDRAW, r); };
    const TzpReadCase cases[] = {
        {"16-bit points", ObjectRecord(EMR_POLYBEZIER16, {1, 2, 3, 4, 2, Pack16(-5, 6), Pack16(7, -32768)}), 36,
         Reads(poly16, TzpEmrPoly{EMR_POLYBEZIER, {{-5, 6}, {7, -32768}}})},
        {"no points", ObjectRecord(EMR_POLYBEZIER16, {1, 2, 3, 4, 0}), 28, Reads(poly16, TzpEmrPoly{EMR_POLYBEZIER, {}})},
        {"point types", ObjectRecord(EMR_POLYDRAW, [](TzpLEWriter& o) {
             U32s(o, {0, 0, 0, 0, 1, 0xFFFFFFFF, 9});
             o.U8(7);
         }),
         37, Reads(draw, TzpEmrPolyDraw{{{-1, 9}}, {7}})},
        {"byte text with pairs", TextRecord(EMR_EXTTEXTOUTA, {0x80, 0, 'z'}, 3, ETO_PDY, {1, -1, 2, -2, 3, -3}),
         kEmrExtTextOutFixed + 3,
         Reads(text, TzpEmrExtTextOut{{7, 9}, ETO_PDY, {1, 2, 3, 4}, std::u16string(u"\u20AC\0z", 3), {1, 2, 3}})},
        {"world transform", ObjectRecord(EMR_SETWORLDTRANSFORM, [](TzpLEWriter& o) {
             for (const float f : {1.5f, 2.f, 3.f, 4.f, 5.f, 6.f}) o.F32(f);
         }),
         32,
         Reads(+[](std::span<const std::uint8_t> r) { return ReadWorldTransform(EMR_SETWORLDTRANSFORM, r); },
               TzpEmrWorldTransform{{1.5f, 2.f, 3.f, 4.f, 5.f, 6.f}, MWT_SET})},
        {"palette", ObjectRecord(EMR_CREATEPALETTE, {4, 0x300 | (16u << 16)}), 12,
         Reads(ReadCreatePalette, TzpEmrCreatePalette{4, true, 0x300, 16})},
    };
    CheckReadCases(cases);
}

// Scaling an extent: a zero denominator scales nothing, and sides beyond
// 32 bits stop at their edge.
TEST(EmfRecordsDrawing, ScaledExtent) {
    // 10 × 3 / 2 = 15 and 20 × -1 / 4 = -5; a negative factor keeps its sign.
    EXPECT_EQ(ScaledExtent({10, 20}, {3, 2, -1, 4}), (TzpSize{15, -5}));
    // A zero denominator on either axis gives no extent, not a division.
    EXPECT_EQ(ScaledExtent({10, 20}, {3, 0, 1, 1}), std::nullopt);
    EXPECT_EQ(ScaledExtent({10, 20}, {1, 1, 1, 0}), std::nullopt);
    // INT32_MAX × INT32_MAX and INT32_MIN × INT32_MAX overflow 32 bits; the sides stop at
    // INT32_MAX and INT32_MIN.
    EXPECT_EQ(ScaledExtent({INT32_MAX, INT32_MIN}, {INT32_MAX, 1, INT32_MAX, 1}), (TzpSize{INT32_MAX, INT32_MIN}));
}

}  // namespace
}  // namespace tolvane
