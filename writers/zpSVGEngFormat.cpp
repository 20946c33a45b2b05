// The text pieces of the SVG engine: numbers, colours, escaped text,
// attributes, font families and the hyperlink scanner.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "writers/zpSVGEng.h"

namespace tolvane {

std::string SVGNumber(double x) {
    if (!std::isfinite(x)) return "0.0000";
    // 400 characters hold the fixed form of the largest finite double (309 integer digits) plus a
    // sign, the point and four decimals.
    std::array<char, 400> buffer{};
    // to_chars ignores the locale, so the decimal separator is "." on every system.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, 4);
    std::string text(buffer.data(), result.ptr);
    // A tiny negative value would read "-0.0000".
    if (text == "-0.0000") text = "0.0000";
    return text;
}

std::string SVGColor(TColor color) {
    const TColorRef rgb = ColorToRGB(color);
    std::array<char, 8> buffer{};
    // The low byte of the RGB value is written first, so a value laid out as 0x00BBGGRR gives
    // #RRGGBB; 0x0000FF gives #FF0000.
    std::snprintf(buffer.data(), buffer.size(), "#%02X%02X%02X", static_cast<unsigned>(rgb & 0xFF),
                  static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
    // Seven characters plus the terminator fill the 8-byte buffer exactly.
    return buffer.data();
}

std::string SVGEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Double quotes pass through, so a value put into a double-quoted attribute must not contain
    // one.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '>': out += "&gt;"; break;
        case '<': out += "&lt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string SVGText(std::u16string_view text) {
    std::u16string clean(text);
    // Works on single UTF-16 units, so surrogate halves pass through unchanged to WideToUtf8.
    for (char16_t& c : clean)
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) c = u'?';
    return SVGEscape(WideToUtf8(clean));
}

// The value is inserted as given; callers escape it first where it may hold markup characters.
std::string SVGAttr(std::string_view name, std::string_view value) {
    std::string out = " ";
    out += name;
    out += "=\"";
    out += value;
    out += '"';
    return out;
}

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Face names as the page's fonts carry them: "ABCDEF+Times-Bold",
// "TimesNewRomanPSMT", "Arial,Bold". The family is what comes before the
// style suffix, without the subset tag.
std::string FamilyName(std::string_view face) {
    // A six-letter subset tag and its "+" are dropped: "ABCDEF+Times-Bold" becomes "Times-Bold",
    // and the cut at "-" then leaves "Times".
    if (face.size() > 7 && face[6] == '+') face.remove_prefix(7);
    const std::size_t cut = face.find_first_of("-,");
    // A name starting with "-" or "," (cut 0) is kept whole.
    if (cut != std::string_view::npos && cut > 0) face = face.substr(0, cut);
    std::string name;
    for (const char c : face)
        if (c != '\'' && c != '"' && c != ';' && c != '<' && c != '>' && c != '&') name += c;
    return name;
}

}  // namespace

std::string_view SVGGenericFamily(const TFont& font) {
    const std::string face = Lower(font.Name());
    static constexpr std::array<std::string_view, 5> kMono = {"courier", "mono", "consol", "typewriter", "fixed"};
    static constexpr std::array<std::string_view, 9> kSerif = {"times",   "serif",    "roman",  "georgia", "garamond",
                                                               "cambria", "palatino", "bookman", "century"};
    // Fixed pitch wins before any name test, and the mono list is checked before the serif one, so
    // "DejaVu Sans Mono" is monospace.
    if (font.Pitch() == TFontPitch::fpFixed) return "monospace";
    for (const std::string_view part : kMono)
        if (Contains(face, part)) return "monospace";
    // "sans" names ("DejaVu Sans", "Liberation Sans") are not serif ones.
    if (!Contains(face, "sans"))
        for (const std::string_view part : kSerif)
            if (Contains(face, part)) return "serif";
    return "sans-serif";
}

std::string SVGFontFamily(const TFont& font) {
    const std::string family = FamilyName(font.Name());
    const std::string generic(SVGGenericFamily(font));
    // "Arial,Bold" gives "'Arial', sans-serif"; a name that cleans to nothing gives the generic
    // family alone.
    return family.empty() ? generic : "'" + family + "', " + generic;
}

std::string SVGFontFamily(const TzpPortableRun& run) {
    std::string_view generic = "sans-serif";
    if (run.Generic == TzpGenericFamily::gfSerif) generic = "serif";
    if (run.Generic == TzpGenericFamily::gfMonospace) generic = "monospace";
    const std::string family = FamilyName(run.Family);
    return family.empty() ? std::string(generic) : "'" + family + "', " + std::string(generic);
}

// ---- Hyperlinks ----

namespace {

char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsLinkChar(char16_t c) {
    static constexpr std::u16string_view kSigns = u"%&+-./:=?@_";
    return IsAlnum(c) || kSigns.find(c) != std::u16string_view::npos;
}

bool IsMailNameChar(char16_t c) { return IsAlnum(c) || c == u'-' || c == u'.' || c == u'_'; }

std::size_t RunOfLinkChars(std::u16string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && IsLinkChar(text[end])) ++end;
    return end;
}

// The start of the first mail address at or after from (npos: none).
std::size_t FindMail(std::u16string_view text, std::size_t from) {
    // Each "@" is tried in turn; one is taken only when the link characters after it contain a "."
    // and at least one name character precedes it, without reaching back before from.
    for (std::size_t at = text.find(u'@', from); at != std::u16string_view::npos; at = text.find(u'@', at + 1)) {
        const std::size_t end = RunOfLinkChars(text, at + 1);
        if (text.substr(at + 1, end - at - 1).find(u'.') == std::u16string_view::npos) continue;
        std::size_t start = at;
        while (start > from && IsMailNameChar(text[start - 1])) --start;
        if (start < at) return start;
    }
    return std::u16string_view::npos;
}

// The start of the first drive path (the letter before ":\") at or after from.
std::size_t FindDrivePath(std::u16string_view text, std::size_t from) {
    for (std::size_t at = text.find(u":\\", from); at != std::u16string_view::npos; at = text.find(u":\\", at + 1))
        if (at > from && IsAlnum(text[at - 1])) return at - 1;
    return std::u16string_view::npos;
}

// A drive path runs to the first blank after the first "." that follows
// its last "\", or to the end.
std::size_t DrivePathEnd(std::u16string_view text, std::size_t start) {
    const std::size_t blank = text.find(u' ', start);
    // Trace: in "c:\My Files\a.txt x" the path is "c:\My", its last backslash follows "c:", the
    // first "." after it is in "a.txt", so the link ends at the blank after "a.txt" and keeps the
    // blank inside "My Files".
    const std::u16string_view path = text.substr(start, blank == std::u16string_view::npos ? text.npos : blank - start);
    // path holds the ":\" that FindDrivePath found, so rfind finds a backslash in it.
    const std::size_t slash = start + path.rfind(u'\\');
    const std::size_t dot = text.find(u'.', slash);
    if (dot == std::u16string_view::npos) return text.size();
    const std::size_t end = text.find(u' ', dot);
    return end == std::u16string_view::npos ? text.size() : end;
}

}  // namespace

std::u16string FindNextLink(std::u16string_view text, std::size_t& pos) {
    if (pos >= text.size()) return {};
    // Matching uses an ASCII-lowercased copy of equal length, so indices found in it apply to
    // text, and the returned link keeps its original case.
    std::u16string lower(text);
    for (char16_t& c : lower) c = LowerChar(c);
    const std::u16string_view scan(lower);
    std::size_t best = std::u16string_view::npos;
    for (const std::u16string_view prefix : {u"www.", u"ftp://", u"http://", u"https://"})
        best = std::min(best, scan.find(prefix, pos));
    best = std::min(best, FindMail(scan, pos));
    const std::size_t drive = FindDrivePath(scan, pos);
    if (drive == std::u16string_view::npos && best == std::u16string_view::npos) return {};
    // A drive path is taken only when it starts strictly before every other match.
    if (drive < best) {
        pos = drive;
        return std::u16string(text.substr(drive, DrivePathEnd(text, drive) - drive));
    }
    // pos is left at the link's start; callers must move it past the link before calling again, or
    // the same link is found again.
    pos = best;
    return std::u16string(text.substr(best, RunOfLinkChars(text, best) - best));
}

}  // namespace tolvane
