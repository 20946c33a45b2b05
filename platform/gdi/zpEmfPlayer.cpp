// The metafile player: set-up, state and drawing records, clip; image
// records are in zpEmfPlayerImages.cpp.
#include "platform/gdi/zpEmfPlayer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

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
    // Values from 0x3F800000 up to, but not including, 0x7F800000 are bit patterns of finite
    // floats of at least 1.0. For example, 0x41200000 reads as 10.0, while the integer 10 stays
    // 10.0.
    if (v >= 0x3F800000u && v < 0x7F800000u) return std::bit_cast<float>(v);
    return static_cast<float>(v);
}

}  // namespace

bool TzpEmfPlayer::Play(const TzpEnhMetafile& metafile, const TzpRect& destination) {
    // The picture: the frame in metafile pixels, or the drawn bounds without one.
    // A frame edge is known to half a 0.01 mm step: a whole pixel that close is meant.
    const auto pixels = [](std::int32_t hundredths, double dpi) {
        // Frame units are hundredths of a millimetre, and 2540 of them make an inch. At 96 dpi,
        // 2117 gives 80.0126; the tolerance is 96/2540/2 ≈ 0.0189, so the value snaps to 80.
        const double v = hundredths * dpi / 2540;
        return std::fabs(v - std::round(v)) <= dpi / 2540 / 2 + 1e-9 ? std::round(v) : v;
    };
    double x0 = pixels(FHeader.Frame.left, FDpiX), x1 = pixels(FHeader.Frame.right, FDpiX);
    double y0 = pixels(FHeader.Frame.top, FDpiY), y1 = pixels(FHeader.Frame.bottom, FDpiY);
    if (!(x1 > x0 && y1 > y0)) {
        x0 = FHeader.Bounds.left;
        y0 = FHeader.Bounds.top;
        // Bounds are inclusive device pixels, so one is added to get the far edges.
        x1 = FHeader.Bounds.right + 1.0;
        y1 = FHeader.Bounds.bottom + 1.0;
    }
    if (!(x1 > x0 && y1 > y0) || destination.Width() == 0 || destination.Height() == 0) return false;
    const double sx = destination.Width() / (x1 - x0);
    const double sy = destination.Height() / (y1 - y0);
    // Maps the picture's corner (x0, y0) onto destination.left/top, scaled to the destination's
    // size. For example, a picture 80 pixels wide played into a width of 160 gives sx = 2.
    FBase = {sx, 0, 0, sy, destination.left - x0 * sx, destination.top - y0 * sy};

    // A failed save (level 0) plays nothing. The restore to this level after playback pairs with
    // this save.
    const int level = FTarget.SaveDC();
    if (level == 0) return false;
    // The target's own transforms and clip are captured before UpdateWorld replaces the world
    // transform. Every later world transform and clip mapping is built from these captured values.
    FTargetWorld = TzpAffine::FromXForm(FTarget.State().World);
    FTargetDevice = FTarget.LogicalToDeviceAffine();
    FInitialHasClip = FTarget.State().HasClip;
    FInitialClip = FTarget.State().Clip;
    ResetTargetState();
    UpdateWorld();
    // Every record is handed to DispatchEmfRecord, and returning true keeps the enumeration going
    // to the end.
    EnumEnhMetafile(metafile, [this](const TzpEmfRecord& record) {
        DispatchEmfRecord(record, *this);
        return true;
    });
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
    // The metafile's logical-to-device mapping is applied first, then the frame-to-destination
    // mapping, then the target's original world transform.
    FTarget.SetWorldTransform(Multiply(Multiply(model, FBase), FTargetWorld).ToXForm());
}

void TzpEmfPlayer::CreateObject(std::uint32_t handle, TzpPlayerObject object) {
    // Handle 0 and handles above kMaxHandle are ignored. A handle that is created again replaces
    // the earlier object.
    if (handle == 0 || handle > kMaxHandle) return;
    FObjects[handle] = std::move(object);
}

void TzpEmfPlayer::SelectObject(std::uint32_t handle) {
    if (IsStockHandle(handle)) {
        // Stock handles go to the target's stock objects, without looking in the table.
        FTarget.SelectStockObject(static_cast<TzpStockObject>(handle));
        return;
    }
    const auto it = FObjects.find(handle);
    if (it == FObjects.end()) return;
    if (const auto* pen = std::get_if<TzpLogPen>(&it->second)) FTarget.SetPen(*pen);
    if (const auto* brush = std::get_if<TzpLogBrush>(&it->second)) FTarget.SetBrush(*brush);
    // Unknown handles are ignored. Palettes and colour spaces are stored as std::monostate, so
    // selecting them changes nothing.
    if (const auto* font = std::get_if<TzpLogFont>(&it->second)) FTarget.SetFont(*font);
}

// ---- Mapping and state ----

void TzpEmfPlayer::ModifyWorldTransform(const TzpEmrWorldTransform& transform) {
    // A transform with any non-finite element is dropped, leaving the mapping as it was.
    if (!Finite(transform.XForm)) return;
    FModel.ModifyWorldTransform(transform.XForm, transform.Mode);
    UpdateWorld();
}

void TzpEmfPlayer::SaveDC() {
    // The model is saved only when the target's save succeeds, so both stacks and FModelDepth stay
    // in step.
    if (FTarget.SaveDC() != 0) {
        FModel.SaveDC();
        ++FModelDepth;
    }
}

void TzpEmfPlayer::RestoreDC(std::int32_t n) {
    // Turns n into a count of levels to pop. A negative n is relative and is ignored if it goes
    // deeper than FModelDepth; a positive n is absolute. For example, at depth 3, n = 2 pops 2
    // levels, n = −1 pops 1, and 0 or 4 pops none.
    const int back = n < 0 ? (n < -FModelDepth ? 0 : -n) : (n > 0 && n <= FModelDepth ? FModelDepth - n + 1 : 0);
    if (back == 0) return;
    FTarget.RestoreDC(-back);
    FModel.RestoreDC(-back);
    FModelDepth -= back;
    // Restoring the model can change its mapping, so the target's world transform is rebuilt.
    UpdateWorld();
}

void TzpEmfPlayer::SetMiterLimit(std::uint32_t limit) { FTarget.SetMiterLimit(MiterLimitOf(limit)); }

// ---- Objects ----

void TzpEmfPlayer::CreatePen(const TzpEmrCreatePen& log) {
    // Only the low 24 bits of the colour are kept.
    CreateObject(log.Handle, TzpLogPen{log.Style, log.Width, log.Color & 0xFFFFFF, {}});
}

void TzpEmfPlayer::ExtCreatePen(const TzpEmrExtCreatePen& ext) {
    // A record without style entries creates no object, so its handle stays unset.
    if (!ext.StyleEntries) return;
    TzpLogPen pen{ext.Style, ext.Width, ext.Color & 0xFFFFFF, {}};
    if ((pen.Style & PS_STYLE_MASK) == PS_USERSTYLE) pen.Dashes = *ext.StyleEntries;
    // A null brush makes the pen draw nothing: its style becomes PS_NULL while the bits outside
    // PS_STYLE_MASK are kept.
    if (ext.BrushStyle == BS_NULL) pen.Style = (pen.Style & ~PS_STYLE_MASK) | PS_NULL;
    CreateObject(ext.Handle, pen);
}

void TzpEmfPlayer::CreateBrushIndirect(const TzpEmrCreateBrush& log) {
    TzpLogBrush brush{log.Style, log.Color & 0xFFFFFF, log.Style == BS_HATCHED ? log.Hatch : 0};
    // The hatch index is kept only for hatched brushes, and any other style than solid, null or
    // hatched becomes solid.
    if (brush.Style != BS_SOLID && brush.Style != BS_NULL && brush.Style != BS_HATCHED) brush.Style = BS_SOLID;
    CreateObject(log.Handle, brush);
}

// Patterns are drawn as a solid brush of their average colour.
void TzpEmfPlayer::CreatePatternBrush(const TzpEmrPatternBrush& pattern, const std::optional<TzpDib>& bitmap) {
    TzpLogBrush brush;
    // Without a bitmap, the pattern falls back to mid grey.
    brush.Color = bitmap ? AverageColor(*bitmap) : RGBColor(128, 128, 128);
    CreateObject(pattern.Handle, brush);
}

void TzpEmfPlayer::ExtCreateFontIndirectW(const TzpEmrCreateFont& font) { CreateObject(font.Handle, font.Font); }

// A placeholder object keeps the handle occupied, so selecting it later does nothing.
void TzpEmfPlayer::CreatePalette(const TzpEmrCreatePalette& palette) { CreateObject(palette.Handle, std::monostate{}); }

void TzpEmfPlayer::CreateColorSpace(std::uint32_t handle) { CreateObject(handle, std::monostate{}); }

// ---- Drawing ----

void TzpEmfPlayer::Box(const TzpEmrBox& box) {
    switch (box.Type) {
        case EMR_RECTANGLE: FTarget.Rectangle(box.Box); break;
        case EMR_ELLIPSE: FTarget.Ellipse(box.Box); break;
        case EMR_ROUNDRECT: FTarget.RoundRect(box.Box, box.Corner); break;
        case EMR_ARC: FTarget.Arc(box.Box, box.Start, box.End); break;
        case EMR_CHORD: FTarget.Chord(box.Box, box.Start, box.End); break;
        case EMR_PIE: FTarget.Pie(box.Box, box.Start, box.End); break;
        default: break;
    }
}

void TzpEmfPlayer::Poly(const TzpEmrPoly& poly) {
    const std::vector<TzpPoint>& points = poly.Points;
    switch (poly.Type) {
        case EMR_POLYGON: FTarget.Polygon(points); break;
        case EMR_POLYLINE: FTarget.Polyline(points); break;
        case EMR_POLYBEZIER: FTarget.PolyBezier(points); break;
        case EMR_POLYBEZIERTO: FTarget.PolyBezierTo(points); break;
        // Any other poly type is drawn as a polyline from the current position.
        default: FTarget.PolylineTo(points); break;
    }
}

void TzpEmfPlayer::PolyPoly(const TzpEmrPolyPoly& poly) {
    if (poly.Type == EMR_POLYPOLYGON) FTarget.PolyPolygon(poly.Points, poly.Counts);
    else FTarget.PolyPolyline(poly.Points, poly.Counts);
}

// Point types: move to, line to, Bézier to, each may close its figure.
void TzpEmfPlayer::PolyDraw(const TzpEmrPolyDraw& draw) {
    enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
    const std::vector<TzpPoint>& points = draw.Points;
    const std::vector<std::uint8_t>& types = draw.Types;
    const std::size_t count = points.size();
    // A close flag before any move-to returns to the position the record started from.
    TzpPoint figureStart = FTarget.State().CurrentPosition;
    for (std::size_t i = 0; i < count;) {
        // PT_MOVETO is 6, so it is compared after the close bit is cleared, not tested as a single
        // bit.
        const std::uint8_t kind = types[i] & ~PT_CLOSEFIGURE;
        std::size_t used = 1;
        if (kind == PT_MOVETO) {
            FTarget.MoveTo(points[i]);
            figureStart = points[i];
        } else if (kind == PT_LINETO) {
            FTarget.LineTo(points[i]);
        } else if (kind == PT_BEZIERTO && i + 3 <= count) {
            FTarget.PolyBezierTo(std::span<const TzpPoint>(points).subspan(i, 3));
            used = 3;
        }
        // The close flag is read from the last point this step used, which for a Bézier is its end
        // point.
        if (types[i + used - 1] & PT_CLOSEFIGURE) {
            FTarget.LineTo(figureStart);
        }
        i += used;
    }
}

void TzpEmfPlayer::ExtTextOut(const TzpEmrExtTextOut& text) {
    const bool hasRect = (text.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    // The rectangle is passed only when the opaque or clipped option uses it. The ETO_PDY and
    // ETO_NO_RECT bits are cleared before the options reach the target.
    FTarget.ExtTextOut(text.Reference, text.Options & ~(ETO_PDY | ETO_NO_RECT), hasRect ? &text.Rect : nullptr,
                       text.Text, text.Dx);
}

void TzpEmfPlayer::GdiComment(const TzpEmrComment& comment) {
    // A blend mode goes with the alpha blend it announces (which announces it again to a recorder).
    if (const std::optional<TzpBlendMode> mode = ReadBlendModeComment(comment.Data)) {
        FNextBlend = *mode;
        return;
    }
    // Comments marked Cut are not forwarded to the target.
    if (!comment.Cut) FTarget.GdiComment(comment.Data);
}

// ---- Clip and region fills ----

void TzpEmfPlayer::ExcludeClipRect(const TzpRect& rect) {
    // The rectangle is mapped through the target's current logical-to-device mapping, which
    // includes the world transform UpdateWorld set. The bounding box of the result is rounded to
    // whole pixels and subtracted from the clip.
    const TzpBoundsD d = MapRectBounds(FTarget.LogicalToDeviceAffine(), rect.left, rect.top, rect.right, rect.bottom);
    const TzpRegion region{{RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)}};
    FTarget.SelectClipRegion(&region, RGN_DIFF);
}

void TzpEmfPlayer::SelectClipRegion(const TzpEmrClipRegion& clip) {
    const std::uint32_t mode = clip.Mode;
    const TzpRegion* initial = FInitialHasClip ? &FInitialClip : nullptr;
    if (!clip.Region) {
        // A missing region with RGN_COPY resets the clip to the one playing began with, or to no
        // clip. Any other mode without a region is ignored.
        if (mode == RGN_COPY) FTarget.SelectClipRegion(initial, RGN_COPY);
        return;
    }
    // Metafile device units to the target's device units.
    const TzpAffine m = DeviceToTargetDevice();
    TzpRegion mapped;
    mapped.reserve(std::min(clip.Region->size(), kMaxRegionRects));
    for (const TzpRect& rect : *clip.Region) {
        if (rect.IsEmpty()) continue;
        const TzpBoundsD d = MapRectBounds(m, rect.left, rect.top, rect.right, rect.bottom);
        // Each rectangle becomes the rounded bounding box of its mapped corners, so a rotated
        // mapping widens it.
        mapped.push_back({RoundToInt32(d.left), RoundToInt32(d.top), RoundToInt32(d.right), RoundToInt32(d.bottom)});
    }
    if (initial != nullptr) {
        // The result must stay within the clip playing began with.
        const TzpRegion current = FTarget.State().HasClip ? FTarget.State().Clip : *initial;
        // RGN_COPY is done as an OR onto an empty region; other modes combine with the current
        // clip, or with the initial one if none is set.
        const TzpRegion combined = CombineRegions(mode == RGN_COPY ? TzpRegion{} : current, mapped, mode == RGN_COPY ? RGN_OR : mode);
        const TzpRegion within = CombineRegions(combined, *initial, RGN_AND);
        FTarget.SelectClipRegion(&within, RGN_COPY);
        return;
    }
    FTarget.SelectClipRegion(&mapped, mode);
}

void TzpEmfPlayer::FillRegion(const TzpEmrFillRegion& fill) {
    TzpLogBrush brush = FTarget.State().Brush;
    if (fill.Brush) {
        const std::uint32_t handle = *fill.Brush;
        const auto it = FObjects.find(handle);
        if (IsStockHandle(handle)) brush = StockBrush(static_cast<TzpStockObject>(handle));
        else if (it != FObjects.end() && std::holds_alternative<TzpLogBrush>(it->second)) brush = std::get<TzpLogBrush>(it->second);
        else return;
    }
    // The rectangles are in metafile device units: fill them under that mapping.
    const TzpXForm world = FTarget.State().World;
    // Only the frame and target transforms apply while filling, since the metafile's own mapping
    // is not used for device-unit rectangles. The saved world transform is put back after the
    // loop.
    FTarget.SetWorldTransform(Multiply(FBase, FTargetWorld).ToXForm());
    for (const TzpRect& rect : NormalizeRegion(fill.Region)) FTarget.FillRect(rect, brush);
    FTarget.SetWorldTransform(world);
}

}  // namespace emfplay

bool PlayEnhMetafile(TzpDeviceContext& target, const TzpEnhMetafile& metafile, const TzpRect& destination) {
    // An empty metafile plays nothing and leaves the target untouched.
    if (metafile.IsEmpty()) return false;
    emfplay::TzpEmfPlayer player(target, metafile);
    return player.Play(metafile, destination);
}

}  // namespace tolvane
