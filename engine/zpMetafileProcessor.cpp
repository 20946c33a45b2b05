// The metafile processor: the run's set-up, mapping, object table, state
// records and the record dispatch. Shapes, text and images are handled in
// the files named in zpMetafileProcessorRun.h.
#include "engine/zpMetafileProcessor.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/gdi/zpDibImage.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane {

namespace metaproc {

namespace {

// The reference device's resolution, kept within sane bounds for hostile headers.
double SaneDpi(double dpi) { return std::isfinite(dpi) && dpi >= 1 && dpi <= 100000 ? dpi : ScreenDPI; }

double Sane(double v) { return std::isfinite(v) ? v : 0; }

bool SaneXForm(const TzpXForm& x) {
    for (const float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) {
        if (!std::isfinite(v) || std::fabs(v) > 1e15f) return false;
    }
    return true;
}

// Miter limits are written as whole numbers by some writers and as floats by others.
float MiterLimitOf(std::uint32_t v) {
    if (v >= 0x3F800000u && v < 0x7F800000u) return std::bit_cast<float>(v);
    return static_cast<float>(std::min<std::uint32_t>(v, 1000000));
}

}  // namespace

TColor ToColor(TColorRef color) { return static_cast<TColor>(color & 0xFFFFFF); }

TzpMetafileRun::TzpMetafileRun(const TzpProcessorHost& host, const TzpTextMeasurer* measurer,
                               const TzpEmfHeader& header, int width, int height, double offsetY, double offsetX)
    : FHost(host),
      FMeasurer(measurer),
      FOffsetX(Sane(offsetX)),
      FOffsetY(Sane(offsetY)),
      FResX(static_cast<double>(ScreenDPI) / (host.InputXRes > 0 ? host.InputXRes : ScreenDPI)),
      FResY(static_cast<double>(ScreenDPI) / (host.InputYRes > 0 ? host.InputYRes : ScreenDPI)),
      FDpiX(SaneDpi(header.DpiX())),
      FDpiY(SaneDpi(header.DpiY())),
      FWidth(width),
      FHeight(height),
      FModel({std::max(0, width), std::max(0, height)}, static_cast<int>(std::lround(FDpiX)),
             static_cast<int>(std::lround(FDpiY))) {}

// ---- Mapping ----

TzpAffine TzpMetafileRun::PageTransform() const {
    return Multiply(LogicalToDeviceAffine(FModel.State(), FDpiX, FDpiY), DeviceToPage());
}

TzpAffine TzpMetafileRun::DeviceToPage() const { return {FResX, 0, 0, FResY, FOffsetX, FOffsetY}; }

TzpPointD TzpMetafileRun::MapPoint(double x, double y) const {
    double ox, oy;
    PageTransform().Map(x, y, ox, oy);
    return {Sane(ox), Sane(oy)};
}

TzpPoints TzpMetafileRun::MapPoints(std::span<const TzpPoint> points) const {
    const TzpAffine m = PageTransform();
    TzpPoints out;
    out.reserve(points.size());
    for (const TzpPoint& p : points) {
        double x, y;
        m.Map(p.x, p.y, x, y);
        out.push_back({Sane(x), Sane(y)});
    }
    return out;
}

TzpRectD TzpMetafileRun::MapRect(double left, double top, double right, double bottom) const {
    const TzpBoundsD b = MapRectBounds(PageTransform(), left, top, right, bottom);
    return {Sane(b.left), Sane(b.top), Sane(b.right), Sane(b.bottom)};
}

TzpIntRect TzpMetafileRun::DeviceRectToPage(const TzpRect& rect) const {
    const TzpAffine m = DeviceToPage();
    double l, t, r, b;
    m.Map(rect.left, rect.top, l, t);
    m.Map(rect.right, rect.bottom, r, b);
    return {RoundToInt32(l), RoundToInt32(t), RoundToInt32(r), RoundToInt32(b)};
}

// ---- Objects ----

TPen TzpMetafileRun::PagePen() const {
    const TzpLogPen& log = FModel.State().Pen;
    static constexpr TPenStyle kStyles[] = {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDot,
                                            TPenStyle::psDashDot, TPenStyle::psDashDotDot, TPenStyle::psClear,
                                            TPenStyle::psInsideFrame};
    TPen pen;
    pen.SetColor(ToColor(log.Color));
    const std::uint32_t style = log.Style & PS_STYLE_MASK;
    pen.SetStyle(style <= PS_INSIDEFRAME ? kStyles[style] : TPenStyle::psSolid);
    // A width of 0 is one pixel whatever the mapping; others are logical units.
    const double width = std::fabs(static_cast<double>(log.Width)) * PageTransform().MeanScale();
    pen.SetWidth(log.Width == 0 || !(width >= 1) ? 1 : RoundToInt32(std::min(width, 1e6)));
    return pen;
}

TBrush TzpMetafileRun::ToBrush(const TzpLogBrush& log, const std::shared_ptr<const TBitmap>& pattern) {
    TBrush brush;
    brush.SetColor(ToColor(log.Color));
    if (log.Style == BS_NULL) {
        brush.SetStyle(TBrushStyle::bsClear);
    } else if (log.Style == BS_HATCHED && log.Hatch <= HS_DIAGCROSS) {
        brush.SetStyle(static_cast<TBrushStyle>(static_cast<std::uint32_t>(TBrushStyle::bsHorizontal) + log.Hatch));
    }
    if (pattern != nullptr && log.Style != BS_NULL) {
        brush.SetColor(ToColor(pattern->AverageColor()));
        brush.SetBitmap(pattern);
    }
    return brush;
}

TBrush TzpMetafileRun::PageBrush() const { return ToBrush(FModel.State().Brush, FExtra.Pattern); }

void TzpMetafileRun::CreateObject(std::uint32_t handle, TzpObject object) {
    if (handle == 0 || handle > kMaxHandle) return;
    FObjects[handle] = std::move(object);
}

void TzpMetafileRun::SelectObject(std::uint32_t handle) {
    if (IsStockHandle(handle)) {
        const TzpStockKind kind = StockObjectKind(handle);
        FModel.SelectStockObject(static_cast<TzpStockObject>(handle));
        if (kind == TzpStockKind::Brush) FExtra.Pattern.reset();
        if (kind == TzpStockKind::Palette) FExtra.Palette = {};
        return;
    }
    const auto it = FObjects.find(handle);
    if (it == FObjects.end()) return;
    if (const auto* pen = std::get_if<TzpLogPen>(&it->second)) FModel.SetPen(*pen);
    if (const auto* brush = std::get_if<TzpBrushObject>(&it->second)) {
        FModel.SetBrush(brush->Log);
        FExtra.Pattern = brush->Pattern;
    }
    if (const auto* font = std::get_if<TzpLogFont>(&it->second)) FModel.SetFont(*font);
    if (const auto* palette = std::get_if<TzpPaletteObject>(&it->second)) FExtra.Palette = *palette;
}

void TzpMetafileRun::DeleteObject(std::uint32_t handle) {
    // The selection keeps its copy, as a device context does.
    FObjects.erase(handle);
}

// ---- Items ----

void TzpMetafileRun::Add(std::unique_ptr<TzpDocumentItem> item) {
    if (Full()) return;
    FHost.Items.push_back(std::move(item));
    ++FAdded;
}

void TzpMetafileRun::AddText(std::unique_ptr<TzpTextItem> item) {
    if (Full()) return;
    (FHost.SortText ? FHost.TextItems : FHost.Items).push_back(std::move(item));
    ++FAdded;
}

std::unique_ptr<TzpShapeItem> TzpMetafileRun::MakeShape(std::uint8_t kind, TzpPoints points) const {
    auto shape = std::make_unique<TzpShapeItem>();
    shape->Brush = PageBrush();
    shape->Pen = PagePen();
    shape->Kind = kind;
    shape->Points = std::move(points);
    return shape;
}

void TzpMetafileRun::AddShape(std::uint8_t kind, TzpPoints points) {
    if (!FHost.ShapeSwitch || points.empty()) return;
    Add(MakeShape(kind, std::move(points)));
}

// ---- State ----

void TzpMetafileRun::SaveDC() {
    if (FModel.SaveDC() != 0) FSavedExtra.push_back(FExtra);
}

void TzpMetafileRun::RestoreDC(std::int32_t level) {
    const std::size_t before = static_cast<std::size_t>(FModel.SaveDepth());
    FModel.RestoreDC(level);  // a level that was never saved changes nothing
    const std::size_t after = static_cast<std::size_t>(FModel.SaveDepth());
    if (after >= before || after >= FSavedExtra.size()) return;
    FExtra = FSavedExtra[after];
    FSavedExtra.resize(after);
    FTextOffset = 0;
    // The clip of the restored state, which may differ from the one in force.
    EmitWholeClip();
}

void TzpMetafileRun::MoveTo(TzpPoint point) {
    SetPosition(point);
    FFigureOpen = false;
}

void TzpMetafileRun::SetPosition(TzpPoint point) {
    FModel.MoveTo(point);
    FTextOffset = 0;
}

// ---- Mapping records ----

void TzpMetafileRun::ModifyWorldTransform(const TzpEmrWorldTransform& transform) {
    if (transform.Mode == MWT_IDENTITY) FModel.ModifyWorldTransform({}, MWT_IDENTITY);  // whatever the record holds
    else if (SaneXForm(transform.XForm)) FModel.ModifyWorldTransform(transform.XForm, transform.Mode);
}

void TzpMetafileRun::SetMiterLimit(std::uint32_t limit) { FModel.SetMiterLimit(MiterLimitOf(limit)); }

// ---- Object records ----

void TzpMetafileRun::CreatePen(const TzpEmrCreatePen& log) {
    CreateObject(log.Handle, TzpLogPen{log.Style & PS_STYLE_MASK, log.Width, log.Color & 0xFFFFFF, {}});
}

void TzpMetafileRun::ExtCreatePen(const TzpEmrExtCreatePen& ext) {
    // A cosmetic pen is one pixel wide whatever its width says.
    TzpLogPen pen{ext.Style, (ext.Style & PS_GEOMETRIC) == 0 ? 0 : ext.Width, ext.Color & 0xFFFFFF, {}};
    if (ext.BrushStyle == BS_NULL) pen.Style = (pen.Style & ~PS_STYLE_MASK) | PS_NULL;
    CreateObject(ext.Handle, pen);
}

void TzpMetafileRun::CreateBrushIndirect(const TzpEmrCreateBrush& log) {
    TzpBrushObject brush;
    brush.Log = {log.Style, log.Color & 0xFFFFFF, log.Hatch};
    if (brush.Log.Style != BS_HATCHED || brush.Log.Hatch > HS_DIAGCROSS) brush.Log.Hatch = 0;
    if (brush.Log.Style != BS_NULL && brush.Log.Style != BS_HATCHED) brush.Log.Style = BS_SOLID;
    CreateObject(log.Handle, brush);
}

void TzpMetafileRun::CreatePatternBrush(const TzpEmrPatternBrush& pattern, const std::optional<TzpDib>& dib) {
    TzpBrushObject brush;
    if (dib) {
        TzpPoint origin;
        const TzpRasterImage image = DibToImage(*dib, {0, 0, dib->Width, std::abs(dib->Height)}, origin);
        if (!image.IsNull() && TakePixels(image)) {
            auto bitmap = std::make_shared<TBitmap>();
            bitmap->SetImage(image);
            brush.Pattern = std::move(bitmap);
        }
    }
    CreateObject(pattern.Handle, std::move(brush));
}

void TzpMetafileRun::ExtCreateFontIndirectW(const TzpEmrCreateFont& font) { CreateObject(font.Handle, font.Font); }

void TzpMetafileRun::CreatePalette(const TzpEmrCreatePalette& palette) {
    if (palette.HasCounts) CreateObject(palette.Handle, TzpPaletteObject{palette.Version, palette.Entries});
}

// ---- Others ----

void TzpMetafileRun::GdiComment(const TzpEmrComment& comment) {
    // A finer clip goes with the clip record that follows; it leaves the
    // text record's portable form waiting.
    if (!comment.Cut) {
        if (auto fine = DecodeFineClip(comment.Data)) {
            FPendingFineClip = std::move(fine);
            return;
        }
    }
    // The tag: the comment's leading letters and digits (EMF+ data and
    // other comments make no items).
    if (const std::optional<TzpBlendMode> mode = ReadBlendModeComment(comment.Data)) {
        FNextBlend = *mode;
        return;
    }
    FPendingPortable = comment.Cut ? std::nullopt : DecodePortableText(comment.Data);
    FCommentTag.clear();
    for (const std::uint8_t c : comment.Data.first(std::min<std::size_t>(comment.Data.size(), 64))) {
        if (!std::isalnum(c)) break;
        FCommentTag.push_back(static_cast<char>(c));
    }
}

void TzpMetafileRun::EndOfFile() {
    auto eof = std::make_unique<TzpEOFItem>();
    eof->Last = true;
    Add(std::move(eof));
}

bool TzpMetafileRun::Record(const TzpEmfRecord& record) {
    DispatchEmfRecord(record, *this);
    return !Full();
}

}  // namespace metaproc

// ---- The processor ----

TzpMetafileProcessor::TzpMetafileProcessor(const TzpProcessorHost& host) : FHost(host) {}

TzpMetafileProcessor::TzpMetafileProcessor(const TzpProcessorHost& host, const TzpTextMeasurer& measurer)
    : FHost(host), FMeasurer(&measurer) {}

void TzpMetafileProcessor::Process(const TMetafile& metafile, double offsetY, double offsetX) {
    if (!metafile.HasRecording()) return;
    const TzpEnhMetafile& recording = metafile.Recording();
    Run(recording.Bytes(), recording.Header(), metafile.Width(), metafile.Height(), offsetY, offsetX);
}

void TzpMetafileProcessor::Process(const TzpEnhMetafile& metafile, double offsetY, double offsetX) {
    if (metafile.IsEmpty()) return;
    Run(metafile.Bytes(), metafile.Header(), metafile.WidthPixels(), metafile.HeightPixels(), offsetY, offsetX);
}

bool TzpMetafileProcessor::ProcessBytes(std::span<const std::uint8_t> bytes, double offsetY, double offsetX) {
    TzpEnhMetafile metafile;
    try {
        metafile = TzpEnhMetafile::FromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EzpMetafileError&) {
        return false;
    }
    Process(metafile, offsetY, offsetX);
    return true;
}

void TzpMetafileProcessor::Run(std::span<const std::uint8_t> bytes, const TzpEmfHeader& header, int width, int height,
                               double offsetY, double offsetX) {
    metaproc::TzpMetafileRun run(FHost, FMeasurer, header, width, height, offsetY, offsetX);
    try {
        EnumEnhMetafile(bytes, [&run](const TzpEmfRecord& record) { return run.Record(record); });
    } catch (const EzpMetafileError&) {
        // A chain that is not sound hands out nothing.
    }
}

}  // namespace tolvane
