#include "render/text/zpTextDiacritics.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "render/text/zpTextLayout.h"

namespace tolvane {

namespace {

// How far (in ems of the letter) an accent's baseline may lie from the
// letter's: a raised accent over a capital, a cedilla below.
constexpr double kAccentRiseEms = 0.6;
// Strings an accent alone looks at: a page of hostile content full of
// lone accents on one baseline cannot make the search quadratic.
constexpr std::size_t kMaxCandidates = 256;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// A letter that can carry an accent (not a blank, digit or mark).
bool IsLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) && u_getCombiningClass(static_cast<UChar32>(c)) == 0; }

// Elements whose characters are placed left to right along a level baseline.
bool Placeable(const TzpPDFTextElement& element) {
    const TzpMatrix6& m = element.FWorldTransform;
    return element.FTextSpans.size() == element.FText.size() && element.FEmHeight > 0 && m[0] > 0 &&
           std::fabs(m[1]) <= 1e-3 * m[0];
}

// A character of an element: its first unit and its unit count.
struct TzpCharAt {
    std::size_t Unit = 0;
    std::size_t Units = 1;
};

// The letter of `element` whose glyph lies under the page position x (the
// one whose middle is nearest it), or none.
std::optional<TzpCharAt> LetterUnder(const TzpPDFTextElement& element, double x, std::size_t skip = SIZE_MAX) {
    const std::u16string& text = element.FText;
    std::optional<TzpCharAt> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
        const char32_t c = units == 2 ? 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
        const TzpTextSpan& span = element.FTextSpans[i];
        const double start = element.FX + span.Start, end = start + span.Width;
        if (i != skip && span.Width > 0 && IsLetter(c) && x >= start && x <= end) {
            const double distance = std::fabs(x - (start + end) / 2);
            if (!best || distance < bestDistance) {
                best = TzpCharAt{i, units};
                bestDistance = distance;
            }
        }
        i += units;
    }
    return best;
}

// Which mark goes after which letter, and which accents are taken.
struct TzpCombination {
    std::map<std::size_t, std::u16string> Marks;  // unit of the letter -> marks after it
    std::vector<std::size_t> Taken;                // units of accents
};

// A letter that loses its dot under a mark above: TeX's dotless i and j.
char16_t Dotted(char16_t letter, char16_t mark) {
    const bool above = mark >= 0x0300 && mark <= 0x0314;
    if (above && letter == u'\u0131') return u'i';
    if (above && letter == u'\u0237') return u'j';
    return letter;
}

// The element's text with its combination applied: adjustments and spans
// follow the characters; an accent's adjustment adds to the one before it.
void Apply(TzpPDFTextElement& element, TzpCombination& combination) {
    std::sort(combination.Taken.begin(), combination.Taken.end());
    const std::u16string& text = element.FText;
    const auto adjustmentAfter = [&element](std::size_t unit) {  // unit counted from 1
        return unit < element.FAdjustments.size() ? element.FAdjustments[unit] : 0.0;
    };
    std::u16string out;
    std::vector<double> adjustments{element.FAdjustments.empty() ? 0.0 : element.FAdjustments.front()};
    std::vector<TzpTextSpan> spans;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::binary_search(combination.Taken.begin(), combination.Taken.end(), i)) {
            adjustments.back() += adjustmentAfter(i + 1);
            continue;
        }
        const auto marks = combination.Marks.find(i);
        if (marks == combination.Marks.end()) {
            out.push_back(text[i]);
            spans.push_back(element.FTextSpans[i]);
            adjustments.push_back(adjustmentAfter(i + 1));
            continue;
        }
        // The letter (one or two units) and its marks, composed.
        std::u16string cluster(1, Dotted(text[i], marks->second.front()));
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) cluster.push_back(text[++i]);
        cluster += marks->second;
        const std::u16string composed = ComposeText(cluster);
        for (std::size_t k = 0; k < composed.size(); ++k) {
            out.push_back(composed[k]);
            spans.push_back(element.FTextSpans[marks->first]);
            adjustments.push_back(k + 1 < composed.size() ? 0.0 : adjustmentAfter(i + 1));
        }
    }
    // A string that was an accent among blanks is gone with it.
    if (!combination.Taken.empty() && std::all_of(out.begin(), out.end(), [](char16_t c) { return c == u' '; }))
        out.clear();
    element.FText = std::move(out);
    element.FTextSpans = std::move(spans);
    const bool anyAdjustment = std::any_of(adjustments.begin(), adjustments.end(), [](double a) { return a != 0; });
    if (anyAdjustment)
        element.FAdjustments = std::move(adjustments);
    else
        element.FAdjustments.clear();
    element.FLength = static_cast<int>(CountCodePoints(element.FText));
}

}  // namespace

char16_t CombiningMarkOf(char16_t accent) {
    switch (accent) {
        case u'\u0060': return u'\u0300';  // grave
        case u'\u00B4': return u'\u0301';  // acute
        case u'\u02C6': return u'\u0302';  // circumflex
        case u'\u02DC': return u'\u0303';  // tilde
        case u'\u00AF': case u'\u02C9': return u'\u0304';  // macron
        case u'\u02D8': return u'\u0306';  // breve
        case u'\u02D9': return u'\u0307';  // dot above
        case u'\u00A8': return u'\u0308';  // dieresis
        case u'\u02DA': return u'\u030A';  // ring
        case u'\u02DD': return u'\u030B';  // double acute
        case u'\u02C7': return u'\u030C';  // caron
        case u'\u00B8': return u'\u0327';  // cedilla
        case u'\u02DB': return u'\u0328';  // ogonek
        default: return 0;
    }
}

std::u16string ComposeText(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return std::u16string(text);
    const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::u16string(text);
    return std::u16string(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
}

void CombineDiacritics(std::vector<TzpPDFTextElement>& elements) {
    // Accents first: most pages have none, and cost one pass.
    std::vector<std::pair<std::size_t, std::size_t>> accents;  // element, unit
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (!Placeable(elements[e])) continue;
        const std::u16string& text = elements[e].FText;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (CombiningMarkOf(text[i]) != 0) accents.emplace_back(e, i);
    }
    if (accents.empty()) return;

    // The placeable elements by baseline, for the accents alone in their string.
    std::vector<std::size_t> byY;
    for (std::size_t e = 0; e < elements.size(); ++e)
        if (Placeable(elements[e])) byY.push_back(e);
    std::stable_sort(byY.begin(), byY.end(), [&elements](std::size_t a, std::size_t b) { return elements[a].FY < elements[b].FY; });

    std::map<std::size_t, TzpCombination> combinations;  // by element
    for (const auto& [e, unit] : accents) {
        const TzpPDFTextElement& element = elements[e];
        const TzpTextSpan& span = element.FTextSpans[unit];
        const double middle = element.FX + span.Start + span.Width / 2;
        const char16_t mark = CombiningMarkOf(element.FText[unit]);
        // A letter of its own string, drawn under it.
        if (const auto letter = LetterUnder(element, middle, unit)) {
            combinations[e].Marks[letter->Unit] += mark;
            combinations[e].Taken.push_back(unit);
            continue;
        }
        // An accent alone in its string: the nearest letter of another
        // string under it, on (about) the same line.
        const char16_t accent = element.FText[unit];
        const bool alone = std::all_of(element.FText.begin(), element.FText.end(),
                                       [accent](char16_t c) { return c == accent || c == u' '; });
        if (!alone || std::count(element.FText.begin(), element.FText.end(), accent) != 1) continue;
        const double reach = kAccentRiseEms * element.FEmHeight * 2;
        auto first = std::lower_bound(byY.begin(), byY.end(), element.FY - reach,
                                      [&elements](std::size_t a, double y) { return elements[a].FY < y; });
        std::optional<std::pair<std::size_t, TzpCharAt>> found;
        double bestDy = 0;
        std::size_t looked = 0;
        for (auto it = first; it != byY.end() && elements[*it].FY <= element.FY + reach && looked < kMaxCandidates; ++it) {
            if (*it == e) continue;
            ++looked;
            const TzpPDFTextElement& other = elements[*it];
            const double dy = std::fabs(other.FY - element.FY);
            if (dy > kAccentRiseEms * other.FEmHeight) continue;
            if (const auto letter = LetterUnder(other, middle); letter && (!found || dy < bestDy)) {
                found = std::make_pair(*it, *letter);
                bestDy = dy;
            }
        }
        if (!found) continue;
        combinations[found->first].Marks[found->second.Unit] += mark;
        combinations[e].Taken.push_back(unit);
    }
    if (combinations.empty()) return;
    for (auto& [e, combination] : combinations) Apply(elements[e], combination);
    // Strings that were only an accent (and blanks) are gone.
    std::erase_if(elements, [](const TzpPDFTextElement& element) { return element.FText.empty(); });
}

}  // namespace tolvane
