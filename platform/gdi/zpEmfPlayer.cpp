// The metafile player: set-up, state and drawing records, clip; image
// records are in zpEmfPlayerImages.cpp.
#include "platform/gdi/zpEmfPlayer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/zpCodePage1252.h"
#include "platform/gdi/zpEmfPlayerState.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {

namespace emfplay {

namespace {

bool Finite(const TzpXForm& x) {
    return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
           std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// Miter limits are written as whole numbers by some writers and as floats by others.
float MiterLimitOf(std::uint32_t v) {
    if (v >= 0x3F800000u && v < 0x7F800000u) return std::bit_cast<float>(v);
    return static_cast<float>(v);
}

}  // namespace

bool TzpEmfPlayer::Play(const TzpEnhMetafile& metafile, const TzpRect& destination) {
    // The picture: the frame in metafile pixels, or the drawn bounds without one.
    // A frame edge is known to half a 0.01 mm step: a whole pixel that close is meant.
    const auto pixels = [](std::int32_t hundredths, double dpi) {
        const double v = hundredths * dpi / 2540;
        return std::fabs(v - std::round(v)) <= dpi / 2540 / 2 + 1e-9 ? std::round(v) : v;
    };
    double x0 = pixels(FHeader.Frame.left, FDpiX), x1 = pixels(FHeader.Frame.right, FDpiX);
    double y0 = pixels(FHeader.Frame.top, FDpiY), y1 = pixels(FHeader.Frame.bottom, FDpiY);
    if (!(x1 > x0 && y1 > y0)) {
        x0 = FHeader.Bounds.left;
        y0 = FHeader.Bounds.top;
        x1 = FHeader.Bounds.right + 1.0;
        y1 = FHeader.Bounds.bottom + 1.0;
    }
    if (!(x1 > x0 && y1 > y0) || destination.Width() == 0 || destination.Height() == 0) return false;
    const double sx = destination.Width() / (x1 - x0);
    const double sy = destination.Height() / (y1 - y0);
    FBase = {sx, 0, 0, sy, destination.left - x0 * sx, destination.top - y0 * sy};

    const int level = FTarget.SaveDC();
    if (level == 0) return false;
    FTargetWorld = TzpAffine::FromXForm(FTarget.State().World);
    FTargetDevice = FTarget.LogicalToDeviceAffine();
    FInitialHasClip = FTarget.State().HasClip;
    FInitialClip = FTarget.State().Clip;
    ResetTargetState();
    UpdateWorld();
    EnumEnhMetafile(metafile, [this](const TzpEmfRecord& record) { return Record(record); });
    FTarget.RestoreDC(level);
    return true;
}

void TzpEmfPlayer::ResetTargetState() {
    const TzpDCState defaults;
    FTarget.SetPen(defaults.Pen);
    FTarget.SetBrush(defaults.Brush);
    FTarget.SetFont(defaults.Font);
    FTarget.SetTextColor(defaults.TextColor);
    FTarget.SetBkColor(defaults.BkColor);
    FTarget.SetBkMode(defaults.BkMode);
    FTarget.SetTextAlign(defaults.TextAlign);
    FTarget.SetPolyFillMode(defaults.PolyFillMode);
    FTarget.SetROP2(defaults.ROP2);
    FTarget.SetStretchBltMode(defaults.StretchMode);
    FTarget.SetMiterLimit(defaults.MiterLimit);
}

void TzpEmfPlayer::UpdateWorld() {
    const TzpAffine model = LogicalToDeviceAffine(FModel.State(), FDpiX, FDpiY);
    FTarget.SetWorldTransform(Multiply(Multiply(model, FBase), FTargetWorld).ToXForm());
}

void TzpEmfPlayer::CreateObject(std::uint32_t handle, TzpPlayerObject object) {
    if (handle == 0 || handle > kMaxHandle) return;
    FObjects[handle] = std::move(object);
}

void TzpEmfPlayer::SelectObject(std::uint32_t handle) {
    if (IsStockHandle(handle)) {
        FTarget.SelectStockObject(static_cast<TzpStockObject>(handle));
        return;
    }
    const auto it = FObjects.find(handle);
    if (it == FObjects.end()) return;
    if (const auto* pen = std::get_if<TzpLogPen>(&it->second)) FTarget.SetPen(*pen);
    if (const auto* brush = std::get_if<TzpLogBrush>(&it->second)) FTarget.SetBrush(*brush);
    if (const auto* font = std::get_if<TzpLogFont>(&it->second)) FTarget.SetFont(*font);
}

bool TzpEmfPlayer::Record(const TzpEmfRecord& record) {
    TzpLEReader r = record.Fields();
    switch (record.Type) {
        case EMR_EOF: return false;
        case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            Poly(record.Type, r, true);
            break;
        case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
            Poly(record.Type, r, false);
            break;
        case EMR_POLYPOLYGON16: case EMR_POLYPOLYLINE16: PolyPoly(record.Type, r, true); break;
        case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: PolyPoly(record.Type, r, false); break;
        case EMR_POLYDRAW16: PolyDraw(r, true); break;
        case EMR_POLYDRAW: PolyDraw(r, false); break;

        case EMR_SETMAPMODE: {
            const std::uint32_t mode = r.U32();
            if (r.Ok()) FModel.SetMapMode(mode);
            UpdateWorld();
            break;
        }
        case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX: {
            const std::int32_t a = r.I32(), b = r.I32();
            if (!r.Ok()) break;
            if (record.Type == EMR_SETWINDOWEXTEX) FModel.SetWindowExt({a, b});
            if (record.Type == EMR_SETVIEWPORTEXTEX) FModel.SetViewportExt({a, b});
            if (record.Type == EMR_SETWINDOWORGEX) FModel.SetWindowOrg({a, b});
            if (record.Type == EMR_SETVIEWPORTORGEX) FModel.SetViewportOrg({a, b});
            UpdateWorld();
            break;
        }
        case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: {
            const std::int64_t xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
            if (!r.Ok() || xDenom == 0 || yDenom == 0) break;
            const TzpSize ext = record.Type == EMR_SCALEVIEWPORTEXTEX ? FModel.State().ViewportExt : FModel.State().WindowExt;
            const TzpSize scaled{static_cast<std::int32_t>(std::clamp<std::int64_t>(ext.cx * xNum / xDenom, INT32_MIN, INT32_MAX)),
                                 static_cast<std::int32_t>(std::clamp<std::int64_t>(ext.cy * yNum / yDenom, INT32_MIN, INT32_MAX))};
            if (record.Type == EMR_SCALEVIEWPORTEXTEX) FModel.SetViewportExt(scaled);
            else FModel.SetWindowExt(scaled);
            UpdateWorld();
            break;
        }
        case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
            const TzpXForm x = ReadXForm(r);
            const std::uint32_t mode = record.Type == EMR_MODIFYWORLDTRANSFORM ? r.U32() : MWT_SET;
            if (!r.Ok() || !Finite(x)) break;
            FModel.ModifyWorldTransform(x, mode);
            UpdateWorld();
            break;
        }
        case EMR_SAVEDC:
            if (FTarget.SaveDC() != 0) {
                FModel.SaveDC();
                ++FModelDepth;
            }
            break;
        case EMR_RESTOREDC: {
            const std::int32_t n = r.I32();
            if (!r.Ok()) break;
            const int back = n < 0 ? (n < -FModelDepth ? 0 : -n) : (n > 0 && n <= FModelDepth ? FModelDepth - n + 1 : 0);
            if (back == 0) break;
            FTarget.RestoreDC(-back);
            FModel.RestoreDC(-back);
            FModelDepth -= back;
            UpdateWorld();
            break;
        }

        case EMR_SETBKMODE: case EMR_SETBKCOLOR: case EMR_SETTEXTCOLOR: case EMR_SETPOLYFILLMODE: case EMR_SETROP2:
        case EMR_SETSTRETCHBLTMODE: case EMR_SETTEXTALIGN: case EMR_SETMITERLIMIT: {
            const std::uint32_t v = r.U32();
            if (!r.Ok()) break;
            switch (record.Type) {
                case EMR_SETBKMODE: FTarget.SetBkMode(v); break;
                case EMR_SETBKCOLOR: FTarget.SetBkColor(v & 0xFFFFFF); break;
                case EMR_SETTEXTCOLOR: FTarget.SetTextColor(v & 0xFFFFFF); break;
                case EMR_SETPOLYFILLMODE: FTarget.SetPolyFillMode(v); break;
                case EMR_SETROP2: FTarget.SetROP2(v); break;
                case EMR_SETSTRETCHBLTMODE: FTarget.SetStretchBltMode(v); break;
                case EMR_SETTEXTALIGN: FTarget.SetTextAlign(v); break;
                default: FTarget.SetMiterLimit(MiterLimitOf(v)); break;
            }
            break;
        }
        case EMR_MOVETOEX: case EMR_LINETO: {
            const TzpPoint p = ReadPointL(r);
            if (!r.Ok()) break;
            if (record.Type == EMR_MOVETOEX) FTarget.MoveTo(p);
            else FTarget.LineTo(p);
            break;
        }
        case EMR_RECTANGLE: case EMR_ELLIPSE: {
            const TzpRect box = ReadRectL(r);
            if (!r.Ok()) break;
            if (record.Type == EMR_RECTANGLE) FTarget.Rectangle(box);
            else FTarget.Ellipse(box);
            break;
        }
        case EMR_ROUNDRECT: {
            const TzpRect box = ReadRectL(r);
            const TzpSize corner = ReadSizeL(r);
            if (r.Ok()) FTarget.RoundRect(box, corner);
            break;
        }
        case EMR_ARC: case EMR_CHORD: case EMR_PIE: {
            const TzpRect box = ReadRectL(r);
            const TzpPoint start = ReadPointL(r), end = ReadPointL(r);
            if (!r.Ok()) break;
            if (record.Type == EMR_ARC) FTarget.Arc(box, start, end);
            if (record.Type == EMR_CHORD) FTarget.Chord(box, start, end);
            if (record.Type == EMR_PIE) FTarget.Pie(box, start, end);
            break;
        }

        case EMR_SELECTOBJECT: {
            const std::uint32_t h = r.U32();
            if (r.Ok()) SelectObject(h);
            break;
        }
        case EMR_DELETEOBJECT: {
            const std::uint32_t h = r.U32();
            if (r.Ok()) FObjects.erase(h);
            break;
        }
        case EMR_CREATEPEN: {
            const std::optional<TzpEmrCreatePen> log = ReadCreatePen(record.Data);
            if (log) CreateObject(log->Handle, TzpLogPen{log->Style, log->Width, log->Color & 0xFFFFFF, {}});
            break;
        }
        case EMR_EXTCREATEPEN: {
            const std::optional<TzpEmrExtCreatePen> ext = ReadExtCreatePen(record.Data);
            if (!ext || !ext->StyleEntries) break;
            TzpLogPen pen{ext->Style, ext->Width, ext->Color & 0xFFFFFF, {}};
            if ((pen.Style & PS_STYLE_MASK) == PS_USERSTYLE) pen.Dashes = *ext->StyleEntries;
            if (ext->BrushStyle == BS_NULL) pen.Style = (pen.Style & ~PS_STYLE_MASK) | PS_NULL;
            CreateObject(ext->Handle, pen);
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const std::optional<TzpEmrCreateBrush> log = ReadCreateBrushIndirect(record.Data);
            if (!log) break;
            TzpLogBrush brush{log->Style, log->Color & 0xFFFFFF, log->Style == BS_HATCHED ? log->Hatch : 0};
            if (brush.Style != BS_SOLID && brush.Style != BS_NULL && brush.Style != BS_HATCHED) brush.Style = BS_SOLID;
            CreateObject(log->Handle, brush);
            break;
        }
        case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
            // Patterns are drawn as a solid brush of their average colour.
            const std::optional<TzpEmrPatternBrush> pattern = ReadCreatePatternBrush(record.Data);
            if (!pattern) break;
            const std::optional<TzpDib> dib = ReadPatternBrushDib(record.Data, *pattern);
            TzpLogBrush brush;
            brush.Color = dib ? AverageColor(*dib) : RGBColor(128, 128, 128);
            CreateObject(pattern->Handle, brush);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            const std::optional<TzpEmrCreateFont> font = ReadExtCreateFontIndirectW(record.Data);
            if (font) CreateObject(font->Handle, font->Font);
            break;
        }
        case EMR_CREATEPALETTE: case EMR_CREATECOLORSPACE: case EMR_CREATECOLORSPACEW: {
            const std::uint32_t h = r.U32();
            if (r.Ok()) CreateObject(h, std::monostate{});
            break;
        }

        case EMR_EXTTEXTOUTW: Text(record, true); break;
        case EMR_EXTTEXTOUTA: Text(record, false); break;
        case EMR_BITBLT: case EMR_STRETCHBLT: Blt(record); break;
        case EMR_STRETCHDIBITS: StretchDib(record); break;
        case EMR_SETDIBITSTODEVICE: SetDibToDevice(record); break;

        case EMR_EXTSELECTCLIPRGN: Clip(record); break;
        case EMR_INTERSECTCLIPRECT: {
            const TzpRect rect = ReadRectL(r);
            if (r.Ok()) FTarget.IntersectClipRect(rect);
            break;
        }
        case EMR_EXCLUDECLIPRECT: {
            const TzpRect rect = ReadRectL(r);
            if (!r.Ok()) break;
            const TzpBoundsD d = MapRectBounds(FTarget.LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
            const TzpRegion region{{RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)}};
            FTarget.SelectClipRegion(&region, RGN_DIFF);
            break;
        }
        case EMR_FILLRGN: case EMR_PAINTRGN: FillRegion(record); break;
        case EMR_GDICOMMENT: {
            const std::uint32_t size = r.U32();
            if (r.Ok() && size <= r.Remaining()) FTarget.GdiComment(record.Data.subspan(12, size));
            break;
        }
        default:
            break;  // paths, palettes, colour management and the rest draw nothing here
    }
    return true;
}

void TzpEmfPlayer::Poly(std::uint32_t type, TzpLEReader r, bool small) {
    r.Skip(16);  // bounds
    const std::uint32_t count = r.U32();
    if (!r.Ok() || count > r.Remaining() / (small ? 4 : 8)) return;
    std::vector<TzpPoint> points(count);
    for (TzpPoint& p : points) p = small ? TzpPoint{r.I16(), r.I16()} : ReadPointL(r);
    switch (type) {
        case EMR_POLYGON16: case EMR_POLYGON: FTarget.Polygon(points); break;
        case EMR_POLYLINE16: case EMR_POLYLINE: FTarget.Polyline(points); break;
        case EMR_POLYBEZIER16: case EMR_POLYBEZIER: FTarget.PolyBezier(points); break;
        case EMR_POLYBEZIERTO16: case EMR_POLYBEZIERTO: FTarget.PolyBezierTo(points); break;
        default: FTarget.PolylineTo(points); break;
    }
}

void TzpEmfPlayer::PolyPoly(std::uint32_t type, TzpLEReader r, bool small) {
    r.Skip(16);  // bounds
    const std::uint32_t figures = r.U32();
    const std::uint32_t total = r.U32();
    if (!r.Ok() || figures > r.Remaining() / 4) return;
    std::vector<std::uint32_t> counts(figures);
    std::uint64_t sum = 0;
    for (std::uint32_t& c : counts) sum += (c = r.U32());
    if (!r.Ok() || sum != total || total > r.Remaining() / (small ? 4 : 8)) return;
    std::vector<TzpPoint> points(total);
    for (TzpPoint& p : points) p = small ? TzpPoint{r.I16(), r.I16()} : ReadPointL(r);
    if (type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYGON) FTarget.PolyPolygon(points, counts);
    else FTarget.PolyPolyline(points, counts);
}

// Point types: move to, line to, Bézier to, each may close its figure.
void TzpEmfPlayer::PolyDraw(TzpLEReader r, bool small) {
    enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
    r.Skip(16);
    const std::uint32_t count = r.U32();
    if (!r.Ok() || count > r.Remaining() / (small ? 5 : 9)) return;
    std::vector<TzpPoint> points(count);
    for (TzpPoint& p : points) p = small ? TzpPoint{r.I16(), r.I16()} : ReadPointL(r);
    std::vector<std::uint8_t> types(count);
    for (std::uint8_t& t : types) t = r.U8();
    if (!r.Ok()) return;
    TzpPoint figureStart = FTarget.State().CurrentPosition;
    for (std::uint32_t i = 0; i < count;) {
        const std::uint8_t kind = types[i] & ~PT_CLOSEFIGURE;
        std::uint32_t used = 1;
        if (kind == PT_MOVETO) {
            FTarget.MoveTo(points[i]);
            figureStart = points[i];
        } else if (kind == PT_LINETO) {
            FTarget.LineTo(points[i]);
        } else if (kind == PT_BEZIERTO && i + 3 <= count) {
            FTarget.PolyBezierTo(std::span<const TzpPoint>(points).subspan(i, 3));
            used = 3;
        }
        if (types[i + used - 1] & PT_CLOSEFIGURE) {
            FTarget.LineTo(figureStart);
        }
        i += used;
    }
}

void TzpEmfPlayer::Text(const TzpEmfRecord& record, bool wide) {
    TzpLEReader r = record.Fields();
    r.Skip(16 + 12);  // bounds, graphics mode, scales
    const TzpPoint reference = ReadPointL(r);
    const std::uint32_t chars = r.U32();
    const std::uint32_t offString = r.U32();
    const std::uint32_t options = r.U32();
    const TzpRect rect = ReadRectL(r);
    const std::uint32_t offDx = r.U32();
    if (!r.Ok()) return;
    TzpLEReader all(record.Data);
    const std::span<const std::uint8_t> raw = all.BytesAt(offString, std::size_t{chars} * (wide ? 2 : 1));
    if (!all.Ok()) return;
    std::u16string text;
    text.reserve(chars);
    for (std::size_t i = 0; i < chars; ++i) {
        text.push_back(wide ? static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)) : Cp1252ToUnicode(raw[i]));
    }
    // Advances: one per character, or x and y pairs with ETO_PDY.
    std::vector<std::int32_t> dx;
    const std::size_t step = (options & ETO_PDY) ? 8 : 4;
    if (offDx != 0 && all.HasAt(offDx, std::size_t{chars} * step)) {
        TzpLEReader d(record.Data, offDx);
        for (std::size_t i = 0; i < chars; ++i) {
            dx.push_back(d.I32());
            if (step == 8) d.I32();
        }
    }
    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    FTarget.ExtTextOut(reference, options & ~(ETO_PDY | ETO_NO_RECT), hasRect ? &rect : nullptr, text, dx);
}

void TzpEmfPlayer::Clip(const TzpEmfRecord& record) {
    TzpLEReader r = record.Fields();
    const std::uint32_t size = r.U32();
    const std::uint32_t mode = r.U32();
    if (!r.Ok()) return;
    const TzpRegion* initial = FInitialHasClip ? &FInitialClip : nullptr;
    if (size == 0) {
        if (mode == RGN_COPY) FTarget.SelectClipRegion(initial, RGN_COPY);
        return;
    }
    if (size > r.Remaining()) return;
    const std::optional<TzpRegion> region = ReadRgnData(record.Data.subspan(16, size));
    if (!region) return;
    // Metafile device units to the target's device units.
    const TzpAffine m = DeviceToTargetDevice();
    TzpRegion mapped;
    mapped.reserve(std::min(region->size(), kMaxRegionRects));
    for (const TzpRect& rect : *region) {
        if (rect.IsEmpty()) continue;
        const TzpBoundsD d = MapRectBounds(m, rect.left, rect.top, rect.right, rect.bottom);
        mapped.push_back({RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)});
    }
    if (initial != nullptr) {
        // The result must stay within the clip playing began with.
        const TzpRegion current = FTarget.State().HasClip ? FTarget.State().Clip : *initial;
        const TzpRegion combined = CombineRegions(mode == RGN_COPY ? TzpRegion{} : current, mapped, mode == RGN_COPY ? RGN_OR : mode);
        const TzpRegion within = CombineRegions(combined, *initial, RGN_AND);
        FTarget.SelectClipRegion(&within, RGN_COPY);
        return;
    }
    FTarget.SelectClipRegion(&mapped, mode);
}

void TzpEmfPlayer::FillRegion(const TzpEmfRecord& record) {
    TzpLEReader r = record.Fields();
    r.Skip(16);  // bounds
    const std::uint32_t size = r.U32();
    TzpLogBrush brush = FTarget.State().Brush;
    std::size_t dataAt = 8 + 16 + 4;
    if (record.Type == EMR_FILLRGN) {
        const std::uint32_t handle = r.U32();
        dataAt += 4;
        const auto it = FObjects.find(handle);
        if (IsStockHandle(handle)) brush = StockBrush(static_cast<TzpStockObject>(handle));
        else if (it != FObjects.end() && std::holds_alternative<TzpLogBrush>(it->second)) brush = std::get<TzpLogBrush>(it->second);
        else return;
    }
    if (!r.Ok() || size > r.Remaining()) return;
    const std::optional<TzpRegion> region = ReadRgnData(record.Data.subspan(dataAt, size));
    if (!region) return;
    // The rectangles are in metafile device units: fill them under that mapping.
    const TzpXForm world = FTarget.State().World;
    FTarget.SetWorldTransform(Multiply(FBase, FTargetWorld).ToXForm());
    for (const TzpRect& rect : NormalizeRegion(*region)) FTarget.FillRect(rect, brush);
    FTarget.SetWorldTransform(world);
}

}  // namespace emfplay

bool PlayEnhMetafile(TzpDeviceContext& target, const TzpEnhMetafile& metafile, const TzpRect& destination) {
    if (metafile.IsEmpty()) return false;
    emfplay::TzpEmfPlayer player(target, metafile);
    return player.Play(metafile, destination);
}

}  // namespace tolvane
