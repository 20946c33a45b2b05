// Test helpers of the drawing surface: a device context that logs its
// drawing calls in device units, the records of a metafile, and a surface on
// a white bitmap.
#pragma once

#include <QImage>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpEmfReader.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpBmpCodec.h"

namespace tolvane::gptest {

// Logs drawing calls with their points in device units and the state they
// are drawn with.
class TProbeDC final : public TzpDeviceContext {
public:
    // The probe starts at 400 by 300; the two 96 arguments are passed through to the base
    // constructor unchanged.
    explicit TProbeDC(TzpSize size = {400, 300}) : TzpDeviceContext(size, 96, 96) {}
    TzpDCKind Kind() const override { return TzpDCKind::dkMetafile; }

    // One logged call. Only the fields that its op fills carry data; the rest keep their defaults
    // (empty text, zero options, a default Rect and Dib).
    struct TCall {
        std::string Op;
        // Each point is mapped through the logical-to-device transform in force when the call was
        // made, so later transform changes never alter a logged call.
        std::vector<std::pair<double, double>> Points;  // device units
        std::vector<std::uint32_t> Counts;
        TzpDCState State;
        // The mean scale of that same transform, so a test can turn a logical length such as a pen
        // width into device units.
        double Scale = 1;  // logical to device
        std::u16string Text;
        std::vector<std::int32_t> Dx;
        std::uint32_t Options = 0;
        TzpRect Rect;
        TzpDib Dib;
    };
    // Calls are kept in the order they arrived; Find returns the earliest match.
    std::vector<TCall> Calls;

    void LineTo(TzpPoint p) override {
        // The single point goes into a one-element array so it takes the same mapping path in Add
        // as the multi-point calls.
        TzpPoint one[1] = {p};
        Add("LineTo", one);
    }
    void Polyline(std::span<const TzpPoint> p) override { Add("Polyline", p); }
    void PolylineTo(std::span<const TzpPoint> p) override { Add("PolylineTo", p); }
    void Polygon(std::span<const TzpPoint> p) override { Add("Polygon", p); }
    void PolyPolygon(std::span<const TzpPoint> p, std::span<const std::uint32_t> c) override {
        // Add returns the stored call, so the per-figure counts are attached to it afterwards; the
        // counts are kept as given and are not mapped.
        Add("PolyPolygon", p).Counts.assign(c.begin(), c.end());
    }
    void PolyPolyline(std::span<const TzpPoint> p, std::span<const std::uint32_t>) override { Add("PolyPolyline", p); }
    void PolyBezier(std::span<const TzpPoint> p) override { Add("PolyBezier", p); }
    void PolyBezierTo(std::span<const TzpPoint> p) override { Add("PolyBezierTo", p); }
    // The shape calls log only the op name: their Points stay empty and only State and Scale are
    // recorded.
    void Rectangle(const TzpRect&) override { Add("Rectangle", {}); }
    void RoundRect(const TzpRect&, TzpSize) override { Add("RoundRect", {}); }
    void Ellipse(const TzpRect&) override { Add("Ellipse", {}); }
    void Arc(const TzpRect&, TzpPoint, TzpPoint) override { Add("Arc", {}); }
    void Chord(const TzpRect&, TzpPoint, TzpPoint) override { Add("Chord", {}); }
    void Pie(const TzpRect&, TzpPoint, TzpPoint) override { Add("Pie", {}); }
    void ExtTextOut(TzpPoint ref, std::uint32_t options, const TzpRect* rect, std::u16string_view text,
                    std::span<const std::int32_t> dx) override {
        TzpPoint one[1] = {ref};
        // The reference point is mapped to device units, but Dx is kept as given in logical units.
        TCall& c = Add("Text", one);
        c.Text = text;
        c.Dx.assign(dx.begin(), dx.end());
        c.Options = options;
        // Without a rectangle, Rect keeps its default value.
        if (rect != nullptr) c.Rect = *rect;
    }
    void StretchDIBits(const TzpRect& dest, const TzpRect&, const TzpDib& dib, std::uint32_t) override {
        // The destination is logged as its two corners so both are mapped to device units; the
        // source rectangle and the last argument are not logged.
        TzpPoint corners[2] = {{dest.left, dest.top}, {dest.right, dest.bottom}};
        Add("StretchDIBits", corners).Dib = dib;
    }
    void FillRect(const TzpRect&, const TzpLogBrush&) override { Add("FillRect", {}); }
    // Comments leave no entry in Calls.
    void GdiComment(std::span<const std::uint8_t>) override {}

    // The returned pointer points into Calls, so any later logged call can invalidate it when the
    // vector grows.
    const TCall* Find(const std::string& op) const {
        for (const TCall& c : Calls)
            if (c.Op == op) return &c;
        return nullptr;
    }

private:
    // The transform and state are read at the moment of the call. The returned reference stays
    // valid only until the next Add.
    TCall& Add(const std::string& op, std::span<const TzpPoint> points) {
        TCall c;
        c.Op = op;
        const TzpAffine m = LogicalToDeviceAffine();
        for (const TzpPoint& p : points) {
            double x, y;
            m.Map(p.x, p.y, x, y);
            c.Points.emplace_back(x, y);
        }
        c.State = State();
        c.Scale = m.MeanScale();
        Calls.push_back(std::move(c));
        return Calls.back();
    }
};

struct TRecord {
    std::uint32_t Type;
    std::vector<std::uint8_t> Bytes;
    // Field reads start 8 bytes into the record's bytes, not at its first byte.
    TzpLEReader Fields() const { return TzpLEReader(Bytes, 8); }
};

inline std::vector<TRecord> Records(const TzpEnhMetafile& emf) {
    std::vector<TRecord> out;
    // The callback returns true for every record. Each record's bytes are copied, so the list does
    // not depend on the enumeration's buffers.
    EnumEnhMetafile(emf, [&](const TzpEmfRecord& r) {
        out.push_back({r.Type, {r.Data.begin(), r.Data.end()}});
        return true;
    });
    return out;
}

// The first index at or after from whose record has the given type. records.size() means there is
// none, so callers compare the result against the size.
inline std::size_t IndexOf(const std::vector<TRecord>& records, std::uint32_t type, std::size_t from = 0) {
    for (std::size_t i = from; i < records.size(); ++i)
        if (records[i].Type == type) return i;
    return records.size();
}

// The region of the last clip record before a record, when it sets one (a
// record without region data, which removes the clip, gives nullopt).
inline std::optional<TzpRegion> ClipBefore(const std::vector<TRecord>& records, std::size_t before) {
    std::optional<TzpRegion> clip;
    for (std::size_t i = 0; i < before; ++i) {
        // Only extended clip-region records change the clip; every other record is passed over.
        if (records[i].Type != EMR_EXTSELECTCLIPRGN) continue;
        TzpLEReader f = records[i].Fields();
        // Field layout: first the byte size of the region data, then the combine mode.
        const std::uint32_t size = f.U32();
        const std::uint32_t mode = f.U32();
        // A zero size clears the clip whatever the mode is.
        if (size == 0) {
            clip.reset();
            continue;
        }
        const auto region = ReadRgnData(f.BytesAt(f.Position(), size));
        // Region data that cannot be read ends the search with nullopt.
        if (!region) return std::nullopt;
        // RGN_AND intersects with the clip already set. Any other mode, or no earlier clip,
        // replaces it. Example: {0,0,40,40} followed by AND {10,10,60,60} gives {10,10,40,40}.
        clip = mode == RGN_AND && clip ? CombineRegions(*clip, *region, RGN_AND) : *region;
    }
    return clip;
}

// The world transform in force at each record of a metafile.
inline std::vector<TzpXForm> WorldAt(const std::vector<TRecord>& records) {
    std::vector<TzpXForm> worlds;
    // Starts as a default transform, the same value that MWT_IDENTITY resets to.
    TzpXForm current;
    for (const TRecord& r : records) {
        TzpLEReader f = r.Fields();
        if (r.Type == EMR_SETWORLDTRANSFORM) current = ReadXForm(f);
        if (r.Type == EMR_MODIFYWORLDTRANSFORM) {
            const TzpXForm x = ReadXForm(f);
            const std::uint32_t mode = f.U32();
            if (mode == MWT_IDENTITY) current = {};
            // The left multiply puts x first in the product; the right multiply puts it second.
            if (mode == MWT_LEFTMULTIPLY) current = Multiply(x, current);
            if (mode == MWT_RIGHTMULTIPLY) current = Multiply(current, x);
            if (mode == MWT_SET) current = x;
        }
        // The entry is pushed after the record is applied, so worlds[i] already includes record
        // i's own change and lines up index for index with records.
        worlds.push_back(current);
    }
    return worlds;
}

inline QImage WhiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline std::vector<std::uint8_t> BmpOf(const QImage& image) { return EncodeBmp(ImageToDib(image, 24)); }

// A pixel counts as dark when its gray level is under 100. Black (0) is dark; white (255) is not.
inline bool Dark(QRgb c) { return qGray(c) < 100; }

// A surface in pixel units (pixel centres at half-integer coordinates) on a white bitmap.
struct TBitmapSurface {
    // Declaration order sets construction order: Image must exist before DC wraps it, and DC
    // before G draws on it.
    QImage Image = WhiteImage(120, 100);
    TzpBitmapDC DC{Image};
    TGPGraphics G{DC};
    TBitmapSurface() {
        G.SetPageUnit(UnitPixel);
        G.SetPixelOffsetMode(PixelOffsetModeHalf);
        G.SetSmoothingMode(SmoothingModeAntiAlias);
    }
    QRgb At(int x, int y) {
        // The DC is flushed first, so the pixel is read only after the DC's drawing has been
        // flushed into Image.
        DC.Flush();
        return Image.pixel(x, y);
    }
};

}  // namespace tolvane::gptest
