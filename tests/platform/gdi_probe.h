// Test helpers for the device-context layer: a probe device context that
// logs every drawing call in device units with the state it is drawn with,
// and a list of the records of a metafile.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpLEBytes.h"

namespace tolvane::test {

// Logs "<operation> <device points> | <state>" per drawing call, so that two
// ways of reaching the same drawing can be compared line by line.
class TzpProbeDC final : public TzpDeviceContext {
public:
    // Passes the same dpi for both axes, so by default the probe is a 480 × 360 device at 96 dpi.
    explicit TzpProbeDC(TzpSize size = {480, 360}, int dpi = 96) : TzpDeviceContext(size, dpi, dpi) {}
    TzpDCKind Kind() const override { return TzpDCKind::dkMemory; }

    // One line per drawing call, in call order. Each line holds the label, the mapped points and
    // the state suffix built by Add, except GdiComment lines, which carry only a byte count.
    std::vector<std::string> Log;

    // Logs the segment from the current position to p before moving the position, so a chain of
    // LineTo calls logs each segment with its true start.
    void LineTo(TzpPoint p) override {
        Add("LineTo", {State().CurrentPosition, p});
        MutableState().CurrentPosition = p;
    }
    void Polyline(std::span<const TzpPoint> p) override { Add("Polyline", {p.begin(), p.end()}); }
    // Prepends the current position so the line shows the whole drawn path. An empty span logs
    // only that position and leaves it unchanged.
    void PolylineTo(std::span<const TzpPoint> p) override {
        std::vector<TzpPoint> all{State().CurrentPosition};
        all.insert(all.end(), p.begin(), p.end());
        Add("PolylineTo", all);
        if (!p.empty()) MutableState().CurrentPosition = p.back();
    }
    void Polygon(std::span<const TzpPoint> p) override { Add("Polygon", {p.begin(), p.end()}); }
    // The counts go into the label unmapped, and the points stay flattened. For example, two
    // quadrilaterals log as "PolyPolygon [4;4;]" followed by eight points.
    void PolyPolygon(std::span<const TzpPoint> p, std::span<const std::uint32_t> c) override {
        Add("PolyPolygon" + Counts(c), {p.begin(), p.end()});
    }
    void PolyPolyline(std::span<const TzpPoint> p, std::span<const std::uint32_t> c) override {
        Add("PolyPolyline" + Counts(c), {p.begin(), p.end()});
    }
    void PolyBezier(std::span<const TzpPoint> p) override { Add("PolyBezier", {p.begin(), p.end()}); }
    void PolyBezierTo(std::span<const TzpPoint> p) override {
        std::vector<TzpPoint> all{State().CurrentPosition};
        all.insert(all.end(), p.begin(), p.end());
        Add("PolyBezierTo", all);
        if (!p.empty()) MutableState().CurrentPosition = p.back();
    }
    void Rectangle(const TzpRect& r) override { Add("Rectangle", Corners(r)); }
    // The corner size is not mapped. It appears in logical units in the label, as in "RoundRect
    // 6x4", while the two box corners are mapped.
    void RoundRect(const TzpRect& r, TzpSize c) override {
        Add("RoundRect " + std::to_string(c.cx) + "x" + std::to_string(c.cy), Corners(r));
    }
    void Ellipse(const TzpRect& r) override { Add("Ellipse", Corners(r)); }
    // Arc, Chord and Pie log four mapped points: the box's top-left and bottom-right corners, then
    // the radial points a and b.
    void Arc(const TzpRect& r, TzpPoint a, TzpPoint b) override { Add("Arc", {{r.left, r.top}, {r.right, r.bottom}, a, b}); }
    void Chord(const TzpRect& r, TzpPoint a, TzpPoint b) override { Add("Chord", {{r.left, r.top}, {r.right, r.bottom}, a, b}); }
    void Pie(const TzpRect& r, TzpPoint a, TzpPoint b) override { Add("Pie", {{r.left, r.top}, {r.right, r.bottom}, a, b}); }
    // LastText keeps the full UTF-16 text, while the label folds every code unit above 127 to '?'.
    // The options are printed in decimal, and the dx advances are printed as given, without
    // mapping. When rect is non-null, its two corners follow the reference point.
    void ExtTextOut(TzpPoint ref, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                    std::span<const std::int32_t> dx) override {
        LastText = text;
        std::string s = "Text '";
        for (const char16_t c : text) s += c < 128 ? static_cast<char>(c) : '?';
        s += "' opt " + std::to_string(options) + " dx";
        for (const std::int32_t d : dx) s += " " + std::to_string(d);
        std::vector<TzpPoint> points{ref};
        if (rect != nullptr) {
            points.push_back({rect->left, rect->top});
            points.push_back({rect->right, rect->bottom});
        }
        Add(s, points);
    }
    // Only the destination is mapped. The source rectangle and the DIB size stay raw in the label,
    // and the raster operation prints as eight hex digits. snprintf cuts the label at 159
    // characters.
    void StretchDIBits(const TzpRect& dest, const TzpRect& src, const TzpDib& dib, std::uint32_t rop) override {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "StretchDIBits src %d,%d,%d,%d dib %dx%d@%d rop %08X bits %zu", src.left,
                      src.top, src.right, src.bottom, dib.Width, dib.Height, dib.BitCount, rop, dib.Bits.size());
        Add(buffer, Corners(dest));
        // Lets tests inspect the bitmap itself after the call.
        LastDib = dib;
    }
    // The label shows the brush passed in, while the state suffix shows the brush selected in the
    // context. The two can differ.
    void FillRect(const TzpRect& r, const TzpLogBrush& brush) override {
        Add("FillRect brush " + std::to_string(brush.Style) + "/" + std::to_string(brush.Color), Corners(r));
    }
    // No state and no points are logged, so Geometry returns the whole line for a comment.
    void GdiComment(std::span<const std::uint8_t> data) override { Log.push_back("Comment " + std::to_string(data.size())); }

    // Both fields hold only the most recent image or text; each later call overwrites them.
    TzpDib LastDib;
    std::u16string LastText;

private:
    static std::vector<TzpPoint> Corners(const TzpRect& r) { return {{r.left, r.top}, {r.right, r.bottom}}; }
    // Builds a label suffix such as " [4;4;]" for {4, 4}, with a trailing semicolon after every
    // count. An empty span gives " []".
    static std::string Counts(std::span<const std::uint32_t> c) {
        std::string s = " [";
        for (const std::uint32_t n : c) s += std::to_string(n) + ";";
        return s + "]";
    }
    // Values within 0.005 of zero print as 0.00, so a mapped -0.001 gives "0.00" rather than
    // "-0.00", and lines from different routes still compare equal.
    static std::string Num(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
        return buffer;
    }
    void Add(const std::string& what, const std::vector<TzpPoint>& points) {
        // The mapping is read at each call, so a change to the window, the viewport or the world
        // transform shows up from the next logged call on.
        const TzpAffine m = LogicalToDeviceAffine();
        std::string s = what;
        for (const TzpPoint& p : points) {
            double x, y;
            m.Map(p.x, p.y, x, y);
            s += " (" + Num(x) + "," + Num(y) + ")";
        }
        const TzpDCState& st = State();
        // The pen width is scaled by MeanScale into device units; a width of 16 under a 1/16
        // mapping prints 1.00. The font height stays logical, and the face name is logged only by
        // its length.
        s += " | pen " + std::to_string(st.Pen.Style) + "/" + Num(st.Pen.Width * m.MeanScale()) + "/" +
             std::to_string(st.Pen.Color) + " brush " + std::to_string(st.Brush.Style) + "/" +
             std::to_string(st.Brush.Color) + "/" + std::to_string(st.Brush.Hatch) + " font " +
             std::to_string(st.Font.Height) + "/" + std::to_string(st.Font.Weight) + "/" +
             std::to_string(st.Font.FaceName.size()) + " text " + std::to_string(st.TextColor) + "/" +
             std::to_string(st.BkColor) + "/" + std::to_string(st.BkMode) + "/" + std::to_string(st.TextAlign) +
             " fill " + std::to_string(st.PolyFillMode) + " rop2 " + std::to_string(st.ROP2) + " clip";
        // Clip rectangles are printed as stored, without mapping. A context without a clip ends
        // its line with "clip none".
        if (st.HasClip) {
            for (const TzpRect& r : st.Clip) {
                s += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                     std::to_string(r.bottom);
            }
        } else {
            s += " none";
        }
        Log.push_back(s);
    }
};

struct TzpRawRecord {
    std::uint32_t Type;
    std::vector<std::uint8_t> Bytes;  // the whole record
};

// The part of a probe line before the state: operation and device points.
inline std::string Geometry(const std::string& line) { return line.substr(0, line.find(" |")); }

// Writes a record: type, size (filled in), the fields fill writes, padding.
template <typename Fill>
void AddRecord(TzpLEWriter& w, std::uint32_t type, Fill&& fill) {
    // The size field is first written as 0 and later patched at start + 4 with the length from the
    // type field through the padding. Remembering start makes this patch possible.
    const std::size_t start = w.Size();
    w.U32(type);
    w.U32(0);
    fill(w);
    w.Pad(4);
    w.PatchU32(start + 4, static_cast<std::uint32_t>(w.Size() - start));
}

// A metafile around hand-written records: a header without extensions (a
// 96-dpi reference device of 960 x 480 pixels, 254 x 127 mm), the body, an
// end-of-file record.
inline std::vector<std::uint8_t> WrapRecords(const TzpLEWriter& body, TzpSize pixels) {
    // Type 1 marks the header record, and 88 is its size with no description and no extensions.
    TzpLEWriter w;
    w.U32(1);
    w.U32(88);
    // The bounds are inclusive device pixels, so 480 × 360 gives 0, 0, 479, 359.
    for (const std::int32_t v : {0, 0, pixels.cx - 1, pixels.cy - 1}) w.I32(v);
    // The frame is in hundredths of a millimetre at 96 dpi, with integer division truncating. For
    // example, 480 px gives 480 × 2540 / 96 = 12700.
    for (const std::int32_t v : {0, 0, pixels.cx * 2540 / 96, pixels.cy * 2540 / 96}) w.I32(v);
    // The format's signature and version follow.
    w.U32(0x464D4520);
    w.U32(0x10000);
    // Remembers the position of the total-size field, which can only be filled in after the body
    // and the end record are appended.
    const std::size_t bytesAt = w.Size();
    w.U32(0);
    w.U32(0);  // records: not checked by readers
    // Sets the handle count to 16, followed by a zero reserved word, a zero description length and
    // offset, and zero palette entries.
    w.U16(16);
    w.U16(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    // The reference device size is fixed whatever the pixels argument is: 960 px at 96 dpi is 10
    // inches, or 254 mm, and 480 px is 127 mm.
    for (const std::int32_t v : {960, 480, 254, 127}) w.I32(v);
    w.Append(body.Bytes());
    // The end-of-file record: type 14, size 20, no palette entries, a palette offset of 16, and a
    // last-size value of 20 that repeats the record size.
    for (const std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) w.U32(v);
    w.PatchU32(bytesAt, static_cast<std::uint32_t>(w.Size()));
    return w.Bytes();
}

// Copies each record's type and data into owned vectors, so the list stays usable after
// enumeration ends.
inline std::vector<TzpRawRecord> RecordsOf(const TzpEnhMetafile& metafile) {
    std::vector<TzpRawRecord> out;
    EnumEnhMetafile(metafile, [&out](const TzpEmfRecord& r) {
        out.push_back({r.Type, {r.Data.begin(), r.Data.end()}});
        return true;
    });
    return out;
}

}  // namespace tolvane::test
