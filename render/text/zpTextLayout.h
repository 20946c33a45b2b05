// The plain-text layout of a page's text pieces: pieces are ordered top to
// bottom, then left to right, and turned into lines in which blanks and
// empty lines stand for distances, on a fixed grid of 7 points per column
// and 14 points per line. It keeps the page's look; it does not try to
// recover a reading order.
//
//   - Order: by y ascending, pieces of exactly the same y by x ascending;
//     equal keys keep their content order (a stable sort).
//   - Raised and lowered text joins its line: a run of pieces of one y
//     (a superscript, the A and E of the TeX logo, a raised accent) whose
//     baseline lies within half an em of a run with more characters and a
//     font at least as large is moved onto that run's baseline (the run
//     with the most characters among those that qualify). Pieces whose em
//     size is not known stay on their own y.
//   - A line is the run of pieces of one y. It starts with Round(x / 7)
//     blanks; before each further piece come Round((x - (xprev + 7 *
//     lengthprev)) / 7) blanks when that is positive, lengthprev counted in
//     characters (code points). When the real extent of the line's pieces
//     so far is known, the grid does not decide alone whether two pieces
//     are one word: a piece starting less than a tenth of an em after the
//     furthest end reached so far (or before it: a string placed by its own
//     positioning inside a word) follows without a blank, and one starting
//     further away gets at least one blank.
//   - Before a line come Round(y / 14) empty lines for the first line of the
//     page, else Round((y - yprev) / 14), yprev being the previous line's y.
//   - A piece's own text gets blanks for its TJ adjustments: a number after
//     a character that moves the next one right (a negative number) gives
//     Round(|a| / 25) div 7 blanks before it; one that moves it back (a
//     kern, an accent's return) gives none.
//
// Round goes to the nearest integer, halves to the even neighbour. Lines are
// UTF-8 text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

inline constexpr double kPointsPerColumn = 7.0;
inline constexpr double kPointsPerLine = 14.0;
// Thousandths of text space per unit of an adjustment, and units per blank.
inline constexpr double kAdjustmentUnit = 25.0;
inline constexpr long long kAdjustmentUnitsPerBlank = 7;
// The least gap, in ems, between two strings of a line that are two words.
inline constexpr double kWordGapEms = 0.1;
// How far, in ems of its line, a raised or lowered run may lie from the
// line's baseline and still join it.
inline constexpr double kLineJoinEms = 0.5;

// What one page's layout may produce: distances from hostile coordinates
// cannot turn into billions of blanks or empty lines (ELimitExceeded).
inline constexpr std::size_t kMaxPageTextLines = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPageTextBytes = std::size_t{64} << 20;

// The nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). NaN and infinities come back unchanged.
double RoundHalfEven(double value);

// Characters (code points) of UTF-16 text; a lone surrogate counts as one.
std::size_t CountCodePoints(std::u16string_view text);

// A piece's text as UTF-8 with blanks for its adjustments: adjustments[k]
// (k from 1) follows the character whose last UTF-16 unit is the k-th; an
// index beyond the array reads as 0, entry 0 is never read; only negative
// numbers make blanks. Lone surrogates become U+FFFD.
std::string BuildPieceText(std::u16string_view text, std::span<const double> adjustments);

// Plain text spells out the Latin ligatures U+FB00 to U+FB06 ("ﬁ" -> "fi"),
// so that it can be searched and compared; the adjustment after a ligature
// follows its last letter, and each letter counts as a column. Nothing when
// the text has no ligature.
struct TzpSpelledText {
    std::u16string Text;
    std::vector<double> Adjustments;
};
std::optional<TzpSpelledText> SpellOutLigatures(std::u16string_view text, std::span<const double> adjustments);

// Pages are laid out in the direction most of their text runs, so that a
// page turned by /Rotate, or content drawn turned, reads in lines. The
// direction of a baseline (dx, dy) on the page (y downwards) as quarter
// turns clockwise: 0 left to right, 1 downwards, 2 right to left, 3 upwards.
int QuarterTurnOf(double dx, double dy);
// The turn whose text has the most characters (0 on a tie with 0).
int DominantQuarterTurn(std::span<const std::pair<int, std::size_t>> turnsAndLengths);
// Where a point of a page of width x height lies once the page is turned
// back by `turn` quarter turns (text of that direction then runs left to
// right), measured from the top-left corner of the turned page.
std::pair<double, double> TurnBack(double x, double y, int turn, double width, double height);

// One text piece of a page: where it starts (points from the top-left
// corner of the page), its text and adjustments (viewed, not owned), its
// length in characters and the index of what it came from.
struct TzpTextPiece {
    double X = 0;
    double Y = 0;
    std::u16string_view Text;
    std::span<const double> Adjustments;
    std::size_t Length = 0;
    std::size_t Source = 0;
    // The piece's width along the line and its font's em size, in points;
    // 0 when not known (the grid alone then places the next piece).
    double Extent = 0;
    double EmHeight = 0;
};

// The blanks between two pieces of a line (the rule above); reach is where
// the line's pieces so far end, as far as their extents are known (the
// previous piece's end when that is all there is).
struct TzpLineReach {
    double End = 0;
    double EmHeight = 0;  // of the piece that reaches furthest; 0: not known
};
double BlanksBetween(const TzpTextPiece& previous, const TzpTextPiece& next, const TzpLineReach& reach);

// Sorts by Y, then X; pieces with equal keys keep their order. A NaN
// coordinate sorts after every number. Raised and lowered runs are moved
// onto the baseline of their line first (their Y changes).
void OrderTextPieces(std::vector<TzpTextPiece>& pieces);

struct TzpLayoutLine {
    std::string Text;                  // UTF-8, no line break
    std::optional<std::size_t> Source; // the first piece's Source; none for an empty line
};

// The lines of ordered pieces. ELimitExceeded beyond kMaxPageTextLines
// lines or kMaxPageTextBytes of text.
std::vector<TzpLayoutLine> LayoutTextLines(std::span<const TzpTextPiece> ordered);

}  // namespace tolvane
