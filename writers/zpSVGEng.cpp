// The SVG engine's page cycle, paint attributes, hatch patterns and clips.
#include "writers/zpSVGEng.h"

#include <array>

#include "base/zpPDFExceptions.h"
#include "platform/gdi/zpDeviceContext.h"
#include "platform/vcl/zpBitmap.h"

namespace tolvane {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::uint16_t kSVGCapabilities = 391;

// The dash lengths are written in millimetres whatever the page's pixel scale; solid and other pen
// styles add nothing to the stroke style.
std::string_view DashText(TPenStyle style) {
    switch (style) {
    case TPenStyle::psDash: return "; stroke-dasharray: 3mm,1mm";
    case TPenStyle::psDot: return "; stroke-dasharray: 1mm,1mm";
    case TPenStyle::psDashDot: return "; stroke-dasharray: 3mm,1mm,1mm,1mm";
    case TPenStyle::psDashDotDot: return "; stroke-dasharray: 3mm,1mm,1mm,1mm,1mm,1mm";
    default: return "";
    }
}

// The path of one 5 x 5 tile of a hatch style (empty for the plain styles).
std::string_view HatchPath(TBrushStyle style) {
    // Each path is drawn in the 0..5 tile space that PatternNumber's viewBox maps onto a 10 x 10
    // cell; the diagonal paths join mid-edge points, so strokes of neighbouring tiles meet across
    // the tile edges.
    switch (style) {
    case TBrushStyle::bsHorizontal: return "M 0 2.5 L 5 2.5";
    case TBrushStyle::bsVertical: return "M 2.5 0 L 2.5 5";
    case TBrushStyle::bsFDiagonal: return "M 2.5 0 L 0 2.5 M 5 2.5 L 2.5 5";
    case TBrushStyle::bsBDiagonal: return "M 2.5 0 L 5 2.5 M 0 2.5 L 2.5 5";
    case TBrushStyle::bsCross: return "M 2.5 0 L 2.5 5 M 0 2.5 L 5 2.5";
    case TBrushStyle::bsDiagCross: return "M 2.5 0 L 0 2.5 L 2.5 5 L 5 2.5 z";
    default: return "";
    }
}

// An x,y pair as SVG point lists and path data take it: (1, 2.5) gives "1.0000,2.5000".
std::string Point(const TzpPointD& p) { return SVGNumber(p.X) + "," + SVGNumber(p.Y); }

}  // namespace

TzpSVGEngine::TzpSVGEngine() {
    SetFileExtension("svg");
    SetFileDescription("Scalable Vector Graphics");
    SetCapabilities(kSVGCapabilities);
    PlainPreferences().ActiveHyperLinks = true;
    // JPEG is the default; SetOutputImageFormat can switch to PNG and refuses any other format.
    ImageSettings().OutputImageFormat = TzpOutputImageFormat::ifJPEG;
}

bool TzpSVGEngine::ValidateImageFormat(TzpOutputImageFormat format, std::string& message) {
    // These are the two formats ImageFileFor has encoders for; on success the message is left
    // untouched.
    if (format == TzpOutputImageFormat::ifJPEG || format == TzpOutputImageFormat::ifPNG) return true;
    message = "The SVG supports only JPEG and PNG image formats";
    return false;
}

bool TzpSVGEngine::SetOutputImageFormat(TzpOutputImageFormat format) {
    std::string message;
    if (!ValidateImageFormat(format, message)) {
        const Exception error(message);
        // Without a handler the failure is thrown; with one it is reported and the call returns
        // false, so the previous format stays in place.
        if (!OnErrorMessage) throw error;
        OnErrorMessage(*this, error);
        return false;
    }
    ImageSettings().OutputImageFormat = format;
    return true;
}

// ---- Document and page ----

void TzpSVGEngine::StartDocOutput() {
    // Written-image records and patterns belong to one document run, so a second run with the same
    // engine starts with no files to reuse.
    FPatterns.clear();
    FWrittenImages.clear();
}

void TzpSVGEngine::FinishDocOutput() {
    FPatterns.clear();
    FWrittenImages.clear();
}

void TzpSVGEngine::StartPageOutput() {
    const TzpPageItem* page = CurrentPageItem();
    // Without a current page item the root element gets zero width, height and viewBox.
    const double width = page ? page->Settings.WidthPixels() : 0;
    const double height = page ? page->Settings.HeightPixels() : 0;
    const TzpDocInfo& info = DocInfo();
    // FPage collects the whole page text; nothing reaches a file or the user stream until
    // FinishPageOutput.
    FPage.clear();
    Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Write(kCRLF);
    Write("<svg" + SVGAttr("xmlns", "http://www.w3.org/2000/svg") +
          SVGAttr("xmlns:xlink", "http://www.w3.org/1999/xlink") + SVGAttr("xml:space", "default") +
          SVGAttr("width", SVGNumber(width)) + SVGAttr("height", SVGNumber(height)) +
          SVGAttr("viewBox", "0 0 " + SVGNumber(width) + " " + SVGNumber(height)) + ">");
    Write(kCRLF);
    // Title and subject go through SVGText, so disallowed control characters become "?" and markup
    // characters become entities.
    Write("<title> " + SVGText(info.Title) + " </title>");
    Write(kCRLF);
    Write("<desc> " + SVGText(info.Subject) + " </desc>");
    Write(kCRLF);
    // Pattern ids, clip ids and the open-group count restart on every page because each page is a
    // separate SVG file with its own defs.
    FPatternDefs.clear();
    FPatterns.clear();
    FClipCounter = 0;
    FOpenClips = 0;
    // A rotation left over from an earlier page must not turn this page's first shape.
    FRotation = 0;
}

void TzpSVGEngine::FinishPageOutput() {
    // Every open clip group has to be closed before the defs and the closing root tag, or the XML
    // would be unbalanced.
    CloseClips();
    // The image-list slots of a page are freed with it and may hold another
    // image on a later page, so their files are not reused.
    if (const TzpPageItem* page = CurrentPageItem())
        for (const int slot : page->OwnedImages)
            if (slot >= 0 && static_cast<std::size_t>(slot) < FWrittenImages.size())
                FWrittenImages[static_cast<std::size_t>(slot)].clear();
    // Patterns are gathered while shapes are written and emitted at the end; SVG resolves url(#id)
    // references to defs that come later in the file.
    if (!FPatternDefs.empty()) {
        Write("<defs>");
        Write(kCRLF);
        Write(FPatternDefs);
        Write(kCRLF);
        Write("</defs>");
        Write(kCRLF);
    }
    Write("</svg>");
    // After the move FPage is valid but unspecified, so it is cleared explicitly for the next
    // page.
    const std::string page = std::move(FPage);
    FPage.clear();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size());
    if (Preferences().OutputToUserStream) {
        AppendToUserStream(bytes);
    } else {
        // Each page gets its own file: a file name "out" on page 3 gives "out3.svg" unless
        // OnNeedFileName rewrites the name; the extension is added after the handler runs.
        std::string name = FileName() + std::to_string(CurrentPage());
        if (OnNeedFileName) OnNeedFileName(*this, name, CurrentPage());
        SaveOutputFile(name + "." + FileExtension(), bytes);
    }
    // The base class step runs only after this page's text has been saved.
    TzpCustomPlainsheetEngine::FinishPageOutput();
}

// ---- Paint ----

int TzpSVGEngine::PatternNumber(const TBrush& brush) {
    // The element text itself is the lookup key, so two brushes share a pattern exactly when their
    // colour and hatch path match.
    const std::string text = "<path" + SVGAttr("fill", "none") + SVGAttr("stroke", SVGColor(brush.Color())) +
                             SVGAttr("d", HatchPath(brush.Style())) + " />";
    // Linear search over the page's patterns; two red cross brushes on one page both get the first
    // number handed out.
    for (std::size_t i = 0; i < FPatterns.size(); ++i)
        if (FPatterns[i] == text) return static_cast<int>(i);
    FPatterns.push_back(text);
    const std::string number = std::to_string(FPatterns.size() - 1);
    // The id is zpPattern plus the index that the fill url also uses; the tile's 0 0 5 5 viewBox
    // is stretched onto a 10 x 10 cell in user space, so the hatch repeats every 10 page pixels.
    FPatternDefs += "<pattern" + SVGAttr("id", "zpPattern" + number) + SVGAttr("patternUnits", "userSpaceOnUse");
    FPatternDefs += SVGAttr("x", "0") + SVGAttr("y", "0") + SVGAttr("width", "10") + SVGAttr("height", "10") +
                    SVGAttr("viewBox", "0 0 5 5") + ">\r\n";
    FPatternDefs += text + "\r\n</pattern>\r\n";
    return static_cast<int>(FPatterns.size() - 1);
}

std::string TzpSVGEngine::SVGPaintStyle(const TPen* pen, const TBrush* brush) {
    std::string style;
    // bsClear means no fill only when no bitmap is attached; a brush with a bitmap fills whatever
    // its style.
    if (brush == nullptr || (brush->Style() == TBrushStyle::bsClear && !brush->Bitmap())) {
        style = "fill=\"none\"";
    } else if (brush->Bitmap()) {
        // A pattern bitmap paints its average colour, as on the page's device.
        style = "fill=\"" + SVGColor(static_cast<TColor>(brush->Bitmap()->AverageColor())) + "\" ";
    } else if (brush->Style() == TBrushStyle::bsSolid) {
        style = "fill=\"" + SVGColor(brush->Color()) + "\" ";
    } else {
        // Any remaining style is a hatch and fills with a pattern, which PatternNumber adds to the
        // page defs on first use.
        style = "fill=\"url(#zpPattern" + std::to_string(PatternNumber(*brush)) + ")\" ";
    }
    // With no stroke the element gets no stroke attribute, so SVG's default of no stroke applies.
    if (pen == nullptr || pen->Style() == TPenStyle::psClear) return style;
    // Widths 0 and 1 both draw one pixel wide.
    const int width = pen->Width() < 1 ? 1 : pen->Width();
    // A 2-wide blue dashed pen gives style="stroke:#0000FF; stroke-width:2.0000; stroke-dasharray:
    // 3mm,1mm;".
    style += SVGAttr("style", "stroke:" + SVGColor(pen->Color()) + "; stroke-width:" + SVGNumber(width) +
                                  std::string(DashText(pen->Style())) + ";");
    return style;
}

void TzpSVGEngine::WriteShape(std::string_view name, const std::string& attributes, const TPen* pen,
                              const TBrush* brush) {
    std::string text = "<" + std::string(name) + attributes;
    // Page angles turn counter-clockwise while SVG's rotate turns clockwise on a y-down page, so
    // an angle of 90 is written as rotate(270 x y) about FRotationX and FRotationY.
    if (FRotation != 0)
        text += SVGAttr("transform", "rotate(" + std::to_string(360 - FRotation) + " " + SVGNumber(FRotationX) + " " +
                                         SVGNumber(FRotationY) + ")");
    text += " " + SVGPaintStyle(pen, brush) + " />";
    Write(text);
    Write(kCRLF);
    // The rotation applies to this one element; callers set FRotation and its centre again before
    // every shape they want turned.
    FRotation = 0;
}

// ---- Clips ----

void TzpSVGEngine::CloseClips() {
    // Each RenderClipItem opens exactly one g element, so FOpenClips closing tags balance them.
    for (; FOpenClips > 0; --FOpenClips) {
        Write("</g>");
        Write(kCRLF);
    }
}

std::string TzpSVGEngine::WriteClipRect(const TzpRectD& rect) {
    // Shares FClipCounter with RenderClipItem, so ids stay unique within the page; a negative
    // extent is written as zero width or height.
    const std::string id = "zpClip" + std::to_string(FClipCounter++);
    Write("<clipPath" + SVGAttr("id", id) + "><rect" + SVGAttr("x", SVGNumber(rect.Left)) +
          SVGAttr("y", SVGNumber(rect.Top)) + SVGAttr("width", SVGNumber(std::max(0.0, rect.Right - rect.Left))) +
          SVGAttr("height", SVGNumber(std::max(0.0, rect.Bottom - rect.Top))) + " /></clipPath>");
    Write(kCRLF);
    return id;
}

void TzpSVGEngine::RenderClipItem(const TzpClipItem& item) {
    // A new clip replaces the current one; RGN_AND narrows it, which nested
    // groups do. The other modes widen the clip, which the page's own
    // clipping never needs; they replace it.
    if (item.Reset || item.Mode != static_cast<int>(RGN_AND)) CloseClips();
    // A reset only closes the groups; no clipPath is written.
    if (item.Reset) return;
    // All rects of the item are united in one clipPath, and the group opened after it applies that
    // clip to everything written until CloseClips runs.
    const std::string id = "zpClip" + std::to_string(FClipCounter++);
    Write("<clipPath" + SVGAttr("id", id) + ">");
    Write(kCRLF);
    for (const TzpIntRect& r : item.Rects) {
        // A rect with Left 10 and Right 4 is written with width 0.
        Write("<rect" + SVGAttr("x", SVGNumber(r.Left)) + SVGAttr("y", SVGNumber(r.Top)) +
              SVGAttr("width", SVGNumber(std::max(0, r.Right - r.Left))) +
              SVGAttr("height", SVGNumber(std::max(0, r.Bottom - r.Top))) + " />");
        Write(kCRLF);
    }
    Write("</clipPath>");
    Write(kCRLF);
    Write("<g" + SVGAttr("clip-path", "url(#" + id + ")") + ">");
    Write(kCRLF);
    ++FOpenClips;
}

void TzpSVGEngine::RenderEOFItem(const TzpEOFItem&) {
    // What follows a replayed metafile is not clipped by it.
    CloseClips();
}

// ---- Shapes ----

void TzpSVGEngine::WriteRect(const TzpPointD& a, const TzpPointD& b, const TPen* pen, const TBrush* brush,
                             const std::string& extra) {
    // x and y come from a while the size uses absolute differences, so (10,20) to (4,5) is written
    // at 10,20 with size 6 x 15.
    WriteShape("rect",
               SVGAttr("x", SVGNumber(a.X)) + SVGAttr("y", SVGNumber(a.Y)) +
                   SVGAttr("width", SVGNumber(std::abs(a.X - b.X))) +
                   SVGAttr("height", SVGNumber(std::abs(a.Y - b.Y))) + extra,
               pen, brush);
}

void TzpSVGEngine::DrawLine(const TzpShapeItem& item) {
    // Fewer than two points cannot define a line and the item is skipped; lines get no brush, so
    // their fill is none.
    if (item.Count() < 2) return;
    const TzpPointD& a = item.Points[0];
    const TzpPointD& b = item.Points[1];
    WriteShape("line",
               SVGAttr("x1", SVGNumber(a.X)) + SVGAttr("y1", SVGNumber(a.Y)) + SVGAttr("x2", SVGNumber(b.X)) +
                   SVGAttr("y2", SVGNumber(b.Y)),
               &item.Pen, nullptr);
}

void TzpSVGEngine::DrawRectangle(const TzpShapeItem& item) {
    if (item.Count() < 2) return;
    // An item without a brush is written with fill="none".
    WriteRect(item.Points[0], item.Points[1], &item.Pen, item.Brush ? &*item.Brush : nullptr);
}

void TzpSVGEngine::DrawRoundRect(const TzpShapeItem& item) {
    if (item.Count() < 3) return;
    // The third point holds the corner radii, x then y, in page pixels.
    const TzpPointD& corner = item.Points[2];
    WriteRect(item.Points[0], item.Points[1], &item.Pen, item.Brush ? &*item.Brush : nullptr,
              SVGAttr("rx", SVGNumber(corner.X)) + SVGAttr("ry", SVGNumber(corner.Y)));
}

void TzpSVGEngine::DrawEllipse(const TzpShapeItem& item) {
    if (item.Count() < 2) return;
    const TzpPointD& a = item.Points[0];
    const TzpPointD& b = item.Points[1];
    // The centre is the midpoint and the radii half the spans: (0,0) to (10,6) gives cx 5, cy 3,
    // rx 5, ry 3.
    WriteShape("ellipse",
               SVGAttr("cx", SVGNumber(a.X + (b.X - a.X) / 2)) + SVGAttr("cy", SVGNumber(a.Y + (b.Y - a.Y) / 2)) +
                   SVGAttr("rx", SVGNumber(std::abs(a.X - b.X) / 2)) +
                   SVGAttr("ry", SVGNumber(std::abs(a.Y - b.Y) / 2)),
               &item.Pen, item.Brush ? &*item.Brush : nullptr);
}

void TzpSVGEngine::DrawPolygon(const TzpShapeItem& item, bool closed) {
    if (item.Points.empty()) return;
    std::string points;
    // Points are joined by single blanks, giving for example "0.0000,0.0000 10.0000,0.0000".
    for (const TzpPointD& p : item.Points) points += (points.empty() ? "" : " ") + Point(p);
    WriteShape(closed ? "polygon" : "polyline", SVGAttr("points", points), &item.Pen,
               item.Brush ? &*item.Brush : nullptr);
}

void TzpSVGEngine::DrawPolyShape(const TzpPolyShapeItem& item, bool closed) {
    // Each sub-shape becomes its own element, so sub-shapes paint separately instead of sharing
    // one fill rule.
    for (const std::unique_ptr<TzpShapeItem>& shape : item.Shapes)
        if (shape) DrawPolygon(*shape, closed);
}

void TzpSVGEngine::DrawPolyBezier(const TzpShapeItem& item) {
    if (item.Points.empty()) return;
    std::string data = "M " + Point(item.Points[0]) + " ";
    // After the start point each curve takes three points and leftovers short of a full triple are
    // not written: 7 points give two C segments, 6 points give one.
    for (std::size_t i = 1; i + 2 < item.Points.size(); i += 3) {
        if (i > 1) data += " ";
        data += "C " + Point(item.Points[i]) + " " + Point(item.Points[i + 1]) + " " + Point(item.Points[i + 2]);
    }
    // Bezier lines are stroked only; the fill stays none.
    WriteShape("path", SVGAttr("d", data), &item.Pen, nullptr);
}

void TzpSVGEngine::RenderPolyPolygonItem(const TzpPolyPolygonItem& item) {
    std::string data;
    std::size_t next = 0;
    // Entries of Counts from index 1 on give each polygon's point count; entry 0 is not read.
    for (int polygon = 1; polygon < static_cast<int>(item.Counts.size()); ++polygon) {
        const int count = item.Counts[static_cast<std::size_t>(polygon)];
        // Stops at the first non-positive count or one that would run past Points; polygons
        // already built are still written.
        if (count <= 0 || next + static_cast<std::size_t>(count) > item.Points.size()) break;
        for (int i = 0; i < count; ++i) {
            // Counts {n, 4, 3} with seven points give "M p0 L p1 L p2 L p3 Z M p4 L p5 L p6 Z".
            data += (i == 0 ? (data.empty() ? "M " : " M ") : " L ") + Point(item.Points[next + static_cast<std::size_t>(i)]);
        }
        data += " Z";
        next += static_cast<std::size_t>(count);
    }
    if (data.empty()) return;
    // With evenodd inner polygons cut holes; with nonzero they fill when they wind the same way as
    // the outer one.
    WriteShape("path", SVGAttr("d", data) + SVGAttr("fill-rule", item.EvenOdd ? "evenodd" : "nonzero"), &item.Pen,
               &item.Brush);
}

}  // namespace tolvane
