/*
 * Draws each page's items onto a metafile canvas in fine logical units, which a world transform
 * scales to output pixels, then plays the recording back onto an RGB image that derived engines
 * encode and save through a page pipeline. StartDocOutput builds the metafile, the sized-font
 * cache, the pipeline and one compressor slot per pipeline job, and FinishDocOutput releases them.
 * StartPageOutput sizes the picture, opens the canvas, sets the transform and paints the
 * background. The item entry points return early while no canvas is open. FinishPageOutput closes
 * the canvas before a derived engine renders the image and queues the file, and each queued page
 * holds back its end-of-page event until its bytes have been delivered.
 */
#include "writers/zpCstGfxEng.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "engine/zpTextOutlines.h"
#include "base/zpPDFLimits.h"
#include "platform/fonts/zpFontMeasurer.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpEmfPlayer.h"

namespace tolvane {

namespace {

// Logical units per page pixel: every coordinate is multiplied by this before drawing and the
// world transform divides it out again, so sub-pixel positions survive integer logical
// coordinates.
constexpr double kFine = kOutputFineUnits;

// Rounds to the nearest integer and clamps to ±2147483647 before the cast, so a far-off coordinate
// such as 3e9 becomes 2147483647 instead of overflowing int32.
std::int32_t ToLogical(double v) {
    const double r = std::round(v);
    return static_cast<std::int32_t>(std::clamp(r, -2147483647.0, 2147483647.0));
}

}  // namespace

TzpCustomGraphicsEngine::TzpCustomGraphicsEngine() = default;
TzpCustomGraphicsEngine::~TzpCustomGraphicsEngine() = default;

// The base name gets the page number and then the extension: "out", page 3 and extension "bmp"
// give "out3.bmp". An OnNeedFileName handler may rewrite the name before the extension is added.
std::string TzpCustomGraphicsEngine::PageFileName() {
    std::string name = FileName() + std::to_string(CurrentPage());
    if (OnNeedFileName) OnNeedFileName(*this, name, CurrentPage());
    return name + "." + FileExtension();
}

// The old pipeline is destroyed before the new one is built. The compressor slots number one per
// pipeline job and start empty, to be filled on demand by SlotCompressor.
void TzpCustomGraphicsEngine::StartDocOutput() {
    FOutputCanvas.reset();
    FOutputMetafile = std::make_unique<TMetafile>();
    FSizedFonts = std::make_unique<TzpSizedFontCache>();
    FPipeline.reset();
    FPipeline = std::make_unique<TzpPagePipeline>(FJobs);
    FCompressors.clear();
    FCompressors.resize(static_cast<std::size_t>(FPipeline->Jobs()));
}

void TzpCustomGraphicsEngine::FinishDocOutput() {
    FOutputCanvas.reset();
    FOutputMetafile.reset();
    FSizedFonts.reset();
    FPipeline.reset();
    FCompressors.clear();
}

// DeferEndPage runs before queuing. The wrapped deliver calls the caller's deliver and then
// FireDeferredEndPage, so the page's end event follows the writing of its bytes.
void TzpCustomGraphicsEngine::QueuePage(TzpPagePipeline::TzpEncode encode, TzpPagePipeline::TzpDeliver deliver) {
    DeferEndPage();
    FPipeline->Queue(std::move(encode), [this, deliver = std::move(deliver)](Bytes&& encoded) {
        deliver(std::move(encoded));
        FireDeferredEndPage();
    });
}

// The page file name is computed now and captured by value, so it names the page being queued,
// whatever page is current when the encoded bytes are delivered.
void TzpCustomGraphicsEngine::QueuePageFile(TzpPagePipeline::TzpEncode encode) {
    if (Preferences().OutputToUserStream) {
        QueuePage(std::move(encode), [this](Bytes&& file) { AppendToUserStream(file); });
        return;
    }
    QueuePage(std::move(encode), [this, name = PageFileName()](Bytes&& file) { SaveOutputFile(name, file); });
}

// at() throws std::out_of_range for a slot at or above the job count. A slot's compressor is
// created on first use and then reused until the document ends.
TzpZlibCompressor& TzpCustomGraphicsEngine::SlotCompressor(std::size_t slot) {
    std::unique_ptr<TzpZlibCompressor>& compressor = FCompressors.at(slot);
    if (!compressor) compressor = std::make_unique<TzpZlibCompressor>();
    return *compressor;
}

// Does nothing when no pipeline exists, that is, outside StartDocOutput and FinishDocOutput.
void TzpCustomGraphicsEngine::FlushPageOutput() {
    if (FPipeline) FPipeline->Flush();
}

// Without a current page item the page gets no canvas, so every item method returns early.
void TzpCustomGraphicsEngine::StartPageOutput() {
    const TzpPageItem* page = CurrentPageItem();
    if (page == nullptr) return;
    if (!FOutputMetafile) FOutputMetafile = std::make_unique<TMetafile>();
    // The picture covers the page's exact size at the output scale, as a
    // direct rendering at that resolution would (A4 at 192 dpi: 1587 x 2245).
    const double outWidth = std::max(1.0, std::round(page->Settings.WidthPixels() * FScaleX));
    const double outHeight = std::max(1.0, std::round(page->Settings.HeightPixels() * FScaleY));
    // The negated test also rejects a NaN product, since any comparison with NaN is false.
    if (!(outWidth * outHeight <= static_cast<double>(kMaxOutputPixels)))
        throw ELimitExceeded(LimitMessage("output picture pixels", kMaxOutputPixels));
    FOutputSize = {static_cast<std::int32_t>(outWidth), static_cast<std::int32_t>(outHeight)};
    // The page's geometry uses these copies of the scale from here until the page ends.
    FPixelScaleX = FScaleX;
    FPixelScaleY = FScaleY;

    FOutputCanvas.reset();
    // The metafile is cleared and resized before the canvas opens on it, so the recording holds
    // only this page.
    FOutputMetafile->Clear();
    FOutputMetafile->SetWidth(FOutputSize.cx);
    FOutputMetafile->SetHeight(FOutputSize.cy);
    FOutputCanvas = std::make_unique<TMetafileCanvas>(*FOutputMetafile);
    TzpDeviceContext& dc = DC();
    dc.SetTextMeasurer(FontMeasurer());
    // The transform maps fine units to output pixels: at FScaleX 2, page x 10 is drawn at logical
    // 10·kFine and lands on output pixel 20.
    dc.SetWorldTransform({static_cast<float>(FPixelScaleX / kFine), 0, 0, static_cast<float>(FPixelScaleY / kFine), 0, 0});
    dc.SetBkMode(TRANSPARENT);
    DrawBackground();
}

void TzpCustomGraphicsEngine::DrawBackground() {
    TzpDeviceContext& dc = DC();
    // The output size is divided back by the scale to get page pixels, matching the transform set
    // in StartPageOutput.
    const double width = FOutputSize.cx / FPixelScaleX, height = FOutputSize.cy / FPixelScaleY;
    dc.FillRect({0, 0, FineX(width), FineY(height)}, TzpLogBrush{BS_SOLID, ColorToRGB(BackgroundColor()), 0});
    const TGraphic* image = BackgroundImage();
    if (image == nullptr || image->Empty()) return;
    const int w = image->Width(), h = image->Height();
    const auto draw = [&](double x, double y) { image->Draw(dc, {FineX(x), FineY(y), FineX(x + w), FineY(y + h)}); };
    using enum TzpBackgroundDisplayType;
    const TzpBackgroundDisplayType type = BackgroundImageDisplayType();
    if (type == dtTile) {
        // A tiny tile on a large page would mean millions of copies.
        constexpr double kMaxTiles = 100000;
        // The tile count is checked before drawing. On a 1000×1000 page a 2×2 tile needs 500·500 =
        // 250000 copies, over the limit, so only the background colour is drawn.
        if (std::ceil(width / w) * std::ceil(height / h) > kMaxTiles) return;
        // Tiles start at the page origin; the last row and column may run past the page edge.
        for (double y = 0; y < height; y += h)
            for (double x = 0; x < width; x += w) draw(x, y);
        return;
    }
    // Placement uses integer page sizes. On an 800-wide page a 300-wide image gets x = 250 when
    // centred and x = 500 when right-aligned, and the position is negative when the image is
    // larger than the page. Any other display type draws the image at its own size at the top-left
    // corner.
    const int pageW = static_cast<int>(std::lround(width)), pageH = static_cast<int>(std::lround(height));
    int x = 0, y = 0;
    if (type == dtTopCenter || type == dtCenter || type == dtBottomCenter) x = (pageW - w) / 2;
    if (type == dtTopRight || type == dtCenterRight || type == dtBottomRight) x = pageW - w;
    if (type == dtCenterLeft || type == dtCenter || type == dtCenterRight) y = (pageH - h) / 2;
    if (type == dtBottomLeft || type == dtBottomCenter || type == dtBottomRight) y = pageH - h;
    draw(x, y);
}

// Closing the canvas ends the recording, which RenderOutputImage needs before playback. The BMP
// engine calls this first.
void TzpCustomGraphicsEngine::FinishPageOutput() { CloseOutputCanvas(); }

void TzpCustomGraphicsEngine::CloseOutputCanvas() { FOutputCanvas.reset(); }

// Frees the recording once the page image has been rendered, ahead of the next page's Clear in
// StartPageOutput.
void TzpCustomGraphicsEngine::ClearOutputMetafile() {
    if (FOutputMetafile) FOutputMetafile->Clear();
}

TzpRasterImage TzpCustomGraphicsEngine::RenderOutputImage() {
    TzpRasterImage image(FOutputSize.cx, FOutputSize.cy, TzpRasterFormat::rfRGB32);
    // A null image means the pixels could not be allocated, and this is reported as the
    // output-pixel limit.
    if (image.IsNull()) throw ELimitExceeded(LimitMessage("output picture pixels", kMaxOutputPixels));
    // The image starts white. The page's own background colour comes from the recording, and a
    // page with no recording stays plain white.
    image.Fill(MakePixel(255, 255, 255));
    if (FOutputMetafile && FOutputMetafile->HasRecording()) {
        TzpBitmapDC dc(image);
        if (FSizedFonts) {
            // Faces of font registrations that ended since the last page are let go.
            FSizedFonts->ReleaseUnheld();
            dc.UseSizedFontCache(*FSizedFonts);
        }
        PlayEnhMetafile(dc, FOutputMetafile->Recording(), {0, 0, FOutputSize.cx, FOutputSize.cy});
        dc.Flush();
    }
    return image;
}

// The synchronous counterpart of QueuePageFile: the name is taken and the bytes are written at
// call time.
void TzpCustomGraphicsEngine::SavePage(std::span<const std::uint8_t> bytes) {
    if (Preferences().OutputToUserStream)
        AppendToUserStream(bytes);
    else
        SaveOutputFile(PageFileName(), bytes);
}

// ---- Geometry ----

std::int32_t TzpCustomGraphicsEngine::FineX(double x) const { return ToLogical(x * kFine); }
std::int32_t TzpCustomGraphicsEngine::FineY(double y) const { return ToLogical(y * kFine); }

// Normalises the two corners, then pulls right and bottom in by one output pixel expressed in fine
// units, never past left or top. At scale 1 a box from 10 to 20 ends at fine(20) − kFine, output
// pixel 19.
TzpRect TzpCustomGraphicsEngine::ShapeBox(const TzpPointD& a, const TzpPointD& b) const {
    TzpRect r{FineX(std::min(a.X, b.X)), FineY(std::min(a.Y, b.Y)), FineX(std::max(a.X, b.X)),
              FineY(std::max(a.Y, b.Y))};
    r.right = std::max(r.left, r.right - ToLogical(kFine / FPixelScaleX));
    r.bottom = std::max(r.top, r.bottom - ToLogical(kFine / FPixelScaleY));
    return r;
}

void TzpCustomGraphicsEngine::UsePen(const TPen& pen) {
    TzpLogPen logPen = pen.ToLogPen();
    // The pen is at least one page pixel wide, in fine units, so it scales with the output like
    // everything else.
    logPen.Width = ToLogical(std::max(pen.Width(), 1) * kFine);
    DC().SetPen(logPen);
}

void TzpCustomGraphicsEngine::UseBrush(const std::optional<TBrush>& brush) {
    // With no brush a null brush is selected, and the shape's interior is left unfilled.
    DC().SetBrush(brush ? brush->ToLogBrush() : TzpLogBrush{BS_NULL, 0, 0});
}

void TzpCustomGraphicsEngine::UseShapeTools(const TzpShapeItem& item) {
    UsePen(item.Pen);
    UseBrush(item.Brush);
    DC().SetBkMode(TRANSPARENT);
}

// ---- Text ----

void TzpCustomGraphicsEngine::RenderTextItem(const TzpTextItem& item) {
    // Outlines take precedence: when the engine writes portable text, an item that asks for
    // outlines, or that cannot be held as text, becomes polygons. After that a portable run is
    // tried, and otherwise the first line is drawn as text.
    if (!FOutputCanvas || item.Lines.empty()) return;
    if (WritesPortableText() && (WritesOutlines(item) || !HoldsText(item))) {
        RenderTextOutlines(item);
        return;
    }
    if (item.Portable && WritesPortableText()) {
        RenderPortableText(item);
        return;
    }
    // Only the first line is drawn; other entries in Lines are not used here.
    const std::u16string& source = item.Lines.front();
    // Glyph indices are drawn as they are: no variables in them.
    const std::u16string text = item.GlyphIndices ? source : CalcVariables(source, true);
    if (text.empty()) return;
    TzpDeviceContext& dc = DC();

    TzpLogFont font = item.Font.ToLogFont();
    // The height is set in fine units so that the world transform scales the font. Escapement is
    // in tenths of a degree, so 45 becomes 450.
    font.Height = ToLogical(item.Font.HeightF() * kFine);
    font.Escapement = font.Orientation = item.Angle * 10;
    font.OutPrecision = 7;  // TrueType faces only
    dc.SetFont(font);
    dc.SetTextColor(ColorToRGB(item.Font.Color()));
    dc.SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
    const TzpPoint at = Fine({item.X, item.Y});

    // The background: none for a clear brush or one of the window colour,
    // the brush colour behind the text for a solid one, a hatched box.
    const TBrush& brush = item.Brush;
    // A hatched box behind the text is drawn only for unrotated text. Rotated text with a hatched
    // brush falls through to the checks below.
    const bool hatched = brush.Style() != TBrushStyle::bsSolid && brush.Style() != TBrushStyle::bsClear;
    if (hatched && item.Angle == 0) {
        const TzpSize extent = dc.GetTextExtent(text);
        dc.FillRect({at.x, at.y, at.x + extent.cx, at.y + extent.cy}, brush.ToLogBrush());
        dc.SetBkMode(TRANSPARENT);
    } else if (brush.Style() == TBrushStyle::bsClear || ColorToRGB(brush.Color()) == ColorToRGB(clWindow)) {
        dc.SetBkMode(TRANSPARENT);
    } else {
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(ColorToRGB(brush.Color()));
    }

    // The page's advances, while the text is the one they were measured for.
    std::vector<std::int32_t> dx;
    // The page's advances are used only when variable substitution left the text unchanged and
    // there is one advance per UTF-16 unit.
    if (text == source && item.Advances.size() == text.size()) {
        dx.reserve(text.size());
        double position = 0;
        for (const double advance : item.Advances) {
            // Each dx is a difference of rounded running positions, so rounding never accumulates.
            // With one unit per pixel, advances 1.4, 1.4, 1.4 give positions 1.4, 2.8, 4.2, which
            // round to 1, 3, 4, so dx is 1, 2, 1 for a total of 4.
            const std::int32_t from = ToLogical(position * kFine);
            position += advance;
            dx.push_back(ToLogical(position * kFine) - from);
        }
    }
    WriteTextOut(item, at, text, dx, item.GlyphIndices);
}

void TzpCustomGraphicsEngine::WriteTextOut(const TzpTextItem& item, const TzpPoint& at, std::u16string_view text,
                                      const std::vector<std::int32_t>& dx, bool glyphIndices) {
    TzpDeviceContext& dc = DC();
    const std::uint32_t glyphs = glyphIndices ? ETO_GLYPH_INDEX : 0u;
    if (item.Clipped()) {
        const TzpRectD& c = item.ClipRect();
        // The clip is in fine units, the same space as the text position.
        const TzpRect clip{FineX(c.Left), FineY(c.Top), FineX(c.Right), FineY(c.Bottom)};
        dc.ExtTextOut(at, ETO_CLIPPED | glyphs, &clip, text, dx);
    } else {
        dc.ExtTextOut(at, glyphs, nullptr, text, dx);
    }
    // Resetting to TRANSPARENT keeps an OPAQUE background set for this text from spreading to
    // later drawing.
    dc.SetBkMode(TRANSPARENT);
}

// The portable run on the item's baseline (the face drawn here may be
// taller or shorter than the page's), each character at its advance.
// Backgrounds stay with the drawn form: a portable run has a clear one.
void TzpCustomGraphicsEngine::RenderPortableText(const TzpTextItem& item) {
    const TzpPortableRun& run = *item.Portable;
    if (run.Text.empty()) return;
    TzpDeviceContext& dc = DC();
    const double baseline = BaselineOffset(item.Font);
    const double angle = item.Angle * std::numbers::pi / 180;
    // Y grows downward, hence the negated sine.
    const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline
    // The origin moves Lead along the baseline and the baseline offset across it. At 0° it is
    // (X+Lead, Y+baseline); at 90° it is (X+baseline, Y−Lead).
    const TzpPointD origin{item.X + ux * run.Lead - uy * baseline, item.Y + uy * run.Lead + ux * baseline};

    TFont face = item.Font;
    // An empty family falls back to the face name for the run's generic family.
    face.SetName(run.Family.empty() ? std::string(GenericFaceName(run.Generic)) : run.Family);
    TzpLogFont font = face.ToLogFont();
    font.Height = ToLogical(item.Font.HeightF() * kFine);
    font.Escapement = font.Orientation = item.Angle * 10;
    font.OutPrecision = 7;
    dc.SetFont(font);
    dc.SetTextColor(ColorToRGB(item.Font.Color()));
    dc.SetTextAlign(TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    dc.SetBkMode(TRANSPARENT);
    std::vector<std::int32_t> dx;
    dx.reserve(run.Advances.size());
    double position = 0;
    for (const double advance : run.Advances) {
        const std::int32_t from = ToLogical(position * kFine);
        position += advance;
        dx.push_back(ToLogical(position * kFine) - from);
    }
    WriteTextOut(item, Fine(origin), run.Text, dx, false);
}

// The glyphs as polygons in the text colour, under the item's clip too.
void TzpCustomGraphicsEngine::RenderTextOutlines(const TzpTextItem& item) {
    const TzpPolyPolygonItem polygons =
        OutlinePolygons(TextOutlines(item, BaselineOffset(item.Font)), item, kOutlineTolerance);
    if (polygons.PolygonCount() == 0) return;
    if (!item.Clipped()) {
        RenderPolyPolygonItem(polygons);
        return;
    }
    TzpDeviceContext& dc = DC();
    // The item's clip is ANDed with the current clip inside a saved state, so it does not outlast
    // this item. A failed save (0) is not restored.
    const int saved = dc.SaveDC();
    const TzpRectD& c = item.ClipRect();
    // Clip regions are in device pixels, so page pixels are multiplied by the pixel scale and not
    // by kFine.
    const TzpRegion clip{{ToLogical(c.Left * FPixelScaleX), ToLogical(c.Top * FPixelScaleY),
                          ToLogical(c.Right * FPixelScaleX), ToLogical(c.Bottom * FPixelScaleY)}};
    dc.SelectClipRegion(&clip, RGN_AND);
    RenderPolyPolygonItem(polygons);
    if (saved != 0) dc.RestoreDC(saved);
}

// ---- Images ----

void TzpCustomGraphicsEngine::RenderImageItem(const TzpImageItem& item) {
    if (!FOutputCanvas) return;
    const TGraphic* graphic = ImageAt(item.ImageIndex);
    if (graphic == nullptr || graphic->Empty() || !(item.Width > 0 && item.Height > 0)) return;
    const TzpImageSettings& s = item.ImageSettings;
    // Frames, rotation and transparency go through a bitmap prepared at the output resolution.
    if (s.DrawFrame || s.RotationAngle % 360 != 0 || s.Transparent) {
        DrawFramedOrRotated(item);
        return;
    }
    // Drawn straight from the image list, so the picture keeps its own resolution.
    const TzpRect rect{FineX(item.X), FineY(item.Y), FineX(item.X + item.Width), FineY(item.Y + item.Height)};
    // Only metafile graphics get the item's brush filled behind them.
    if (dynamic_cast<const TMetafile*>(graphic) != nullptr && item.Brush.Style() != TBrushStyle::bsClear)
        DC().FillRect(rect, item.Brush.ToLogBrush());
    // A picture denser than the output (a scan, a fax page) is averaged
    // down, so that its thin lines keep their weight; one stretched up
    // keeps its pixels sharp.
    const bool reduced = graphic->Width() > item.Width * FPixelScaleX || graphic->Height() > item.Height * FPixelScaleY;
    DC().SetStretchBltMode(reduced ? HALFTONE : COLORONCOLOR);
    graphic->Draw(DC(), rect);
}

void TzpCustomGraphicsEngine::DrawFramedOrRotated(const TzpImageItem& item) {
    TBitmap bitmap = PrepareImageBitmap(item, FPixelScaleX, FPixelScaleY);
    if (bitmap.Empty()) return;
    double x = item.X, y = item.Y;
    const TzpImageSettings& s = item.ImageSettings;
    if (s.DrawFrame) {
        // Each framed side adds the pen width, with a line of the pen's colour.
        const int pw = std::max(1, static_cast<int>(std::lround(std::max(item.Pen.Width(), 1) * FPixelScaleX)));
        const int left = item.Frame.DrawLeft ? pw : 0, right = item.Frame.DrawRight ? pw : 0;
        const int top = item.Frame.DrawTop ? pw : 0, bottom = item.Frame.DrawBottom ? pw : 0;
        const TzpPixel color = PixelOf(ColorToRGB(item.Pen.Color()));
        const TzpRasterImage framed = Framed(bitmap.Raster(), left, top, right, bottom, color);
        if (framed.IsNull()) return;
        bitmap.SetImage(framed);
        // The position moves back by the left and top borders so that the image keeps its place
        // and the frame lies outside it.
        x -= left / FPixelScaleX;
        y -= top / FPixelScaleY;
    }
    // The angle is normalised into 0..359, so −90 becomes 270.
    const int angle = (s.RotationAngle % 360 + 360) % 360;
    if (angle != 0) {
        // Turned counter-clockwise about its centre; the corners it leaves
        // take the background colour.
        const TzpRasterImage turned = Turned(bitmap.Raster(), angle, PixelOf(ColorToRGB(BackgroundColor())));
        if (turned.IsNull()) return;
        // The enlarged result stays centred on the original. A 200×100 bitmap turned 90° becomes
        // 100×200, so x moves by +50 and y by −50 output pixels, divided by the scale.
        x += (bitmap.Width() - turned.Width()) / 2.0 / FPixelScaleX;
        y += (bitmap.Height() - turned.Height()) / 2.0 / FPixelScaleY;
        bitmap.SetImage(turned);
    }
    bitmap.Draw(DC(), {FineX(x), FineY(y), FineX(x + bitmap.Width() / FPixelScaleX),
                       FineY(y + bitmap.Height() / FPixelScaleY)});
}

// Only metafile items are drawn here, at the graphic's own width and height in page pixels.
void TzpCustomGraphicsEngine::RenderOtherItem(const TzpDocumentItem& item) {
    const auto* metafileItem = dynamic_cast<const TzpGfxMetafileItem*>(&item);
    if (!FOutputCanvas || metafileItem == nullptr) return;
    const TGraphic* graphic = ImageAt(metafileItem->ImageIndex);
    if (graphic == nullptr || graphic->Empty()) return;
    const double x = metafileItem->X, y = metafileItem->Y;
    graphic->Draw(DC(), {FineX(x), FineY(y), FineX(x + graphic->Width()), FineY(y + graphic->Height())});
}

// ---- Clipping ----

void TzpCustomGraphicsEngine::RenderClipItem(const TzpClipItem& item) {
    if (!FOutputCanvas) return;
    // A reset clears the clip by selecting no region.
    if (item.Reset) {
        DC().SelectClipRegion(nullptr, RGN_COPY);
        return;
    }
    // Page pixels to output pixels (the device units of the output canvas);
    // a clip recorded finer is the whole clip, at the output's own pixels
    // when it was recorded for this resolution.
    const bool fine = item.FineScale > 1;
    // Fine rects are divided by their scale first. With FineScale 4, a left edge of 40 is 10 page
    // pixels, which is 20 device pixels at scale 2.
    const double unit = fine ? 1 / item.FineScale : 1;
    TzpRegion region;
    region.reserve(fine ? item.FineRects.size() : item.Rects.size());
    for (const TzpIntRect& r : fine ? item.FineRects : item.Rects) {
        const TzpRect device{ToLogical(r.Left * unit * FPixelScaleX), ToLogical(r.Top * unit * FPixelScaleY),
                             ToLogical(r.Right * unit * FPixelScaleX), ToLogical(r.Bottom * unit * FPixelScaleY)};
        // Empty rects are dropped, yet the remaining region is selected even if nothing is left in
        // it.
        if (!device.IsEmpty()) region.push_back(device);
    }
    // A mode outside RGN_AND..RGN_COPY falls back to RGN_COPY, and a fine clip always replaces the
    // current one.
    std::uint32_t mode = item.Mode >= static_cast<int>(RGN_AND) && item.Mode <= static_cast<int>(RGN_COPY)
                             ? static_cast<std::uint32_t>(item.Mode)
                             : RGN_COPY;
    if (fine) mode = RGN_COPY;
    DC().SelectClipRegion(&region, mode);
}

void TzpCustomGraphicsEngine::RenderEOFItem(const TzpEOFItem&) {
    // What follows a replayed metafile is not clipped by it.
    if (FOutputCanvas) DC().SelectClipRegion(nullptr, RGN_COPY);
}

// ---- Shapes ----

void TzpCustomGraphicsEngine::RenderPolyPolygonItem(const TzpPolyPolygonItem& item) {
    if (!FOutputCanvas) return;
    std::vector<TzpPoint> points;
    std::vector<std::uint32_t> counts;
    std::size_t used = 0;
    // Counts are read from the second entry on. Negative counts are treated as 0, and reading
    // stops at the first count that would run past Points. Polygons of fewer than 2 points are
    // skipped but still use up their points: Counts {_, 3, 1, 4} over 8 points give polygons of 3
    // and 4.
    for (std::size_t i = 1; i < item.Counts.size(); ++i) {
        const std::size_t n = static_cast<std::size_t>(std::max(item.Counts[i], 0));
        if (used + n > item.Points.size()) break;
        if (n >= 2) {
            for (std::size_t k = used; k < used + n; ++k) points.push_back(Fine(item.Points[k]));
            counts.push_back(static_cast<std::uint32_t>(n));
        }
        used += n;
    }
    if (counts.empty()) return;
    UsePen(item.Pen);
    UseBrush(item.Brush);
    DC().SetBkMode(TRANSPARENT);
    DC().SetPolyFillMode(item.EvenOdd ? ALTERNATE : WINDING);
    DC().PolyPolygon(points, counts);
}

void TzpCustomGraphicsEngine::DrawLine(const TzpShapeItem& item) {
    // Only the first two points are drawn; any further points are ignored.
    if (!FOutputCanvas || item.Points.size() < 2) return;
    UseShapeTools(item);
    DC().MoveTo(Fine(item.Points[0]));
    DC().LineTo(Fine(item.Points[1]));
}

void TzpCustomGraphicsEngine::DrawRectangle(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 2) return;
    UseShapeTools(item);
    // Without a pen the full box is filled, without ShapeBox's one-pixel trim.
    if (item.Pen.Style() == TPenStyle::psClear) {
        // Without an outline the item is a fill (a filled rectangle or
        // region of the page): the whole box, as the page filled it.
        const TzpPointD& a = item.Points[0];
        const TzpPointD& b = item.Points[1];
        DC().Rectangle({FineX(std::min(a.X, b.X)), FineY(std::min(a.Y, b.Y)), FineX(std::max(a.X, b.X)),
                        FineY(std::max(a.Y, b.Y))});
        return;
    }
    DC().Rectangle(ShapeBox(item.Points[0], item.Points[1]));
}

void TzpCustomGraphicsEngine::DrawRoundRect(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 3) return;
    UseShapeTools(item);
    // The third point gives the corner ellipse's width and height, in fine units.
    DC().RoundRect(ShapeBox(item.Points[0], item.Points[1]), {FineX(item.Points[2].X), FineY(item.Points[2].Y)});
}

void TzpCustomGraphicsEngine::DrawEllipse(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 2) return;
    UseShapeTools(item);
    DC().Ellipse(ShapeBox(item.Points[0], item.Points[1]));
}

void TzpCustomGraphicsEngine::DrawPolygon(const TzpShapeItem& item, bool closed) {
    if (!FOutputCanvas || item.Points.size() < 2) return;
    UseShapeTools(item);
    std::vector<TzpPoint> points;
    points.reserve(item.Points.size());
    for (const TzpPointD& p : item.Points) points.push_back(Fine(p));
    if (closed)
        DC().Polygon(points);
    else
        DC().Polyline(points);
}

void TzpCustomGraphicsEngine::DrawPolyShape(const TzpPolyShapeItem& item, bool closed) {
    if (!FOutputCanvas) return;
    std::vector<TzpPoint> points;
    std::vector<std::uint32_t> counts;
    for (const auto& shape : item.Shapes) {
        if (!shape || shape->Points.size() < 2) continue;
        for (const TzpPointD& p : shape->Points) points.push_back(Fine(p));
        counts.push_back(static_cast<std::uint32_t>(shape->Points.size()));
    }
    if (counts.empty()) return;
    // The pen and brush come from the first shape, even when that shape was skipped for having too
    // few points.
    UseShapeTools(*item.Shapes.front());
    if (closed)
        DC().PolyPolygon(points, counts);
    else
        DC().PolyPolyline(points, counts);
}

void TzpCustomGraphicsEngine::DrawArc(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 4) return;
    UseShapeTools(item);
    // The third and fourth points are passed on as the arc's start and end points.
    DC().Arc(ShapeBox(item.Points[0], item.Points[1]), Fine(item.Points[2]), Fine(item.Points[3]));
}

void TzpCustomGraphicsEngine::DrawPie(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 4) return;
    UseShapeTools(item);
    DC().Pie(ShapeBox(item.Points[0], item.Points[1]), Fine(item.Points[2]), Fine(item.Points[3]));
}

void TzpCustomGraphicsEngine::DrawChord(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 4) return;
    UseShapeTools(item);
    DC().Chord(ShapeBox(item.Points[0], item.Points[1]), Fine(item.Points[2]), Fine(item.Points[3]));
}

void TzpCustomGraphicsEngine::DrawPolyBezier(const TzpShapeItem& item) {
    if (!FOutputCanvas || item.Points.size() < 4) return;
    UseShapeTools(item);
    // Keeps a start point plus whole groups of three: 8 points give 1 + 7/3·3 = 7, so the last
    // point is dropped.
    const std::size_t used = 1 + (item.Points.size() - 1) / 3 * 3;
    std::vector<TzpPoint> points;
    points.reserve(used);
    for (std::size_t i = 0; i < used; ++i) points.push_back(Fine(item.Points[i]));
    DC().PolyBezier(points);
}

}  // namespace tolvane
