/*
 * Maps glyph names to Unicode text using a glyph list loaded from the ZPPDFGLYPH resource, with
 * the uniXXXX and uXXXX naming forms as fallbacks. The list is kept as one string and split into
 * line views, and a binary search over them finds a name's hexadecimal values. ToUnicode
 * normalises the raw PDF name (leading slash, #xx escapes) and tries it whole. Failing that, it
 * drops everything from the first dot and joins the results of the underscore-separated
 * components.
 */
#include "render/fonts/zpGlyphList.h"

#include <algorithm>
#include <optional>

#include "base/zpPDFUtils.h"
#include "resources/zpResources.h"

namespace tolvane {

namespace {

std::optional<char32_t> ParseHex(std::string_view digits) {
    // An empty group, or any character that is not a hex digit, makes the whole group invalid.
    if (digits.empty()) return std::nullopt;
    char32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigitValue(static_cast<unsigned char>(c));
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(d);
    }
    return value;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The values of a list entry: blank-separated groups of hexadecimal digits.
std::u16string ValuesToUnicode(std::string_view values) {
    std::u16string out;
    while (!values.empty()) {
        // Groups are split at single blanks. Doubled blanks give empty groups that ParseHex
        // rejects, and any invalid group is skipped rather than ending the parse.
        const std::size_t blank = values.find(' ');
        const std::string_view group = values.substr(0, blank);
        if (const auto value = ParseHex(group)) AppendUtf16(out, *value);
        if (blank == std::string_view::npos) break;
        values.remove_prefix(blank + 1);
    }
    return out;
}

}  // namespace

void AppendUtf16(std::u16string& out, char32_t c) {
    if (IsSurrogate(c) || c > 0x10FFFF) return;
    // Example: 0x1F600 becomes D83D DE00. Surrogate code points and values past 0x10FFFF append
    // nothing.
    if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::string DecodeNameEscapes(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs two characters after the '#': A#20B becomes "A B". A '#' too near the
        // end, or one followed by non-hex characters, is kept as it is.
        if (name[i] == '#' && i + 2 < name.size()) {
            const int hi = HexDigitValue(static_cast<unsigned char>(name[i + 1]));
            const int lo = HexDigitValue(static_cast<unsigned char>(name[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

const TzpGlyphList& TzpGlyphList::Instance() {
    static const TzpGlyphList list([] {
        try {
            // A missing resource leaves the list empty, so every lookup in the list misses and
            // only the uni, u and TeX forms still decode.
            return LoadResource("ZPPDFGLYPH");
        } catch (const EResourceNotFound&) {
            return std::string();
        }
    }());
    return list;
}

TzpGlyphList::TzpGlyphList(std::string text) : FText(std::move(text)) {
    std::string_view rest(FText);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // FLines holds views into FText, so FText must stay unchanged for the object's life. The
        // CR of CRLF line ends is removed and empty lines are dropped.
        if (!line.empty()) FLines.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

std::string_view TzpGlyphList::FindGlyphName(std::string_view name, std::ptrdiff_t lo, std::ptrdiff_t hi) const {
    if (lo < 0) lo = 0;
    hi = std::min<std::ptrdiff_t>(hi, static_cast<std::ptrdiff_t>(FLines.size()) - 1);
    // The binary search relies on the lines being sorted by name in byte order. A probed line
    // without ';' ends the search with no result.
    while (lo <= hi) {
        const std::ptrdiff_t m = lo + (hi - lo) / 2;
        const std::string_view line = FLines[static_cast<std::size_t>(m)];
        const std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) return {};
        const std::string_view lineName = line.substr(0, semicolon);
        if (lineName == name) return line.substr(semicolon + 1);
        if (lineName > name) hi = m - 1;
        else lo = m + 1;
    }
    return {};
}

std::string_view TzpGlyphList::FindGlyphName(std::string_view name) const {
    return FindGlyphName(name, 0, static_cast<std::ptrdiff_t>(FLines.size()) - 1);
}

std::u16string TzpGlyphList::ComponentToUnicode(std::string_view name) const {
    if (name.empty()) return {};
    if (const std::string_view values = FindGlyphName(name); !values.empty()) return ValuesToUnicode(values);
    // Names of TeX's symbol fonts that the list does not hold.
    static constexpr std::pair<std::string_view, char16_t> kTeXNames[] = {
        {"angbracketleft", u'\u27E8'},
        {"angbracketright", u'\u27E9'},
    };
    for (const auto& [texName, c] : kTeXNames)
        if (name == texName) return std::u16string(1, c);
    // uniXXXX, uniXXXXYYYY...: BMP characters in groups of four digits.
    if (name.size() >= 7 && name.starts_with("uni") && (name.size() - 3) % 4 == 0) {
        std::u16string out;
        for (std::size_t i = 3; i < name.size(); i += 4) {
            const auto value = ParseHex(name.substr(i, 4));
            if (!value || IsSurrogate(*value)) return {};
            AppendUtf16(out, *value);
        }
        return out;
    }
    // uXXXX to uXXXXXX: one code point.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        const auto value = ParseHex(name.substr(1));
        if (!value || IsSurrogate(*value) || *value > 0x10FFFF) return {};
        std::u16string out;
        AppendUtf16(out, *value);
        return out;
    }
    return {};
}

std::u16string TzpGlyphList::ToUnicode(std::string_view rawName) const {
    if (!rawName.empty() && rawName.front() == '/') rawName.remove_prefix(1);
    const std::string decoded = rawName.find('#') == std::string_view::npos ? std::string(rawName)
                                                                            : DecodeNameEscapes(rawName);
    std::string_view name(decoded);
    // The whole name first: a few list names contain "." or "_" themselves.
    if (std::u16string whole = ComponentToUnicode(name); !whole.empty()) return whole;
    // Example: if f_i.alt is not in the list as a whole, the suffix is dropped and f and i are
    // decoded separately. Components that decode to nothing are left out, so the result may be
    // partial.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.find('_') == std::string_view::npos) return ComponentToUnicode(name);
    std::u16string out;
    while (true) {
        const std::size_t underscore = name.find('_');
        out += ComponentToUnicode(name.substr(0, underscore));
        if (underscore == std::string_view::npos) break;
        name.remove_prefix(underscore + 1);
    }
    return out;
}

}  // namespace tolvane
