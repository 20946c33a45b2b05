// Text items: a background rectangle and a text element at the item's
// baseline, with the positions of its characters and its links.
#include <charconv>
#include <cmath>

#include "engine/zpTextOutlines.h"
#include "writers/zpSVGEng.h"

namespace tolvane {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

std::string TextStyle(const TFont& font, const std::string& family) {
    std::string style;
    if (font.Italic()) style += "font-style: italic; ";
    if (font.Bold()) style += "font-weight: bold; ";
    style += "font-family: " + family + "; font-size: " + SVGNumber(std::abs(font.SizeF())) + "pt";
    const bool underline = (font.Style() & fsUnderline) != 0;
    const bool strikeOut = (font.Style() & fsStrikeOut) != 0;
    if (underline || strikeOut) {
        style += "; text-decoration:";
        if (underline) style += " underline";
        if (strikeOut) style += " line-through";
    }
    return style + "; fill: " + SVGColor(font.Color());
}

// The link's target: the address itself for web and file transfer
// addresses, a web address otherwise.
std::string LinkTarget(std::u16string_view address) {
    std::u16string lower(address.substr(0, 6));
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    const bool absolute = lower.starts_with(u"http:") || lower.starts_with(u"https:") || lower.starts_with(u"ftp:");
    return absolute ? SVGText(address) : "http://" + SVGText(address);
}

// A coordinate of a glyph outline: hundredths of a pixel, no trailing zeros.
void AppendCoordinate(std::string& out, double v) {
    char buffer[32];
    const double rounded = std::isfinite(v) ? std::round(v * 100) / 100 : 0.0;
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                            std::chars_format::fixed, 2);
    std::string_view number(buffer, error == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    while (number.ends_with('0')) number.remove_suffix(1);  // fixed notation: always a point
    if (number.ends_with('.')) number.remove_suffix(1);
    out += number;
}

// The path data of closed figures of lines and cubic Béziers.
std::string PathData(const TGPGraphicsPath& path) {
    const std::vector<TGPPointF>& points = path.Points();
    const std::vector<std::uint8_t>& types = path.Types();
    std::string data;
    const auto point = [&data, &points](std::size_t i) {
        AppendCoordinate(data, points[i].X);
        data += ' ';
        AppendCoordinate(data, points[i].Y);
    };
    const std::size_t count = std::min(points.size(), types.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = types[i] & PathPointTypeTypeMask;
        std::size_t last = i;
        if (kind == PathPointTypeBezier && i + 2 < count) {
            data += 'C';
            for (std::size_t k = i; k < i + 3; ++k) {
                point(k);
                if (k < i + 2) data += ' ';
            }
            last = i + 2;
        } else {
            data += kind == PathPointTypeStart ? 'M' : 'L';
            point(i);
        }
        if (types[last] & PathPointTypeCloseSubpath) data += 'Z';
        i = last;
    }
    return data;
}

}  // namespace

// The glyphs as one filled path in the text colour, under the item's clip too.
void TzpSVGEngine::RenderTextOutlines(const TzpTextItem& item) {
    const std::string data = PathData(TextOutlines(item, BaselineOffset(item.Font)));
    if (data.empty()) return;
    std::string attributes = SVGAttr("d", data) + SVGAttr("fill-rule", "nonzero");
    if (item.Clipped()) attributes += SVGAttr("clip-path", "url(#" + WriteClipRect(item.ClipRect()) + ")");
    TBrush fill;
    fill.SetColor(item.Font.Color());
    fill.SetStyle(TBrushStyle::bsSolid);
    TPen none;
    none.SetStyle(TPenStyle::psClear);
    WriteShape("path", attributes, &none, &fill);
}

std::string TzpSVGEngine::LinkedText(const std::u16string& line) const {
    if (!PlainPreferences().ActiveHyperLinks) return SVGText(line);
    std::string out;
    std::size_t done = 0;
    std::size_t pos = 0;
    for (std::u16string link = FindNextLink(line, pos); !link.empty(); link = FindNextLink(line, pos)) {
        // A final "&" belongs to the sentence, not to the address.
        while (!link.empty() && link.back() == u'&') link.pop_back();
        if (link.empty()) {
            ++pos;
            continue;
        }
        out += SVGText(std::u16string_view(line).substr(done, pos - done));
        out += "<a" + SVGAttr("xlink:href", LinkTarget(link)) + ">" + SVGText(link) + "</a>";
        pos += link.size();
        done = pos;
    }
    return out + SVGText(std::u16string_view(line).substr(done));
}

std::string TzpSVGEngine::TextPositions(std::u16string_view line, const std::vector<double>& advances, double x) {
    const std::size_t count = std::min(line.size(), advances.size());
    std::string positions;
    for (std::size_t i = 0; i < count; ++i) {
        positions += (positions.empty() ? "" : " ") + SVGNumber(x);
        x += advances[i];
        if (IsHighSurrogate(line[i]) && i + 1 < count) x += advances[++i];
    }
    return positions;
}

// Each word in a tspan that starts it where the page has it, with the
// positions of all its characters: readers that take only a first
// position (librsvg) still keep every word in place, the others place
// every character.
std::string TzpSVGEngine::PositionedText(std::u16string_view line, const std::vector<double>& advances,
                                         double x) const {
    if (advances.size() < line.size()) return LinkedText(std::u16string(line));
    std::string out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = start;
        while (end < line.size() && line[end] != u' ') ++end;
        while (end < line.size() && line[end] == u' ') ++end;
        const std::vector<double> own(advances.begin() + static_cast<std::ptrdiff_t>(start),
                                      advances.begin() + static_cast<std::ptrdiff_t>(end));
        const std::u16string word(line.substr(start, end - start));
        out += "<tspan" + SVGAttr("x", TextPositions(word, own, x)) + ">" + LinkedText(word) + "</tspan>";
        for (const double a : own) x += a;
        start = end;
    }
    return out;
}

void TzpSVGEngine::RenderTextItem(const TzpTextItem& item) {
    // Glyph indices mean nothing to an SVG reader: such text is written in its portable form only.
    if (item.Lines.empty() || (item.GlyphIndices && !item.Portable)) return;
    if (WritesOutlines(item)) {
        RenderTextOutlines(item);
        return;
    }
    TzpTextItem shown = item;
    shown.Lines.front() = CalcVariables(item.Lines.front(), true);
    const std::u16string& line = shown.Lines.front();
    std::u16string_view measured(line);
    if (measured.ends_with(u"\r\n")) measured.remove_suffix(2);

    // The background, unless it is clear or the window colour, which the
    // page's device leaves transparent too.
    const bool background = shown.Brush.Style() != TBrushStyle::bsClear &&
                            (shown.Brush.Style() != TBrushStyle::bsSolid ||
                             ColorToRGB(shown.Brush.Color()) != ColorToRGB(clWindow));
    if (background) {
        const TzpSize extent = TextExtent(measured, shown.Font);
        FRotation = shown.Angle;
        FRotationX = shown.X;
        FRotationY = shown.Y;
        WriteRect({shown.X, shown.Y}, {shown.X + extent.cx, shown.Y + extent.cy}, nullptr, &shown.Brush);
    }

    // Text drawn with a face only this process knows is written in its
    // portable form; either way on the baseline the page gave it.
    const TzpPortableRun* portable = shown.Portable ? &*shown.Portable : nullptr;
    if (portable && portable->Text.empty()) return;
    std::string text = "<text" + SVGAttr("xml:space", "preserve");
    if (shown.Clipped()) text += SVGAttr("clip-path", "url(#" + WriteClipRect(shown.ClipRect()) + ")");
    const std::string positions = portable ? TextPositions(portable->Text, portable->Advances, shown.X + portable->Lead)
                                           : TextPositions(line, shown.Advances, shown.X);
    text += SVGAttr("x", positions.empty() ? SVGNumber(shown.X) : positions);
    text += SVGAttr("y", SVGNumber(shown.Y + BaselineOffset(shown.Font)));
    if (shown.Angle != 0)
        text += SVGAttr("transform", "rotate(" + std::to_string(360 - shown.Angle) + " " + SVGNumber(shown.X) + " " +
                                         SVGNumber(shown.Y) + ")");
    const std::string family = portable ? SVGFontFamily(*portable) : SVGFontFamily(shown.Font);
    const std::string content = portable ? PositionedText(portable->Text, portable->Advances, shown.X + portable->Lead)
                                         : PositionedText(line, shown.Advances, shown.X);
    text += SVGAttr("style", TextStyle(shown.Font, family)) + ">" + content + "</text>\r\n";
    Write(text);
}

}  // namespace tolvane
