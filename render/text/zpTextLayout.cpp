#include "render/text/zpTextLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The code point at pos and the number of units it takes.
std::pair<char32_t, std::size_t> CodePointAt(std::u16string_view text, std::size_t pos) {
    const char16_t c = text[pos];
    if (IsHighSurrogate(c) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1]))
        return {0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[pos + 1] - 0xDC00), 2};
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return {0xFFFD, 1};
    return {c, 1};
}

// The bytes and lines one page's layout has produced so far.
class TzpTextBudget {
public:
    // Counts `count` more bytes (a double, so that a distance of 1e300
    // columns is refused before it is converted).
    void Charge(double count) {
        if (!(count <= static_cast<double>(kMaxPageTextBytes - FBytes)))
            throw ELimitExceeded(LimitMessage("text of one page in bytes", static_cast<long long>(kMaxPageTextBytes)));
        FBytes += static_cast<std::size_t>(count);
    }
    void ChargeLines(std::size_t have, double more) {
        if (!(more <= static_cast<double>(kMaxPageTextLines - std::min(have, kMaxPageTextLines))))
            throw ELimitExceeded(LimitMessage("text lines of one page", static_cast<long long>(kMaxPageTextLines)));
    }

private:
    std::size_t FBytes = 0;
};

// Round(distance / step) when positive, else 0 (NaN gives 0).
double Steps(double distance, double step) {
    const double steps = RoundHalfEven(distance / step);
    return steps >= 1 ? steps : 0;
}

void AppendBlanks(std::string& out, double count, TzpTextBudget& budget) {
    if (count <= 0) return;
    budget.Charge(count);
    out.append(static_cast<std::size_t>(count), ' ');
}

void AppendPieceText(std::string& out, std::u16string_view text, std::span<const double> adjustments,
                     TzpTextBudget& budget) {
    std::size_t characterBytes = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos > 0) {
            // The adjustment after the previous character, whose last unit is the pos-th.
            // A positive number moves the next character back: no blank.
            const double a = pos < adjustments.size() ? adjustments[pos] : 0.0;
            const double units = a < 0 ? RoundHalfEven(-a / kAdjustmentUnit) : 0.0;
            if (units >= kAdjustmentUnitsPerBlank)
                AppendBlanks(out, std::floor(units / static_cast<double>(kAdjustmentUnitsPerBlank)), budget);
        }
        const auto [cp, units] = CodePointAt(text, pos);
        const std::size_t before = out.size();
        AppendUtf8(out, cp);
        characterBytes += out.size() - before;
        pos += units;
    }
    budget.Charge(static_cast<double>(characterBytes));
}

bool KeyLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool SameKey(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Pieces of one y, in the order of y.
struct TzpBaselineRun {
    std::size_t Begin = 0, End = 0;
    double Y = 0;
    double EmHeight = 0;  // the largest of its pieces; 0 when one is not known
    std::size_t Characters = 0;
    std::size_t Line = 0;  // the run whose baseline it takes (itself when none)
};

// Runs looked at either side of one run: a page of hostile content with
// many baselines close together cannot make the search quadratic.
constexpr std::size_t kMaxJoinCandidates = 64;

// Moves the raised and lowered runs of pieces ordered by y onto the
// baseline of their line (the rule in the header); true when one moved.
bool JoinDisplacedRuns(std::vector<TzpTextPiece>& pieces) {
    std::vector<TzpBaselineRun> runs;
    for (std::size_t i = 0; i < pieces.size();) {
        TzpBaselineRun run{i, i, pieces[i].Y, pieces[i].EmHeight, 0, runs.size()};
        for (; run.End < pieces.size() && SameKey(pieces[run.End].Y, run.Y); ++run.End) {
            const double em = pieces[run.End].EmHeight;
            run.EmHeight = em > 0 && run.EmHeight > 0 ? std::max(run.EmHeight, em) : 0;
            run.Characters += pieces[run.End].Length;
        }
        i = run.End;
        runs.push_back(run);
    }
    if (runs.size() < 2) return false;
    // A run joins the largest run near it that is larger and set no smaller.
    const auto joins = [](const TzpBaselineRun& minor, const TzpBaselineRun& line) {
        return minor.EmHeight > 0 && line.EmHeight >= minor.EmHeight && line.Characters > minor.Characters &&
               std::fabs(minor.Y - line.Y) <= kLineJoinEms * line.EmHeight;
    };
    bool moved = false;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TzpBaselineRun& run = runs[r];
        if (!(run.EmHeight > 0) || !std::isfinite(run.Y)) continue;
        std::optional<std::size_t> best;
        const auto consider = [&](std::size_t other) {
            if (joins(run, runs[other]) && (!best || runs[other].Characters > runs[*best].Characters)) best = other;
        };
        for (std::size_t k = 1; k <= kMaxJoinCandidates && r >= k; ++k) {
            if (!(run.Y - runs[r - k].Y <= kLineJoinEms * 4 * run.EmHeight)) break;
            consider(r - k);
        }
        for (std::size_t k = 1; k <= kMaxJoinCandidates && r + k < runs.size(); ++k) {
            if (!(runs[r + k].Y - run.Y <= kLineJoinEms * 4 * run.EmHeight)) break;
            consider(r + k);
        }
        if (best) {
            runs[r].Line = *best;
            moved = true;
        }
    }
    if (!moved) return false;
    for (TzpBaselineRun& run : runs) {
        // Each step goes to a run of more characters: the chain ends.
        std::size_t line = run.Line;
        while (runs[line].Line != line) line = runs[line].Line;
        for (std::size_t i = run.Begin; i < run.End; ++i) pieces[i].Y = runs[line].Y;
    }
    return true;
}

}  // namespace

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction < 0.5) return floor;
    if (fraction > 0.5) return floor + 1;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::size_t CountCodePoints(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += CodePointAt(text, pos).second) ++count;
    return count;
}

std::string BuildPieceText(std::u16string_view text, std::span<const double> adjustments) {
    std::string out;
    TzpTextBudget budget;
    AppendPieceText(out, text, adjustments, budget);
    return out;
}

void OrderTextPieces(std::vector<TzpTextPiece>& pieces) {
    const auto order = [&pieces] {
        std::stable_sort(pieces.begin(), pieces.end(), [](const TzpTextPiece& a, const TzpTextPiece& b) {
            if (KeyLess(a.Y, b.Y)) return true;
            if (KeyLess(b.Y, a.Y)) return false;
            return KeyLess(a.X, b.X);
        });
    };
    order();
    if (JoinDisplacedRuns(pieces)) order();
}

double BlanksBetween(const TzpTextPiece& previous, const TzpTextPiece& next, const TzpLineReach& reach) {
    const double end = previous.X + kPointsPerColumn * static_cast<double>(previous.Length);
    const double blanks = Steps(next.X - end, kPointsPerColumn);
    if (!(reach.EmHeight > 0)) return blanks;
    // The grid's 7 points a character are too wide for small type and too
    // narrow for large: it would run separate words together or pull one
    // word apart.
    const double gap = next.X - reach.End;
    if (!(gap >= kWordGapEms * reach.EmHeight)) return 0;
    return std::max(blanks, 1.0);
}

std::vector<TzpLayoutLine> LayoutTextLines(std::span<const TzpTextPiece> ordered) {
    std::vector<TzpLayoutLine> lines;
    TzpTextBudget budget;
    const std::size_t n = ordered.size();
    std::size_t i = 0;
    while (i < n) {
        const TzpTextPiece& first = ordered[i];
        TzpLayoutLine line{{}, first.Source};
        AppendBlanks(line.Text, Steps(first.X, kPointsPerColumn), budget);
        AppendPieceText(line.Text, first.Text, first.Adjustments, budget);
        // Where the line's text reaches: the furthest end of the pieces
        // whose extent is known since the last one whose extent is not.
        TzpLineReach reach;
        const auto extend = [&reach](const TzpTextPiece& piece) {
            if (!(piece.Extent > 0 && piece.EmHeight > 0)) {
                reach = {};
            } else if (!(reach.EmHeight > 0) || piece.X + piece.Extent > reach.End) {
                reach = {piece.X + piece.Extent, piece.EmHeight};
            }
        };
        extend(first);
        std::size_t j = i + 1;
        for (; j < n && SameKey(ordered[j].Y, first.Y); ++j) {
            AppendBlanks(line.Text, BlanksBetween(ordered[j - 1], ordered[j], reach), budget);
            AppendPieceText(line.Text, ordered[j].Text, ordered[j].Adjustments, budget);
            extend(ordered[j]);
        }
        // Empty lines for the distance from the previous line (from the top for the first).
        const double distance = i == 0 ? first.Y : first.Y - ordered[i - 1].Y;
        const double empty = Steps(distance, kPointsPerLine);
        budget.ChargeLines(lines.size(), empty + 1);
        budget.Charge(empty + 1);  // the line breaks
        lines.resize(lines.size() + static_cast<std::size_t>(empty));
        lines.push_back(std::move(line));
        i = j;
    }
    return lines;
}

namespace {

// The letters of a Latin ligature, or nothing.
std::u16string_view LigatureLetters(char16_t c) {
    switch (c) {
        case u'\uFB00': return u"ff";
        case u'\uFB01': return u"fi";
        case u'\uFB02': return u"fl";
        case u'\uFB03': return u"ffi";
        case u'\uFB04': return u"ffl";
        case u'\uFB05': return u"\u017Ft";  // long s, t
        case u'\uFB06': return u"st";
        default: return {};
    }
}

}  // namespace

std::optional<TzpSpelledText> SpellOutLigatures(std::u16string_view text, std::span<const double> adjustments) {
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return !LigatureLetters(c).empty(); }))
        return std::nullopt;
    const auto adjustmentAfter = [&adjustments](std::size_t unit) {  // unit counted from 1
        return unit < adjustments.size() ? adjustments[unit] : 0.0;
    };
    TzpSpelledText spelled;
    spelled.Text.reserve(text.size() + 8);
    spelled.Adjustments.reserve(text.size() + 9);
    spelled.Adjustments.push_back(adjustments.empty() ? 0.0 : adjustments.front());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::u16string_view letters = LigatureLetters(text[i]);
        if (letters.empty()) {
            spelled.Text.push_back(text[i]);
        } else {
            spelled.Text += letters;
            spelled.Adjustments.insert(spelled.Adjustments.end(), letters.size() - 1, 0.0);
        }
        spelled.Adjustments.push_back(adjustmentAfter(i + 1));
    }
    return spelled;
}

int QuarterTurnOf(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return 0;
    if (std::fabs(dx) >= std::fabs(dy)) return dx > 0 ? 0 : 2;
    return dy > 0 ? 1 : 3;
}

int DominantQuarterTurn(std::span<const std::pair<int, std::size_t>> turnsAndLengths) {
    std::size_t weight[4] = {0, 0, 0, 0};
    for (const auto& [turn, length] : turnsAndLengths) weight[turn & 3] += length;
    int best = 0;
    for (int turn = 1; turn < 4; ++turn)
        if (weight[turn] > weight[best]) best = turn;
    return best;
}

std::pair<double, double> TurnBack(double x, double y, int turn, double width, double height) {
    switch (turn & 3) {
        case 1: return {y, width - x};
        case 2: return {width - x, height - y};
        case 3: return {height - y, x};
        default: return {x, y};
    }
}

}  // namespace tolvane
