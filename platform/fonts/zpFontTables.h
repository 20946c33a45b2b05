// Reading the metric fields of an sfnt font program (TrueType or OpenType)
// from its 'head', 'hhea', 'OS/2', 'post' and 'maxp' tables. Every read is
// bounds-checked: a short or missing table leaves its fields unset.
#pragma once

#include <cstdint>
#include <span>

namespace tolvane {

// Design-unit metrics of one face, as the tables give them.
struct TzpSfntMetrics {
    bool HasHead = false;
    bool HasHhea = false;
    bool HasOS2 = false;
    bool HasPost = false;
    // head
    int UnitsPerEm = 0;
    std::uint16_t MacStyle = 0;  // bit 0 bold, bit 1 italic
    // hhea
    int HheaAscender = 0;
    int HheaDescender = 0;  // negative below the baseline
    int HheaLineGap = 0;
    int AdvanceWidthMax = 0;
    // OS/2
    int AvgCharWidth = 0;
    int WeightClass = 0;
    std::uint16_t FsSelection = 0;  // bit 0 italic, bit 5 bold
    int StrikeoutSize = 0;
    int StrikeoutPosition = 0;
    int TypoAscender = 0;
    int TypoDescender = 0;
    int TypoLineGap = 0;
    int WinAscent = 0;
    int WinDescent = 0;  // positive below the baseline
    int XHeight = 0;     // version 2 and later, else 0
    // post
    int UnderlinePosition = 0;  // negative below the baseline
    int UnderlineThickness = 0;
    bool FixedPitch = false;
    // maxp
    bool HasMaxp = false;
    int GlyphCount = 0;
};

// Fills the metrics from whichever tables are given (an empty span for a
// table the face lacks).
TzpSfntMetrics ReadSfntMetrics(std::span<const std::uint8_t> head, std::span<const std::uint8_t> hhea,
                               std::span<const std::uint8_t> os2, std::span<const std::uint8_t> post,
                               std::span<const std::uint8_t> maxp = {});

}  // namespace tolvane
