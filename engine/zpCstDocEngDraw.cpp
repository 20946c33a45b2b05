// The drawing operations of the engines (items made from calls), units,
// settings, engine states, variables and the helpers of the output.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/zpCstDocEng.h"
#include "engine/zpDocUtils.h"
#include "platform/fonts/zpFontMeasurer.h"
#include "platform/gdi/zpAffine.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/vcl/zpDateTime.h"
#include "platform/vcl/zpJPEGImage.h"

namespace tolvane {

namespace {

std::u16string ToText(int value) { return AnsiToWide(std::to_string(value)); }

}  // namespace

// ---- Units and settings ----

void TzpCustomDocumentEngine::SetMeasurementUnit(TzpUnitType unit) {
    FUnit = unit;
    FUnitFactor = tolvane::UnitFactor(unit);
    FPage.SetUnitFactor(FUnitFactor);
}

double TzpCustomDocumentEngine::ToPixelsX(double x) const {
    return FUnitFactor != 1 ? x * FUnitFactor : x * ScreenDPI / FInputXRes;
}

double TzpCustomDocumentEngine::ToPixelsY(double y) const {
    return FUnitFactor != 1 ? y * FUnitFactor : y * ScreenDPI / FInputYRes;
}

void TzpCustomDocumentEngine::SetReferencePoint(TzpReferencePoint point) {
    FReferencePoint = point;
    CalcBodyRect();
}

void TzpCustomDocumentEngine::SetPage(const TzpPageSettings& page) {
    FPage = page;
    FPage.SetUnitFactor(FUnitFactor);
}

void TzpCustomDocumentEngine::SetSettings(TzpDocSettings* settings) {
    if (settings == FSettings) return;
    if (FSettings != nullptr) FSettings->Unlink(*this);
    FSettings = settings;
    if (FSettings != nullptr) FSettings->Link(*this);
}

void TzpCustomDocumentEngine::SetFileName(std::string_view name) {
    if (FDocOpen) return;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) name = name.substr(0, dot);
    FFileName = std::string(name);
}

// ---- Engine states and pages ----

int TzpCustomDocumentEngine::SaveEngineState() {
    if (!FDocOpen) return -1;
    FStates.push_back({FFont, FPen, FBrush, FImageSettings, FPage, FTextEffects});
    return static_cast<int>(FStates.size()) - 1;
}

void TzpCustomDocumentEngine::RestoreEngineState(int index) {
    if (index == -1) index = static_cast<int>(FStates.size()) - 1;
    if (index < 0 || index >= static_cast<int>(FStates.size())) {
        ReportError<EInvalidEngineState>();
        return;
    }
    const TzpEngineState& state = FStates[static_cast<std::size_t>(index)];
    FFont = state.Font;
    FPen = state.Pen;
    FBrush = state.Brush;
    FImageSettings = state.ImageSettings;
    SetPage(state.Page);
    FTextEffects = state.TextEffects;
}

void TzpCustomDocumentEngine::ClearEngineStates() { FStates.clear(); }

void TzpCustomDocumentEngine::SetActivePage(int page) {
    if (!FDocOpen || FPreferences.ProcessAfterEachPage) return;
    if (page < 1 || page > FPageCount || !FPages[static_cast<std::size_t>(page - 1)]) {
        ReportError<EInvalidPageNumber>();
        return;
    }
    ClosePageCanvas();
    FCurrentPage = page;
    FBand = TzpBand::bdBody;
    SelectLists(*FPages[static_cast<std::size_t>(page - 1)]);
    OpenPageCanvas();
    CalcBodyRect();
}

// ---- Items from drawing operations ----

TzpPointD TzpCustomDocumentEngine::ToPage(double x, double y) const {
    return {ToPixelsX(x) + FBody.Left, ToPixelsY(y) + FBody.Top};
}

TzpPointD TzpCustomDocumentEngine::Clamp(TzpPointD p) const {
    p.X = std::clamp(p.X, FBody.Left, std::max(FBody.Left, FBody.Right));
    p.Y = std::clamp(p.Y, FBody.Top, std::max(FBody.Top, FBody.Bottom));
    return p;
}

bool TzpCustomDocumentEngine::InsideBody(const TzpPointD& p) const {
    return p.X >= FBody.Left && p.X < FBody.Right && p.Y >= FBody.Top && p.Y < FBody.Bottom;
}

void TzpCustomDocumentEngine::AddItem(std::unique_ptr<TzpDocumentItem> item) {
    if (FItems == nullptr) return;
    if (FSortText && dynamic_cast<const TzpTextItem*>(item.get()) != nullptr)
        FTextItems->push_back(std::move(item));
    else
        FItems->push_back(std::move(item));
}

void TzpCustomDocumentEngine::TextOut(std::u16string_view text, double x, double y) {
    if (!FDocOpen) return;
    const TzpPointD at = ToPage(x, y);
    if (!InsideBody(at)) return;
    auto item = std::make_unique<TzpTextItem>();
    item->X = at.X;
    item->Y = at.Y;
    item->Lines.emplace_back(text);
    item->Angle = FTextAngle;
    item->Font = FFont;
    item->Brush = FBrush;
    item->TextEffects = FTextEffects;
    item->Option = FTextOption;
    AddItem(std::move(item));
}

void TzpCustomDocumentEngine::TextRect(const TzpRectD& rect, std::u16string_view text, double x, double y) {
    if (!FDocOpen || FItems == nullptr) return;
    const std::size_t before = FSortText ? FTextItems->size() : FItems->size();
    TextOut(text, x, y);
    TzpItemList& list = FSortText ? *FTextItems : *FItems;
    if (list.size() == before) return;
    const TzpPointD a = ToPage(rect.Left, rect.Top), b = ToPage(rect.Right, rect.Bottom);
    static_cast<TzpTextItem&>(*list.back()).SetClip({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                                                     std::max(a.Y, b.Y)});
}

void TzpCustomDocumentEngine::SetTextRotation(int angle) { FTextAngle = (angle % 360 + 360) % 360; }

void TzpCustomDocumentEngine::AddShape(std::uint8_t kind, TzpPoints points, bool filled) {
    if (!FDocOpen) return;
    auto item = std::make_unique<TzpShapeItem>();
    item->Kind = kind;
    item->Pen = FPen;
    if (filled) item->Brush = FBrush;
    item->Points = std::move(points);
    AddItem(std::move(item));
}

void TzpCustomDocumentEngine::Line(double x1, double y1, double x2, double y2) {
    AddShape(skLine, {ToPage(x1, y1), ToPage(x2, y2)}, false);
}

void TzpCustomDocumentEngine::Rectangle(double x1, double y1, double x2, double y2, bool filled) {
    AddShape(skRectangle, {ToPage(x1, y1), ToPage(x2, y2)}, filled);
}

void TzpCustomDocumentEngine::RoundRect(double x1, double y1, double x2, double y2, double cornerWidth,
                                        double cornerHeight, bool filled) {
    AddShape(skRoundRect, {ToPage(x1, y1), ToPage(x2, y2), {ToPixelsX(cornerWidth), ToPixelsY(cornerHeight)}},
             filled);
}

void TzpCustomDocumentEngine::Ellipse(double x1, double y1, double x2, double y2, bool filled) {
    AddShape(skEllipse, {ToPage(x1, y1), ToPage(x2, y2)}, filled);
}

void TzpCustomDocumentEngine::Polygon(const TzpPoints& points, bool filled) {
    TzpPoints page;
    page.reserve(points.size());
    for (const TzpPointD& p : points) page.push_back(Clamp(ToPage(p.X, p.Y)));
    AddShape(skPolygon, std::move(page), filled);
}

void TzpCustomDocumentEngine::Polyline(const TzpPoints& points) {
    TzpPoints page;
    page.reserve(points.size());
    for (const TzpPointD& p : points) page.push_back(Clamp(ToPage(p.X, p.Y)));
    AddShape(skPolyline, std::move(page), false);
}

void TzpCustomDocumentEngine::PolyBezier(const TzpPoints& points) {
    TzpPoints page;
    page.reserve(points.size());
    for (const TzpPointD& p : points) page.push_back(Clamp(ToPage(p.X, p.Y)));
    AddShape(skPolyBezier, std::move(page), false);
}

void TzpCustomDocumentEngine::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4) {
    AddShape(skArc, {ToPage(x1, y1), ToPage(x2, y2), ToPage(x3, y3), ToPage(x4, y4)}, false);
}

void TzpCustomDocumentEngine::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4, bool filled) {
    AddShape(skPie, {ToPage(x1, y1), ToPage(x2, y2), ToPage(x3, y3), ToPage(x4, y4)}, filled);
}

void TzpCustomDocumentEngine::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, bool filled) {
    AddShape(skChord, {ToPage(x1, y1), ToPage(x2, y2), ToPage(x3, y3), ToPage(x4, y4)}, filled);
}

// ---- Images and metafiles ----

int TzpCustomDocumentEngine::AddImageToList(const TGraphic& graphic) {
    if (!FDocOpen) return -1;
    if (dynamic_cast<const TBitmap*>(&graphic) == nullptr && dynamic_cast<const TMetafile*>(&graphic) == nullptr &&
        dynamic_cast<const TJPEGImage*>(&graphic) == nullptr) {
        ReportError<EUnsupportedGraphics>();
        return -1;
    }
    FImages.push_back(graphic.Clone());
    return static_cast<int>(FImages.size()) - 1;
}

const TGraphic* TzpCustomDocumentEngine::ImageAt(int index) const {
    if (index < 0 || index >= static_cast<int>(FImages.size())) return nullptr;
    return FImages[static_cast<std::size_t>(index)].get();
}

void TzpCustomDocumentEngine::AddImageItem(const TzpRectD& rect, int index) {
    auto item = std::make_unique<TzpImageItem>();
    item->SetFromRect(rect);
    item->Destination = rect;
    item->ImageIndex = index;
    item->Frame = FFrame;
    item->Pen = FPen;
    item->Brush = FBrush;
    item->ImageSettings = FImageSettings;
    AddItem(std::move(item));
}

void TzpCustomDocumentEngine::DrawImage(const TGraphic& graphic, double x, double y) {
    const int index = AddImageToList(graphic);
    if (index < 0) return;
    const TzpPointD at = ToPage(x, y);
    AddImageItem({at.X, at.Y, at.X + graphic.Width(), at.Y + graphic.Height()}, index);
}

void TzpCustomDocumentEngine::StretchDrawImage(const TzpRectD& rect, const TGraphic& graphic) {
    const int index = AddImageToList(graphic);
    if (index < 0) return;
    const TzpPointD a = ToPage(rect.Left, rect.Top), b = ToPage(rect.Right, rect.Bottom);
    AddImageItem({a.X, a.Y, b.X, b.Y}, index);
}

void TzpCustomDocumentEngine::DrawImageIndex(const TzpRectD& rect, int index) {
    if (!FDocOpen || ImageAt(index) == nullptr) return;
    const TzpPointD a = ToPage(rect.Left, rect.Top), b = ToPage(rect.Right, rect.Bottom);
    AddImageItem({a.X, a.Y, b.X, b.Y}, index);
}

void TzpCustomDocumentEngine::PlayMetafile(const TMetafile& metafile) { ProcessMetafile(metafile, 0, 0); }

void TzpCustomDocumentEngine::PlayMetafileAt(const TMetafile& metafile, double x, double y) {
    ProcessMetafile(metafile, ToPixelsY(y), ToPixelsX(x));
}

void TzpCustomDocumentEngine::StretchDrawGraphic(const TzpRectD& rect, const TGraphic& graphic) {
    if (!FPageCanvas) return;
    const auto px = [this](double v) { return static_cast<std::int32_t>(std::lround(v * FUnitFactor)); };
    FPageCanvas->StretchDraw({px(rect.Left), px(rect.Top), px(rect.Right), px(rect.Bottom)}, graphic);
}

// ---- Text ----

TzpSize TzpCustomDocumentEngine::TextExtent(std::u16string_view text, const TFont& font) const {
    const TzpFontMeasurer measurer;
    TzpMemoryDC dc;
    dc.SetTextMeasurer(&measurer);
    dc.SetFont(font.ToLogFont());
    if (text.empty()) return {1, dc.GetTextExtent(u" ").cy};
    return dc.GetTextExtent(text);
}

double TzpCustomDocumentEngine::BaselineOffset(const TFont& font) const {
    // Measured 16 times larger for sub-pixel precision.
    constexpr double kScale = 16;
    const TzpFontMeasurer measurer;
    TzpLogFont measured = font.ToLogFont();
    measured.Height = RoundToInt32(font.HeightF() * kScale);
    measured.Escapement = measured.Orientation = 0;
    return measurer.Metrics(measured).Ascent / kScale;
}

std::u16string TzpCustomDocumentEngine::ReplacePageVariables(std::u16string_view text) const {
    return ReplaceIgnoreCase(ReplaceIgnoreCase(text, u"<%Pg#%>", ToText(FCurrentPage)), u"<%PgCnt%>",
                             ToText(FPageCount));
}

std::u16string TzpCustomDocumentEngine::CalcVariables(std::u16string_view text, bool withPageVariables) {
    if (!FPreferences.CalculateVariables || text.empty()) return std::u16string(text);
    if (text.find(u"<%") == std::u16string_view::npos) return std::u16string(text);
    std::u16string result = withPageVariables ? ReplacePageVariables(text) : std::u16string(text);
    const TzpDateTimeTexts now = CurrentDateTimeTexts();
    const std::pair<std::u16string_view, std::u16string> fixed[] = {
        {u"<%ShortDate%>", now.ShortDate},
        {u"<%ShortTime%>", now.ShortTime},
        {u"<%LongDate%>", now.LongDate},
        {u"<%LongTime%>", now.LongTime},
        {u"<%Author%>", FDocInfo.Author},
        {u"<%Creator%>", FDocInfo.Creator},
        {u"<%Subject%>", FDocInfo.Subject},
        {u"<%Title%>", FDocInfo.Title},
    };
    for (const auto& [variable, value] : fixed) result = ReplaceIgnoreCase(result, variable, value);
    if (!OnCalcVariables) return result;
    for (const std::u16string& name : FindVariables(result)) {
        if (SameTextIgnoreCase(name, u"Pg#") || SameTextIgnoreCase(name, u"PgCnt")) continue;
        std::u16string value;
        OnCalcVariables(*this, name, value);
        result = ReplaceIgnoreCase(result, u"<%" + name + u"%>", value);
    }
    return result;
}

// ---- Output helpers ----

void TzpCustomDocumentEngine::DrawPageBorder() {
    const TzpPageItem* page = CurrentPageItem();
    if (page == nullptr) return;
    const TzpPageSettings& s = page->Settings;
    const double left = s.LeftMarginPixels(), top = s.TopMarginPixels();
    const double right = s.WidthPixels() - s.RightMarginPixels();
    const double bottom = s.HeightPixels() - s.BottomMarginPixels();
    const auto line = [&](bool draw, TzpPointD a, TzpPointD b) {
        if (!draw) return;
        TzpShapeItem item;
        item.Kind = skLine;
        item.Pen.SetColor(FPageBorder.Color);
        item.Pen.SetStyle(FPageBorder.Style);
        item.Pen.SetWidth(FPageBorder.Width);
        item.Points = {a, b};
        DrawLine(item);
    };
    line(FPageBorder.DrawLeft, {left, top}, {left, bottom});
    line(FPageBorder.DrawTop, {left, top}, {right, top});
    line(FPageBorder.DrawRight, {right, top}, {right, bottom});
    line(FPageBorder.DrawBottom, {left, bottom}, {right, bottom});
}

TBitmap TzpCustomDocumentEngine::PrepareImageBitmap(const TzpImageItem& item, double scaleX, double scaleY) const {
    const double w = std::round(item.Width * scaleX), h = std::round(item.Height * scaleY);
    const TPixelFormat format = item.ImageSettings.ImagePixelFormat == TPixelFormat::pf1bit ? TPixelFormat::pf1bit
                                : item.ImageSettings.ImagePixelFormat == TPixelFormat::pf32bit
                                    ? TPixelFormat::pf32bit
                                    : TPixelFormat::pf24bit;
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    const TGraphic* graphic = ImageAt(item.ImageIndex);
    if (graphic == nullptr || !(w >= 1 && h >= 1 && w <= std::numeric_limits<int>::max() &&
                                h <= std::numeric_limits<int>::max()))
        return bitmap;
    if (!bitmap.SetSize(static_cast<int>(w), static_cast<int>(h))) return bitmap;
    const TzpRect all{0, 0, bitmap.Width(), bitmap.Height()};
    TCanvas& canvas = bitmap.Canvas();
    canvas.SetBrush(item.Brush);
    canvas.FillRect(all);
    // A picture denser than the bitmap is averaged down; one stretched up keeps its pixels sharp.
    const bool reduced = graphic->Width() > bitmap.Width() || graphic->Height() > bitmap.Height();
    canvas.Handle().SetStretchBltMode(reduced ? HALFTONE : COLORONCOLOR);
    canvas.StretchDraw(all, *graphic);
    if (item.ImageSettings.Transparent) {
        bitmap.SetTransparent(true);
        bitmap.SetTransparentColor(item.Brush.Color());
    }
    return bitmap;
}

void TzpCustomDocumentEngine::RenderPolyPolygonItem(const TzpPolyPolygonItem& item) {
    // Rasterised into a bitmap two pixels larger than the points' bounds.
    if (item.Points.empty()) return;
    double left = item.Points[0].X, top = item.Points[0].Y, right = left, bottom = top;
    for (const TzpPointD& p : item.Points) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    constexpr double kMaxSide = 16384;
    if (!(right - left < kMaxSide && bottom - top < kMaxSide)) return;
    TBitmap bitmap(static_cast<int>(std::ceil(right - left)) + 2, static_cast<int>(std::ceil(bottom - top)) + 2);
    TzpDeviceContext& dc = bitmap.Canvas().Handle();
    dc.SetPolyFillMode(item.EvenOdd ? ALTERNATE : WINDING);
    dc.SetPen(item.Pen.ToLogPen());
    dc.SetBrush(item.Brush.ToLogBrush());
    std::vector<TzpPoint> points;
    points.reserve(item.Points.size());
    for (const TzpPointD& p : item.Points)
        points.push_back({static_cast<std::int32_t>(std::lround(p.X - left)), static_cast<std::int32_t>(std::lround(p.Y - top))});
    std::vector<std::uint32_t> counts;
    std::size_t total = 0;
    for (std::size_t i = 1; i < item.Counts.size(); ++i) {
        const std::size_t n = static_cast<std::size_t>(std::max(item.Counts[i], 0));
        if (total + n > points.size()) break;
        counts.push_back(static_cast<std::uint32_t>(n));
        total += n;
    }
    dc.PolyPolygon(std::span<const TzpPoint>(points.data(), total), counts);
    DrawBitmap(bitmap, top, left);
}

}  // namespace tolvane
