#include "platform/fonts/zpFontTables.h"

namespace tolvane {

namespace {

// Big-endian fields at fixed offsets; reads past the end give nothing.
class TzpTableReader {
public:
    explicit TzpTableReader(std::span<const std::uint8_t> data) : FData(data) {}
    bool Has(std::size_t offset, std::size_t size) const { return offset + size <= FData.size(); }
    std::uint16_t U16(std::size_t offset) const {
        if (!Has(offset, 2)) return 0;
        return static_cast<std::uint16_t>((FData[offset] << 8) | FData[offset + 1]);
    }
    std::int16_t S16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const {
        if (!Has(offset, 4)) return 0;
        return (static_cast<std::uint32_t>(U16(offset)) << 16) | U16(offset + 2);
    }

private:
    std::span<const std::uint8_t> FData;
};

}  // namespace

TzpSfntMetrics ReadSfntMetrics(std::span<const std::uint8_t> head, std::span<const std::uint8_t> hhea,
                               std::span<const std::uint8_t> os2, std::span<const std::uint8_t> post,
                               std::span<const std::uint8_t> maxp) {
    TzpSfntMetrics m;

    const TzpTableReader h(head);
    if (h.Has(0, 54)) {
        const int upm = h.U16(18);
        if (upm >= 16 && upm <= 16384) {  // the range the format allows
            m.HasHead = true;
            m.UnitsPerEm = upm;
            m.MacStyle = h.U16(44);
        }
    }

    const TzpTableReader hh(hhea);
    if (hh.Has(0, 36)) {
        m.HasHhea = true;
        m.HheaAscender = hh.S16(4);
        m.HheaDescender = hh.S16(6);
        m.HheaLineGap = hh.S16(8);
        m.AdvanceWidthMax = hh.U16(10);
    }

    // Version 0 of the OS/2 table ends after usWinDescent (78 bytes).
    const TzpTableReader o(os2);
    if (o.Has(0, 78)) {
        m.HasOS2 = true;
        m.AvgCharWidth = o.S16(2);
        m.WeightClass = o.U16(4);
        m.StrikeoutSize = o.S16(26);
        m.StrikeoutPosition = o.S16(28);
        m.FsSelection = o.U16(62);
        m.TypoAscender = o.S16(68);
        m.TypoDescender = o.S16(70);
        m.TypoLineGap = o.S16(72);
        m.WinAscent = o.U16(74);
        m.WinDescent = o.U16(76);
        if (o.U16(0) >= 2 && o.Has(86, 2)) m.XHeight = o.S16(86);
    }

    const TzpTableReader p(post);
    if (p.Has(0, 32)) {
        m.HasPost = true;
        m.UnderlinePosition = p.S16(8);
        m.UnderlineThickness = p.S16(10);
        m.FixedPitch = p.U32(12) != 0;
    }

    const TzpTableReader x(maxp);
    if (x.Has(0, 6)) {
        m.HasMaxp = true;
        m.GlyphCount = x.U16(4);
    }
    return m;
}

}  // namespace tolvane
