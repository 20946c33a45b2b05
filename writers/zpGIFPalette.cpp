#include "writers/zpGIFPalette.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace tolvane {

namespace {

int Red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

// ---- Pictures of few colours ----

// The picture with its own colours (in order of first appearance), or none
// when it has more than kMaxPaletteColors.
std::optional<TzpIndexedPicture> IndexExactly(std::span<const std::uint32_t> pixels, int width, int height) {
    TzpIndexedPicture picture{width, height, {}, {}};
    picture.Indices.reserve(pixels.size());
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    std::uint32_t last = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (const std::uint32_t pixel : pixels) {
        const std::uint32_t rgb = pixel & 0xFFFFFFu;
        if (!haveLast || rgb != last) {
            auto found = indexOf.find(rgb);
            if (found == indexOf.end()) {
                if (picture.Palette.size() == kMaxPaletteColors) return std::nullopt;
                found = indexOf.emplace(rgb, static_cast<std::uint8_t>(picture.Palette.size())).first;
                picture.Palette.push_back({static_cast<std::uint8_t>(Red(rgb)), static_cast<std::uint8_t>(Green(rgb)),
                                           static_cast<std::uint8_t>(Blue(rgb))});
            }
            last = rgb;
            lastIndex = found->second;
            haveLast = true;
        }
        picture.Indices.push_back(lastIndex);
    }
    return picture;
}

// ---- Median cut ----

// The histogram holds each distinct colour while there are at most
// kMaxExactCells of them; beyond that, cells of the top kCoarseBits of
// each channel (32768 at most).
constexpr std::size_t kMaxExactCells = std::size_t{1} << 16;
constexpr int kCoarseBits = 5;

// One histogram cell: the pixels of one colour, or of one coarse cell, with
// the sums of their exact channels.
struct TCell {
    std::array<int, 3> Position{};  // per channel, in the histogram's units
    std::uint64_t Count = 0;
    std::array<std::uint64_t, 3> Sum{};
};

std::uint32_t CellKey(std::uint32_t pixel, int bits) {
    const int shift = 8 - bits;
    return (std::uint32_t(Red(pixel) >> shift) << (2 * bits)) | (std::uint32_t(Green(pixel) >> shift) << bits) |
           std::uint32_t(Blue(pixel) >> shift);
}

// The cells of the pixels at `bits` per channel; none when there would be
// more than `limit`.
std::optional<std::vector<TCell>> Histogram(std::span<const std::uint32_t> pixels, int bits, std::size_t limit) {
    std::unordered_map<std::uint32_t, std::size_t> cellOf;
    std::vector<TCell> cells;
    for (const std::uint32_t pixel : pixels) {
        const std::uint32_t key = CellKey(pixel, bits);
        auto found = cellOf.find(key);
        if (found == cellOf.end()) {
            if (cells.size() == limit) return std::nullopt;
            found = cellOf.emplace(key, cells.size()).first;
            const int mask = (1 << bits) - 1;
            cells.push_back({{static_cast<int>(key >> (2 * bits)), static_cast<int>((key >> bits) & mask),
                              static_cast<int>(key & mask)},
                             0,
                             {}});
        }
        TCell& cell = cells[found->second];
        ++cell.Count;
        cell.Sum[0] += static_cast<std::uint64_t>(Red(pixel));
        cell.Sum[1] += static_cast<std::uint64_t>(Green(pixel));
        cell.Sum[2] += static_cast<std::uint64_t>(Blue(pixel));
    }
    return cells;
}

std::vector<TCell> Histogram(std::span<const std::uint32_t> pixels) {
    if (std::optional<std::vector<TCell>> exact = Histogram(pixels, 8, kMaxExactCells)) return std::move(*exact);
    return std::move(*Histogram(pixels, kCoarseBits, std::size_t{1} << (3 * kCoarseBits)));
}

// A run of cells [Begin, End) of the cell list and what it covers.
struct TBox {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::uint64_t Count = 0;
    int Axis = 0;  // the channel of the longest side
    int Side = 0;  // its length in cells (0: one cell wide every way)
};

TBox MakeBox(const std::vector<TCell>& cells, std::size_t begin, std::size_t end) {
    TBox box{begin, end, 0, 0, 0};
    std::array<int, 3> low{256, 256, 256}, high{-1, -1, -1};
    for (std::size_t i = begin; i < end; ++i) {
        box.Count += cells[i].Count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], cells[i].Position[c]);
            high[c] = std::max(high[c], cells[i].Position[c]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.Side) {
            box.Side = high[c] - low[c];
            box.Axis = c;
        }
    }
    return box;
}

// The box to cut next: the most pixels times the longest side; none when
// every box is a single cell.
std::optional<std::size_t> BoxToCut(const std::vector<TBox>& boxes) {
    std::optional<std::size_t> best;
    std::uint64_t bestScore = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::uint64_t score = boxes[i].Count * static_cast<std::uint64_t>(boxes[i].Side);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Cuts the box along its longest side where half its pixels lie on either side.
std::pair<TBox, TBox> Cut(std::vector<TCell>& cells, const TBox& box) {
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(box.Begin);
    const auto last = cells.begin() + static_cast<std::ptrdiff_t>(box.End);
    std::stable_sort(first, last, [axis = box.Axis](const TCell& a, const TCell& b) {
        return a.Position[axis] < b.Position[axis];
    });
    std::uint64_t below = 0;
    std::size_t at = box.Begin + 1;
    for (; at + 1 < box.End; ++at) {
        below += cells[at - 1].Count;
        if (below * 2 >= box.Count) break;
    }
    return {MakeBox(cells, box.Begin, at), MakeBox(cells, at, box.End)};
}

TzpPaletteColor MeanColor(const std::vector<TCell>& cells, const TBox& box) {
    std::array<std::uint64_t, 3> sum{};
    for (std::size_t i = box.Begin; i < box.End; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += cells[i].Sum[c];
    const auto mean = [&](int c) { return static_cast<std::uint8_t>((sum[c] + box.Count / 2) / box.Count); };
    return {mean(0), mean(1), mean(2)};
}

std::vector<TzpPaletteColor> MedianCutPalette(std::span<const std::uint32_t> pixels) {
    std::vector<TCell> cells = Histogram(pixels);
    std::vector<TBox> boxes{MakeBox(cells, 0, cells.size())};
    while (boxes.size() < kMaxPaletteColors) {
        const std::optional<std::size_t> chosen = BoxToCut(boxes);
        if (!chosen) break;
        const auto [low, high] = Cut(cells, boxes[*chosen]);
        boxes[*chosen] = low;
        boxes.push_back(high);
    }
    std::vector<TzpPaletteColor> palette;
    for (const TBox& box : boxes) palette.push_back(MeanColor(cells, box));
    return palette;
}

// ---- Mapping with error diffusion ----

// The nearest palette entry (squared distance in RGB) of a colour: the
// entries sorted by green, searched outwards from the colour's green until
// the green difference alone exceeds the best distance found.
class TNearestColor {
public:
    explicit TNearestColor(const std::vector<TzpPaletteColor>& palette) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            FEntries.push_back({palette[i].R, palette[i].G, palette[i].B, static_cast<std::uint8_t>(i)});
        std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) { return a.G < b.G; });
    }

    std::uint8_t operator()(int r, int g, int b) const {
        const auto start = std::lower_bound(FEntries.begin(), FEntries.end(), g,
                                            [](const TEntry& e, int green) { return e.G < green; });
        int best = 1 << 30;
        std::uint8_t index = 0;
        const auto consider = [&](const TEntry& e) {
            const int dr = e.R - r, dg = e.G - g, db = e.B - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best) {
                best = distance;
                index = e.Index;
            }
        };
        for (auto up = start; up != FEntries.end() && (up->G - g) * (up->G - g) < best; ++up) consider(*up);
        for (auto down = start; down != FEntries.begin();) {
            --down;
            if ((g - down->G) * (g - down->G) >= best) break;
            consider(*down);
        }
        return index;
    }

private:
    struct TEntry {
        int R, G, B;
        std::uint8_t Index;
    };
    std::vector<TEntry> FEntries;
};

// Floyd-Steinberg: each pixel's error (in sixteenths) goes 7 to the right,
// 3 below left, 5 below and 1 below right; a corrected channel is clamped
// to 0..255 so the error stays bounded.
std::vector<std::uint8_t> Diffuse(std::span<const std::uint32_t> pixels, int width, int height,
                                  const std::vector<TzpPaletteColor>& palette) {
    const TNearestColor nearest(palette);
    std::vector<std::uint8_t> indices(pixels.size());
    const std::size_t rowSize = static_cast<std::size_t>(width) + 2;
    std::vector<std::array<int, 3>> current(rowSize), next(rowSize);
    for (int y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), std::array<int, 3>{});
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const std::array<int, 3> source{Red(pixels[at]), Green(pixels[at]), Blue(pixels[at])};
            std::array<int, 3> wanted{};
            const std::size_t e = static_cast<std::size_t>(x) + 1;
            for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(source[c] + (current[e][c] + 8) / 16, 0, 255);
            const std::uint8_t index = nearest(wanted[0], wanted[1], wanted[2]);
            indices[at] = index;
            const TzpPaletteColor& got = palette[index];
            const std::array<int, 3> error{wanted[0] - got.R, wanted[1] - got.G, wanted[2] - got.B};
            for (int c = 0; c < 3; ++c) {
                current[e + 1][c] += error[c] * 7;
                next[e - 1][c] += error[c] * 3;
                next[e][c] += error[c] * 5;
                next[e + 1][c] += error[c];
            }
        }
        std::swap(current, next);
    }
    return indices;
}

}  // namespace

TzpIndexedPicture IndexPicture(std::span<const std::uint32_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) != pixels.size())
        return {};
    if (std::optional<TzpIndexedPicture> exact = IndexExactly(pixels, width, height)) return std::move(*exact);
    TzpIndexedPicture picture{width, height, MedianCutPalette(pixels), {}};
    picture.Indices = Diffuse(pixels, width, height, picture.Palette);
    return picture;
}

}  // namespace tolvane
