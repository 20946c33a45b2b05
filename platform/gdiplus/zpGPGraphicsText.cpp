// The surface's text: lines laid out in world units with the face's own
// advances, each written as one text-out at its top-left corner.
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdiplus/zpGPGeometry.h"
#include "platform/fonts/zpSymbolFonts.h"
#include "platform/gdiplus/zpGPGraphics.h"

namespace tolvane {

// One laid-out line, produced by the layout and consumed by the line drawer.
struct TGPGraphics::TTextLine {
    std::u16string Text;
    std::vector<double> Advances;  // world units, one per UTF-16 unit
    double X = 0;                  // top-left corner, world units
    double Y = 0;
    // Used for alignment and bounds; the layer box sums the full advances instead.
    double Width = 0;              // without trailing blanks
};

namespace {

// Advances are measured at this em height and scaled.
constexpr double kMeasureEm = 4096;
// More lines than this are not laid out.
constexpr std::size_t kMaxLines = 100'000;

// A negative height selects the font by em height. Symbol families get character set 2 and others
// 1. The face name is cut to 31 UTF-16 units.
TzpLogFont MeasureFont(const std::string& family, std::int32_t style, double em) {
    TzpLogFont lf;
    lf.Height = -static_cast<std::int32_t>(em);
    lf.Weight = (style & FontStyleBold) != 0 ? 700 : 400;
    lf.Italic = (style & FontStyleItalic) != 0 ? 1 : 0;
    lf.Underline = (style & FontStyleUnderline) != 0 ? 1 : 0;
    lf.StrikeOut = (style & FontStyleStrikeout) != 0 ? 1 : 0;
    lf.CharSet = SymbolSetOfFamily(family) != TzpSymbolSet::None ? 2 : 1;
    lf.FaceName = QString::fromStdString(family).left(31).toStdU16String();
    return lf;
}

// Trailing blanks are left out unless they are to be measured. For example, "ab  " with advances
// 5, 5, 3, 3 measures 10, or 16 with trailing blanks.
double TrimmedWidth(const std::u16string& text, const std::vector<double>& advances, bool trailing) {
    std::size_t n = text.size();
    if (!trailing)
        while (n > 0 && text[n - 1] == u' ') --n;
    double w = 0;
    for (std::size_t i = 0; i < n; ++i) w += advances[i];
    return w;
}

}  // namespace

TGPStatus TGPGraphics::LayoutText(std::u16string_view text, std::int32_t length, const TGPFont* font,
                                  const TGPRectF& layout, bool pointLayout, const TGPStringFormat* format,
                                  std::vector<TTextLine>& lines, TGPRectF* bounds) const {
    // A length of -1 means the whole string up to any NUL; anything below that is rejected, as is
    // a missing or unavailable font.
    if (font == nullptr || !font->IsAvailable() || length < -1) return SetStatus(InvalidParameter);
    std::u16string_view t = text;
    if (length >= 0) t = t.substr(0, std::min<std::size_t>(static_cast<std::size_t>(length), t.size()));
    // Text ends at the first NUL even within the given length.
    if (const auto zero = t.find(u'\0'); zero != std::u16string_view::npos) t = t.substr(0, zero);

    const TGPStringFormat& fmt = format != nullptr ? *format : TGPStringFormat::GenericDefault();
    const std::int32_t flags = fmt.GetFormatFlags();
    const double em = font->EmSizeInPageUnits(FSettings.PageUnit, FSettings.PageScale, FDC.DpiY());
    const TzpFontService& service = TzpFontService::Default();
    const std::int32_t style = font->GetStyle();
    const TzpFaceMetrics metrics =
        service.FaceMetrics(font->FamilyName(), (style & FontStyleBold) != 0, (style & FontStyleItalic) != 0);
    // At least 1 so the divisions below cannot be by zero.
    const double unitsPerEm = std::max(1, metrics.UnitsPerEm);
    // Uses the face's line spacing, or 1.15 em when it reports none. For example, em 12 with
    // spacing 2355 of 2048 units gives 13.8.
    const double lineHeight = em * (metrics.LineSpacing > 0 ? metrics.LineSpacing : unitsPerEm * 1.15) / unitsPerEm;
    const TzpLogFont measure = MeasureFont(font->FamilyName(), style, kMeasureEm);
    // Non-typographic formats pad each side by a sixth of an em, 2 units at em 12.
    const double padding = fmt.IsTypographic() ? 0.0 : em / 6;
    // Wrapping needs a rectangle with positive width and no no-wrap flag; point layout never
    // wraps.
    const bool wrap = !pointLayout && layout.Width > 0 && (flags & StringFormatFlagsNoWrap) == 0;
    const double wrapWidth = layout.Width - 2 * padding;
    const bool trailing = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;

    // Paragraphs at line feeds; carriage returns dropped, tabs drawn as blanks.
    std::u16string clean;
    clean.reserve(t.size());
    for (char16_t c : t) {
        if (c == u'\r') continue;
        clean.push_back(c == u'\t' ? u' ' : c);
    }
    std::size_t start = 0;
    // Because start may equal the size, empty text yields one empty line and a trailing line feed
    // adds an empty last line, both counting toward the height.
    while (start <= clean.size() && lines.size() < kMaxLines) {
        std::size_t end = clean.find(u'\n', start);
        if (end == std::u16string::npos) end = clean.size();
        const std::u16string para = clean.substr(start, end - start);
        std::vector<double> adv = service.Advances(measure, para);
        // Missing advances count as zero; they are then scaled from the measuring em, so 2048 at
        // em 12 becomes 6.
        adv.resize(para.size(), 0);
        for (double& a : adv) a *= em / kMeasureEm;
        // Greedy wrapping at blanks; a word wider than the line breaks between characters.
        std::size_t from = 0;
        // A do-loop, so an empty paragraph still produces one empty line.
        do {
            std::size_t to = para.size();
            if (wrap) {
                double w = 0;
                std::size_t lastBreak = std::u16string::npos;
                for (std::size_t i = from; i < para.size(); ++i) {
                    if (para[i] == u' ') lastBreak = i;
                    w += adv[i];
                    // A line always keeps at least one character, and a blank never forces a
                    // break. For example, with width 20 and advances of 6, "ab cd" breaks at "c"
                    // (24 > 20) after the blank, giving "ab " and "cd".
                    if (w > wrapWidth && para[i] != u' ' && i > from) {
                        to = lastBreak != std::u16string::npos && lastBreak > from ? lastBreak + 1 : i;
                        break;
                    }
                }
            }
            TTextLine line;
            line.Text = para.substr(from, to - from);
            line.Advances.assign(adv.begin() + static_cast<std::ptrdiff_t>(from),
                                 adv.begin() + static_cast<std::ptrdiff_t>(to));
            line.Width = TrimmedWidth(line.Text, line.Advances, trailing);
            lines.push_back(std::move(line));
            // The next line starts at the break. With wrapping on, the blanks that follow are
            // skipped.
            from = to;
            while (wrap && from < para.size() && para[from] == u' ' && from > 0) ++from;
        } while (from < para.size() && lines.size() < kMaxLines);
        start = end + 1;
    }

    // Whole lines only, when the format asks for it.
    const double height = pointLayout ? 0.0 : layout.Height;
    if (!pointLayout && height > 0 && (flags & StringFormatFlagsLineLimit) != 0) {
        // The small epsilon keeps exact multiples from rounding down. Height 30 at line height
        // 13.8 keeps 2 lines, and a limit of zero lines leaves none.
        const auto fit = static_cast<std::size_t>(std::max(0.0, std::floor(height / lineHeight + 1e-9)));
        if (lines.size() > fit) lines.resize(fit);
    }
    const double total = static_cast<double>(lines.size()) * lineHeight;
    double y = layout.Y;
    // The centre offset may be negative, moving the block up. In point layout the height is zero,
    // so centre puts the block's middle at Y and far puts its bottom there.
    if (fmt.GetLineAlignment() == StringAlignmentCenter) y += (height - total) / 2;
    if (fmt.GetLineAlignment() == StringAlignmentFar) y += height - total;
    const double width = pointLayout ? 0.0 : layout.Width;
    double minX = HUGE_VAL, maxX = -HUGE_VAL;
    for (TTextLine& line : lines) {
        switch (fmt.GetAlignment()) {
            // Centred lines get no padding; near and far lines are padded inward from their edge.
            case StringAlignmentCenter: line.X = layout.X + (width - line.Width) / 2; break;
            case StringAlignmentFar: line.X = layout.X + width - line.Width - padding; break;
            default: line.X = layout.X + padding;
        }
        line.Y = y;
        y += lineHeight;
        // The bounds include the padding on both sides of every line.
        minX = std::min(minX, line.X - padding);
        maxX = std::max(maxX, line.X + line.Width + padding);
    }
    if (bounds != nullptr) {
        // No lines at all (only after the line limit keeps none) gives zero-size bounds at the
        // layout origin.
        if (lines.empty())
            *bounds = {layout.X, layout.Y, 0, 0};
        else
            *bounds = {static_cast<float>(minX), static_cast<float>(lines.front().Y), static_cast<float>(maxX - minX),
                       static_cast<float>(total)};
    }
    return Ok;
}

TGPStatus TGPGraphics::DrawText(std::u16string_view text, std::int32_t length, const TGPFont* font,
                                const TGPRectF& layout, bool pointLayout, const TGPStringFormat* format,
                                const TGPBrush* brush) {
    if (brush == nullptr) return SetStatus(InvalidParameter);
    std::vector<TTextLine> lines;
    if (const TGPStatus status = LayoutText(text, length, font, layout, pointLayout, format, lines, nullptr);
        status != Ok)
        return status;
    // A layout rectangle clips the text unless the format says not to.
    const std::int32_t flags = (format != nullptr ? *format : TGPStringFormat::GenericDefault()).GetFormatFlags();
    std::optional<TGPRectF> clipLayout;
    if (!pointLayout && (flags & StringFormatFlagsNoClip) == 0) clipLayout = layout;
    return DrawTextLines(lines, font, brush, clipLayout);
}

TGPStatus TGPGraphics::DrawTextLines(const std::vector<TTextLine>& lines, const TGPFont* font, const TGPBrush* brush,
                                     const std::optional<TGPRectF>& clipLayout, bool glyphIndices) {
    if (!CanDraw() || std::all_of(lines.begin(), lines.end(), [](const TTextLine& l) { return l.Text.empty(); }))
        return Ok;
    // A layered colour is drawn opaque into the layer; its alpha is applied as the constant alpha
    // when the layer is composited.
    const TARGB argb = brush->PaintColor();
    const bool layered = NeedsLayer(argb);
    const auto color = OpaqueColor(layered ? (argb | 0xFF000000u) : argb);
    if (!color) return Ok;

    // The text's axes in device space.
    const TzpAffine t = WorldToDevice();
    // xScale is the device length of one world x unit, and yScale the device height across that
    // axis. For example, scaling by 2 and 3 gives xScale 2, determinant 6 and yScale 3.
    const double xScale = std::hypot(t.m11, t.m12);
    const double det = t.Determinant();
    if (!(xScale > 0) || !std::isfinite(det) || det == 0) return Ok;
    const double yScale = std::fabs(det) / xScale;
    const double em = font->EmSizeInPageUnits(FSettings.PageUnit, FSettings.PageScale, FDC.DpiY());
    const double emDevice = em * yScale;
    // Text less than a sixteenth of a pixel high, or not finite, is not drawn; the negated
    // comparison also rejects NaN.
    if (!(emDevice * 16 >= 1) || !std::isfinite(emDevice)) return Ok;

    const std::int32_t style = font->GetStyle();
    TzpLogFont lf = MeasureFont(font->FamilyName(), style, 0);
    lf.Height = -std::max(1, RoundToInt32(emDevice * 16));
    // Escapement is in tenths of a degree counterclockwise, and device y grows downward, hence the
    // negated m12. An x axis pointing up (m11 0, m12 -1) gives 900. The modulo turns 3600 back
    // into 0.
    double angle = std::atan2(-t.m12, t.m11) * 180 / std::numbers::pi;
    if (angle < 0) angle += 360;
    lf.Escapement = lf.Orientation = RoundToInt32(angle * 10) % 3600;
    const double aspect = xScale / yScale;
    // An unequal scale of more than half a percent widens or narrows the glyphs from the face's
    // natural average width. For example, aspect 2 doubles it.
    if (std::fabs(aspect - 1) > 0.005) {
        const TzpTextMetrics natural = TzpFontService::Default().TextMetrics(lf);
        lf.Width = std::max(1, RoundToInt32(natural.AveCharWidth * aspect));
    }

    // The layout rectangle's clip is kept for upright text only: the clip of
    // a text-out is a logical rectangle.
    std::optional<TzpRect> clip;
    if (clipLayout && t.IsAxisAligned()) {
        const TGPRectF& layout = *clipLayout;
        double x0, y0, x1, y1;
        t.Map(layout.X, layout.Y, x0, y0);
        t.Map(static_cast<double>(layout.X) + layout.Width, static_cast<double>(layout.Y) + layout.Height, x1, y1);
        // Min and max keep the rectangle ordered under mirroring.
        const TzpPoint a = Fine(std::min(x0, x1), std::min(y0, y1)), b = Fine(std::max(x0, x1), std::max(y0, y1));
        clip = TzpRect{a.x, a.y, b.x, b.y};
    }

    // Mirrored text is drawn upright in the same box: its device top is the
    // world bottom of the cell.
    const TzpFaceMetrics metrics = TzpFontService::Default().FaceMetrics(
        font->FamilyName(), (style & FontStyleBold) != 0, (style & FontStyleItalic) != 0);
    // Cell height in world units, used for the mirrored origin and the layer box.
    const double cell = em * (metrics.CellAscent + metrics.CellDescent) / std::max(1, metrics.UnitsPerEm);
    std::vector<std::int32_t> dx;
    // Sets the font and text state on the context it is given, so the device context and a layer
    // bitmap draw the lines alike.
    const auto showLines = [&](TzpDeviceContext& dc) {
        dc.SetFont(lf);
        dc.SetTextColor(*color);
        dc.SetBkMode(TRANSPARENT);
        dc.SetBkColor(RGBColor(255, 255, 255));
        dc.SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
        for (const TTextLine& line : lines) {
            if (line.Text.empty()) continue;
            double rx, ry;
            t.Map(line.X, det < 0 ? line.Y + cell : line.Y, rx, ry);
            // Offsets are differences of rounded running positions in sixteenths, so rounding does
            // not add up. For example, advances of 1.03 pixels give 16 and then 17.
            dx.assign(line.Text.size(), 0);
            double along = 0;
            for (std::size_t i = 0; i < line.Text.size(); ++i) {
                const double next = along + line.Advances[i] * xScale;
                dx[i] = RoundToInt32(next * 16) - RoundToInt32(along * 16);
                along = next;
            }
            const std::uint32_t options = (clip ? std::uint32_t{ETO_CLIPPED} : 0u) | (glyphIndices ? ETO_GLYPH_INDEX : 0u);
            dc.ExtTextOut(Fine(rx, ry), options, clip ? &*clip : nullptr, line.Text, dx);
        }
    };
    // Opaque text goes straight into the device context in the fine mapping.
    if (!layered) {
        UseMapping(TMapping::Fine);
        showLines(FDC);
        return Ok;
    }
    // A layer over the lines' boxes (an em more around them for overhangs).
    TGPFigure box;
    for (const TTextLine& line : lines) {
        if (line.Text.empty()) continue;
        double length = 0;
        for (const double advance : line.Advances) length += advance;
        // Each line adds its four mapped cell corners to one figure; the layer area uses only
        // their bounds.
        for (const auto& [u, v] : {std::pair{0.0, 0.0}, {length, 0.0}, {length, cell}, {0.0, cell}}) {
            TGPDevPoint p;
            t.Map(line.X + u, line.Y + v, p.x, p.y);
            box.Points.push_back(p);
        }
    }
    const TzpRect area = LayerArea(std::vector<TGPFigure>{box}, emDevice);
    if (area.IsEmpty()) return Ok;
    const double density = EffectiveLayerDensity(area);
    QImage layer(std::max(1, static_cast<int>(std::lround(area.Width() * density))),
                 std::max(1, static_cast<int>(std::lround(area.Height() * density))), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return Ok;
    layer.fill(Qt::transparent);
    {
        // The bitmap context's sixteenth-unit world transform makes the fine coordinates from the
        // shared drawing land in layer pixels. It is flushed, and closed by the scope, before
        // compositing.
        TzpBitmapDC dc(layer, FDC.DpiX(), FDC.DpiY());
        dc.SetDeviceWindow(area);
        dc.SetWorldTransform(TzpAffine::Scaling(1.0 / 16, 1.0 / 16).ToXForm());
        showLines(dc);
        dc.Flush();
    }
    // The brush's alpha becomes the layer's constant alpha.
    DrawLayer(layer, area, static_cast<std::uint8_t>(GetAlpha(argb)));
    return Ok;
}

TGPStatus TGPGraphics::DrawStringAdvances(std::u16string_view text, const TGPFont* font, const TGPPointF& origin,
                                          std::span<const double> advances, const TGPBrush* brush) {
    if (font == nullptr || !font->IsAvailable() || brush == nullptr) return SetStatus(InvalidParameter);
    std::vector<TTextLine> lines(1);
    TTextLine& line = lines.front();
    line.Text.assign(text);
    line.X = origin.X;
    line.Y = origin.Y;
    // Extra advances are ignored.
    line.Advances.assign(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(advances.size(), text.size())));
    // Missing advances come from the face. For example, three units with one advance take the last
    // two from the face at this em.
    if (line.Advances.size() < text.size()) {
        // The rest at the face's own advances.
        const double em = font->EmSizeInPageUnits(FSettings.PageUnit, FSettings.PageScale, FDC.DpiY());
        const TzpLogFont measure = MeasureFont(font->FamilyName(), font->GetStyle(), kMeasureEm);
        std::vector<double> own = TzpFontService::Default().Advances(measure, line.Text);
        own.resize(text.size(), 0);
        for (std::size_t i = line.Advances.size(); i < text.size(); ++i) line.Advances.push_back(own[i] * em / kMeasureEm);
    }
    return DrawTextLines(lines, font, brush, std::nullopt);
}

TGPStatus TGPGraphics::DrawGlyphsAdvances(std::u16string_view glyphs, const TGPFont* font, const TGPPointF& origin,
                                          std::span<const double> advances, const TGPBrush* brush) {
    // Glyph indices need an advance for every glyph; none are filled in.
    if (font == nullptr || !font->IsAvailable() || brush == nullptr || advances.size() < glyphs.size())
        return SetStatus(InvalidParameter);
    std::vector<TTextLine> lines(1);
    TTextLine& line = lines.front();
    line.Text.assign(glyphs);
    line.X = origin.X;
    line.Y = origin.Y;
    line.Advances.assign(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(glyphs.size()));
    return DrawTextLines(lines, font, brush, std::nullopt, true);
}

TGPStatus TGPGraphics::DrawString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                                  const TGPPointF& origin, const TGPStringFormat* format, const TGPBrush* brush) {
    return DrawText(text, length, font, {origin.X, origin.Y, 0, 0}, true, format, brush);
}

TGPStatus TGPGraphics::DrawString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                                  const TGPRectF& layout, const TGPStringFormat* format, const TGPBrush* brush) {
    // A layout rectangle without extent lays out as at a point.
    const bool point = layout.Width == 0 && layout.Height == 0;
    return DrawText(text, length, font, layout, point, format, brush);
}

// Runs the same layout as drawing and reports its bounds without drawing anything.
TGPStatus TGPGraphics::MeasureString(std::u16string_view text, std::int32_t length, const TGPFont* font,
                                     const TGPRectF& layout, const TGPStringFormat* format, TGPRectF* bounds) const {
    if (bounds == nullptr) return SetStatus(InvalidParameter);
    std::vector<TTextLine> lines;
    const bool point = layout.Width == 0 && layout.Height == 0;
    return LayoutText(text, length, font, layout, point, format, lines, bounds);
}

}  // namespace tolvane
