// The metafile processor's text records: a text item per extended text-out,
// with the font as the page shows it, the advance of every character in
// page pixels, and the position moved from the alignment's reference point
// to the text's top-left corner.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/fonts/zpFontMeasurer.h"
#include "platform/fonts/zpSymbolFonts.h"
#include "platform/gdi/zpEmfRecords.h"

namespace tolvane::metaproc {

namespace {

// Fonts are measured this many times larger than the page shows them, so
// that whole-unit metrics keep sub-pixel precision.
constexpr double kMeasureScale = 16;
// The height of a logical font of height 0 (the default size), logical units.
constexpr double kDefaultFontHeight = -16;
// Larger fonts are measured at this height (page pixels) and the lengths scaled.
constexpr double kMaxMeasuredHeight = 2048;

TFontPitch PitchOf(std::uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 3) {
        case 1: return TFontPitch::fpFixed;
        case 2: return TFontPitch::fpVariable;
        default: return TFontPitch::fpDefault;
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// The portable run of a text record whose units advance by `advances`
// (page pixels). Units without Unicode pass their advance on; a unit of
// several characters shares it among them, given after the last unit of
// each character. lead: from the record's reference point to the first character.
TzpPortableRun PortableRun(const TzpPortableText& portable, const std::vector<double>& advances, double& lead) {
    TzpPortableRun run;
    run.Family = portable.Family;
    run.Generic = portable.Generic;
    lead = 0;
    for (std::size_t i = 0; i < portable.Unicode.size() && i < advances.size(); ++i) {
        const std::u16string& unicode = portable.Unicode[i];
        if (unicode.empty()) {
            run.Unmapped = true;
            (run.Advances.empty() ? lead : run.Advances.back()) += advances[i];
            continue;
        }
        std::size_t points = 0;
        for (std::size_t k = 0; k < unicode.size(); ++k) points += IsHighSurrogate(unicode[k]) ? 0 : 1;
        const double share = advances[i] / static_cast<double>(std::max<std::size_t>(points, 1));
        for (const char16_t c : unicode) {
            run.Text.push_back(c);
            run.Advances.push_back(IsHighSurrogate(c) ? 0.0 : share);
        }
    }
    return run;
}

}  // namespace

const TzpTextMeasurer& TzpMetafileRun::Measurer() {
    if (FMeasurer != nullptr) return *FMeasurer;
    if (FOwnMeasurer == nullptr) FOwnMeasurer = std::make_unique<TzpFontMeasurer>();
    return *FOwnMeasurer;
}

void TzpMetafileRun::ExtTextOut(const TzpEmrExtTextOut& record) {
    const std::optional<TzpPortableText> portable = std::exchange(FPendingPortable, std::nullopt);
    if (!FHost.TextSwitch || record.Text.empty()) return;
    const std::vector<std::int32_t>& dx = record.Dx;
    const std::uint32_t options = record.Options;
    const TzpRect& rect = record.Rect;

    const TzpDCState& s = FModel.State();
    const TzpLogFont& lf = s.Font;
    const std::string face = TFont::NameOfFace(lf.FaceName);
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    const bool symbol = !glyphIndices && SymbolSetOfFamily(face) != TzpSymbolSet::None;

    // The page's axes: the baseline at the escapement (counter-clockwise as
    // seen), mapped; the glyphs' height across it.
    const TzpAffine m = PageTransform();
    const double det = m.Determinant();
    const double e = lf.Escapement / 10.0 * std::numbers::pi / 180;
    double bx, by;
    m.MapVector(std::cos(e), det >= 0 ? -std::sin(e) : std::sin(e), bx, by);
    const double xScale = std::hypot(bx, by);
    if (!(xScale > 0) || !std::isfinite(xScale) || !std::isfinite(det) || det == 0) return;
    const double yScale = std::fabs(det) / xScale;
    const double ux = bx / xScale, uy = by / xScale;       // along the baseline
    const double upX = uy, upY = -ux;                        // towards the top of the glyphs
    double angle = std::atan2(-uy, ux) * 180 / std::numbers::pi;
    if (angle < 0) angle += 360;

    // The text, and its advances in page pixels. A character code of 0 is
    // dropped; its advance goes to the character before it (or moves the start).
    auto item = std::make_unique<TzpTextItem>();
    item->FromMetafile = true;
    item->GlyphIndices = glyphIndices;
    std::u16string text;
    double lead = 0;
    for (std::size_t i = 0; i < record.Text.size(); ++i) {
        char16_t c = record.Text[i];
        const double advance = dx.empty() ? 0 : dx[i] * xScale;
        if (c == 0) {
            if (item->Advances.empty()) lead += advance;
            else item->Advances.back() += advance;
            continue;
        }
        // Symbol fonts are addressed through the private-use codes: their low byte is the code.
        if (symbol && c >= 0xF000 && c <= 0xF0FF) c = static_cast<char16_t>(c & 0xFF);
        text.push_back(c);
        if (!dx.empty()) item->Advances.push_back(advance);
    }
    if (text.empty()) return;
    if (portable && portable->Drawn == record.Text && dx.size() == record.Text.size()) {
        std::vector<double> advances(dx.size());
        std::transform(dx.begin(), dx.end(), advances.begin(), [xScale](std::int32_t d) { return d * xScale; });
        double portableLead = 0;
        item->Portable = PortableRun(*portable, advances, portableLead);
        item->Portable->Lead = portableLead - lead;
    }

    // The font as the page shows it.
    const double height = (lf.Height == 0 ? kDefaultFontHeight : lf.Height) * yScale;
    TFont& font = item->Font;
    if (!face.empty()) font.SetName(face);
    font.SetCharset(lf.CharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.CharSet);
    font.SetPitch(PitchOf(lf.PitchAndFamily));
    TFontStyles style = 0;
    if (lf.Italic != 0) style |= fsItalic;
    if (lf.Weight >= 600) style |= fsBold;
    if (lf.Underline != 0) style |= fsUnderline;
    if (lf.StrikeOut != 0) style |= fsStrikeOut;
    font.SetStyle(style);
    font.SetHeightF(height);
    font.SetColor(ToColor(s.TextColor));
    item->Angle = static_cast<int>(std::lround(angle)) % 360;
    font.SetOrientation(static_cast<int>(std::lround(angle * 10)) % 3600);

    // Measured only when needed: width without advances, heights for
    // alignments other than the top.
    const std::uint32_t align = s.TextAlign;
    const bool centre = (align & TA_CENTER) == TA_CENTER;
    const bool right = !centre && (align & TA_RIGHT) != 0;
    const bool baseline = (align & TA_BASELINE) == TA_BASELINE;
    const bool bottom = !baseline && (align & TA_BOTTOM) != 0;
    const bool update = (align & TA_UPDATECP) != 0 && FHost.CurrentPositionText;
    const double shrink = std::max(1.0, std::fabs(height) / kMaxMeasuredHeight);
    const double unit = kMeasureScale / shrink;  // measured units per page pixel
    TzpLogFont measured = lf;
    measured.Height = RoundToInt32(height * unit);
    measured.Width = RoundToInt32(lf.Width * xScale * unit);
    measured.Escapement = measured.Orientation = 0;
    double width = 0;
    if (!item->Advances.empty()) {
        for (const double a : item->Advances) width += a;
    } else if (centre || right || update) {
        width = Measurer().TextWidth(measured, text) / unit;
    }
    double rise = 0;  // from the reference point up to the top
    if (baseline || bottom) {
        const TzpTextMetrics metrics = Measurer().Metrics(measured);
        rise = (baseline ? metrics.Ascent : metrics.Ascent + metrics.Descent) / unit;
    }

    // The reference point: the current position (and the text drawn from it
    // since), or the record's.
    TzpPointD origin;
    if (update) {
        const TzpPoint cp = s.CurrentPosition;
        origin = MapPoint(cp.x, cp.y);
        origin.X += ux * FTextOffset;
        origin.Y += uy * FTextOffset;
        if (right) FTextOffset -= width;
        else if (!centre) FTextOffset += width;
    } else {
        origin = MapPoint(record.Reference.x, record.Reference.y);
    }
    origin.X += ux * lead;
    origin.Y += uy * lead;
    const double along = centre ? width / 2 : right ? width : 0;
    item->X = origin.X - ux * along + upX * rise;
    item->Y = origin.Y - uy * along + upY * rise;

    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (hasRect && (options & ETO_CLIPPED)) item->SetClip(MapRect(rect.left, rect.top, rect.right, rect.bottom));
    if (hasRect && (options & ETO_OPAQUE) && FHost.ShapeSwitch) {
        // The rectangle is filled with the background colour, whatever the background mode.
        TBrush fill;
        fill.SetColor(ToColor(s.BkColor));
        TPen edge;
        edge.SetColor(fill.Color());
        edge.SetWidth(1);
        auto shape = std::make_unique<TzpShapeItem>();
        shape->Brush = fill;
        shape->Pen = edge;
        if (m.IsAxisAligned()) {
            const TzpRectD box = MapRect(rect.left, rect.top, rect.right, rect.bottom);
            shape->Kind = skRectangle;
            shape->Points = {{box.Left, box.Top}, {box.Right, box.Bottom}};
        } else {
            const TzpPoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                         {rect.left, rect.bottom}};
            shape->Kind = skPolygon;
            shape->Points = MapPoints(corners);
        }
        Add(std::move(shape));
    }

    // The background: the background colour when opaque; a transparent
    // background is clear and white, so that no reader takes its colour for
    // an opaque one.
    if (s.BkMode == TRANSPARENT) {
        item->Brush.SetColor(clWhite);
        item->Brush.SetStyle(TBrushStyle::bsClear);
    } else {
        item->Brush.SetColor(ToColor(s.BkColor));
        item->Brush.SetStyle(TBrushStyle::bsSolid);
    }
    item->Lines.push_back(std::move(text));
    AddText(std::move(item));
}

}  // namespace tolvane::metaproc
