// PNG output of one page: our encoder against libpng doing the same work
// (filter type 0, zlib level 9) and libpng's adaptive filtering, on a letter
// page at 96 and 300 dpi; and, on the same filtered image data, zlib level 9
// against libdeflate levels 9 and 12. After the runs a summary gives each
// writer's time and size relative to ours.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "writers/zpPNGEncoder.h"

namespace {

using tolvane::Bytes;

// A page picture in the 32-bit layout the drawing surface hands over.
struct Page {
    // Page width in pixels. It is also the number of uint32 values in each row of Pixels.
    int Width = 0;
    int Height = 0;
    // Row-major storage holding Width * Height values. Row y starts at index y * Width.
    std::vector<std::uint32_t> Pixels;  // 0xFFRRGGBB

    // Builds a view over Pixels rather than a separate image, so the Page must stay alive while
    // the buffer is used. Each row is Width * 4 bytes apart: for example, 816 * 4 = 3264 bytes.
    tolvane::TzpPixelBuffer Buffer() const {
        tolvane::TzpPixelBuffer b;
        b.Width = Width;
        b.Height = Height;
        b.Stride = static_cast<std::ptrdiff_t>(Width) * 4;
        b.Rows = reinterpret_cast<const std::uint8_t*>(Pixels.data());
        b.Layout = tolvane::TzpPixelLayout::plRGB32;
        return b;
    }
};

// A small deterministic generator, so every run draws exactly the same page and the same noise.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : FState(seed) {}
    std::uint32_t Next() {
        // Unsigned arithmetic, so the state wraps modulo 2^32 instead of overflowing.
        FState = FState * 1664525u + 1013904223u;
        // Returns the top 24 bits of the state, a value from 0 to 16777215.
        return FState >> 8;
    }
    // Both ends are inclusive and hi must not be below lo. For example, Range(2, 9) takes Next() %
    // 8 and adds 2, giving 2 to 9.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }

private:
    std::uint32_t FState;
};

// Clips the rectangle to the page, so parts off any edge are skipped. A zero or negative w or h
// paints nothing. For example, x0 = -3 with w = 5 paints only x = 0 and 1.
void FillRect(Page& page, int x0, int y0, int w, int h, std::uint32_t color) {
    for (int y = std::max(0, y0); y < std::min(page.Height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(page.Width, x0 + w); ++x)
            page.Pixels[static_cast<std::size_t>(y) * page.Width + x] = color;
}

// A letter page scaled from 96 dpi: one-inch margins, a heading, lines of
// text-like glyphs (black stems and bars with grey anti-aliased edges) and a
// photo-like picture of smooth colour with sensor noise. Deterministic.
Page MakePage(int width, int height) {
    // The page starts fully white, with alpha 0xFF, and everything below paints over it.
    Page page{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu)};
    // Scale relative to the 816-pixel width: 1 for the small page and 2550 / 816 = 3.125 for the
    // large one.
    const double s = width / 816.0;
    // Rounds a 96-dpi length to this page and never returns less than 1. For example, px(96) gives
    // 96 on the small page and 300 on the large one.
    const auto px = [s](double v) { return std::max(1, static_cast<int>(std::lround(v * s))); };
    Lcg rng(12345);
    const int margin = px(96);
    // The photo starts 45% of the way down and is a quarter of the page tall. On the 1056-pixel
    // page that is rows 475 to 738.
    const int photoTop = height * 45 / 100, photoBottom = photoTop + height / 4;
    // On the small page the photo spans x = 96 to 527, because 408 + 120 = 528 is the exclusive
    // right edge.
    const int photoLeft = margin, photoRight = width / 2 + px(120);

    // Draws words of 2 to 9 letters until x reaches right. Only each letter's start is checked
    // against right, so the last letter may run past it; FillRect stops only at the page edge.
    const auto glyphLine = [&](int left, int right, int baseline, int xHeight, int stem) {
        for (int x = left; x < right;) {
            const int letters = rng.Range(2, 9);
            for (int i = 0; i < letters && x < right; ++i) {
                // Letter width follows the x-height. With body text (xHeight = px(7)) a letter is
                // px(5..8) wide. With the heading's px(14), px(6) on the small page becomes 6 * 14
                // / 7 = 12.
                const int w = px(rng.Range(5, 8)) * xHeight / px(7);
                // About one letter in four gets a stem one and a half x-heights tall.
                const bool tall = rng.Range(0, 3) == 0;
                const int top = baseline - (tall ? xHeight * 3 / 2 : xHeight);
                FillRect(page, x, top, stem, baseline - top, 0xFF000000u);       // stem
                FillRect(page, x + stem, top, 1, baseline - top, 0xFFA0A0A0u);  // its soft edge
                // Half the letters get a right-hand stem. The bars that follow draw a top in every
                // letter, a bottom in about a third, and a light line under the baseline.
                if (rng.Range(0, 1)) FillRect(page, x + w - stem, baseline - xHeight, stem, xHeight, 0xFF000000u);
                FillRect(page, x, baseline - xHeight, w, stem, 0xFF101010u);
                if (rng.Range(0, 2) == 0) FillRect(page, x, baseline - stem, w, stem, 0xFF202020u);
                FillRect(page, x, baseline, w, 1, 0xFFC8C8C8u);
                // The next letter starts px(2) after this one. Each word then adds a further
                // px(4..7) gap.
                x += w + px(2);
            }
            x += px(rng.Range(4, 7));
        }
    };

    // The heading's right bound is width - 2 * margin, which is 624 on the small page. Its
    // baseline is px(24) below the top margin.
    glyphLine(margin, width - margin * 2, margin + px(24), px(14), px(3));  // heading
    // Body lines are px(16) apart, from px(60) below the top margin down to the bottom margin.
    for (int baseline = margin + px(60); baseline < height - margin; baseline += px(16)) {
        // Lines whose baseline falls in the photo's band, with some slack, are moved right of it.
        // On the small page that means baselines from 466 to 752, starting at x = 528 + 16 = 544.
        const bool besidePhoto = baseline > photoTop - px(10) && baseline < photoBottom + px(14);
        // About one line in eight outside the photo band ends at half the page width, like the
        // last line of a paragraph.
        const bool lastOfParagraph = !besidePhoto && rng.Range(0, 7) == 0;
        const int left = besidePhoto ? photoRight + px(16) : margin;
        glyphLine(left, lastOfParagraph ? width / 2 : width - margin, baseline, px(7), px(1));
        // Changes the loop variable itself, so the line after a paragraph end sits px(26) lower
        // instead of px(16).
        if (lastOfParagraph) baseline += px(10);
    }
    // The photo is painted last, so it overwrites anything already inside its rectangle.
    for (int y = photoTop; y < photoBottom; ++y) {
        for (int x = photoLeft; x < photoRight; ++x) {
            // u and v are scaled by s, so the wave pattern has the same shape on both pages. On
            // the small page, u grows by one radian every 80 pixels.
            const double u = (x - photoLeft) / (80.0 * s), v = (y - photoTop) / (60.0 * s);
            const auto channel = [&](double base, double amp, double phase) {
                // Noise from -6 to +6 is added to each channel separately.
                const int noise = static_cast<int>(rng.Next() % 13) - 6;
                const double value = base + amp * std::sin(u + phase) * std::cos(v * 0.7 + phase * 0.5) + noise;
                // The value is clamped to 0..255, then the fraction is dropped.
                return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
            };
            page.Pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | channel(120, 90, 0.0) << 16 | channel(140, 70, 1.3) << 8 | channel(100, 80, 2.1);
        }
    }
    return page;
}

// Index 0 gives the 816 x 1056 page; any other index gives 2550 x 3300. Both statics are built on
// the first call whichever index is asked for, and are reused after that.
const Page& PageOfSize(int index) {
    static const Page small = MakePage(816, 1056);
    static const Page large = MakePage(2550, 3300);
    return index == 0 ? small : large;
}

// The filtered image data our encoder compresses: filter byte 0, then RGB.
Bytes RawRows(const Page& page) {
    // Each row is one filter byte plus three bytes per pixel, and alpha is dropped. The small page
    // gives 2449 * 1056 = 2,586,144 bytes.
    Bytes raw;
    // The reserve is exactly the final size, so the pushes and inserts below never reallocate.
    raw.reserve(static_cast<std::size_t>(page.Height) * (1 + page.Width * 3));
    for (int y = 0; y < page.Height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < page.Width; ++x) {
            const std::uint32_t p = page.Pixels[static_cast<std::size_t>(y) * page.Width + x];
            // Unpacks 0xFFRRGGBB in R, G, B order, the byte order of a PNG RGB sample.
            raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p)});
        }
    }
    return raw;
}

Bytes LibPNGEncode(const Page& page, bool adaptive) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // When libpng reports an error it jumps back here with a nonzero value. The structs are freed
    // and the failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    // libpng writes all output through this callback, which appends each chunk to out. No flush
    // function is given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    // 8-bit RGB without interlacing, the same image RawRows describes.
    png_set_IHDR(png, info, page.Width, page.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    // Adaptive mode lets libpng choose a filter per row from all types. Otherwise every row uses
    // filter 0, matching our encoder's data.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, adaptive ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    png_write_info(png, info);
    // Rows in memory are B, G, R, X on this host: libpng swaps and strips.
    png_set_bgr(png);
    // Along with the BGR swap, this makes libpng drop the fourth byte of each 4-byte pixel, so
    // only three bytes per pixel are written.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Each row is handed over as Width 32-bit pixels, Width * 4 bytes, straight from Pixels
    // without conversion.
    for (int y = 0; y < page.Height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(page.Pixels.data() + static_cast<std::size_t>(y) * page.Width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// compressBound sizes the buffer for the worst case. compress2 then sets size to the actual
// length, and the resize trims to it. The result is one zlib stream, the same form
// libdeflate_zlib_compress produces.
Bytes ZlibCompress(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

Bytes DeflateCompress(const Bytes& raw, int level) {
    // The unique_ptr frees the compressor on every path, including the throw below. Level 12 is a
    // libdeflate level with no zlib counterpart.
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    Bytes out(libdeflate_zlib_compress_bound(c.get(), raw.size()));
    const std::size_t n = libdeflate_zlib_compress(c.get(), raw.data(), raw.size(), out.data(), out.size());
    // libdeflate returns 0 when the stream does not fit the output buffer. That is treated as
    // failure even though the buffer has the bound's size.
    if (n == 0) throw std::runtime_error("libdeflate failed");
    out.resize(n);
    return out;
}

// Records the output size under "out_bytes", where SummaryReporter looks for it. Also labels the
// run with the page size chosen by its argument.
void SetLabel(benchmark::State& state, std::size_t bytes) {
    state.counters["out_bytes"] = static_cast<double>(bytes);
    state.SetLabel(state.range(0) == 0 ? "816x1056" : "2550x3300");
}

void BM_Ours(benchmark::State& state) {
    // The page is built outside the timed loop, so only encoding is measured.
    const Page& page = PageOfSize(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes file = tolvane::EncodePNG(page.Buffer(), {}, {});
        // Keeps the size from the last iteration; every iteration encodes the same page.
        size = file.size();
        // Keeps the compiler from dropping the encode, whose result is otherwise unused.
        benchmark::DoNotOptimize(file.data());
    }
    SetLabel(state, size);
}

void BM_LibPNG(benchmark::State& state, bool adaptive) {
    const Page& page = PageOfSize(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes file = LibPNGEncode(page, adaptive);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    SetLabel(state, size);
}
// BENCHMARK registers functions that take only the state, so these wrappers fix the adaptive flag.
void BM_LibPNGFilterNone(benchmark::State& state) { BM_LibPNG(state, false); }
void BM_LibPNGAdaptive(benchmark::State& state) { BM_LibPNG(state, true); }

// Compression alone, on the filtered image data (one zlib stream each).
template <typename F>
void Compress(benchmark::State& state, F compress) {
    // The filtered data is built once outside the timed loop, so each iteration times compression
    // alone.
    const Bytes raw = RawRows(PageOfSize(static_cast<int>(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes packed = compress(raw);
        size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    SetLabel(state, size);
}
void BM_ZlibLevel9(benchmark::State& state) { Compress(state, ZlibCompress); }
void BM_LibdeflateLevel9(benchmark::State& state) {
    Compress(state, [](const Bytes& raw) { return DeflateCompress(raw, 9); });
}
void BM_LibdeflateLevel12(benchmark::State& state) {
    Compress(state, [](const Bytes& raw) { return DeflateCompress(raw, 12); });
}

// Arguments 0 and 1 select the small and large page. The runs are named like "BM_Ours/0", the
// names PrintSummary looks up.
BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibPNGFilterNone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibPNGAdaptive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateLevel9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateLevel12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libdeflate's streams must be valid zlib streams of the same data.
void CheckLibdeflateStreams() {
    for (int index = 0; index < 2; ++index) {
        const Bytes raw = RawRows(PageOfSize(index));
        for (const int level : {9, 12}) {
            const Bytes packed = DeflateCompress(raw, level);
            Bytes back(raw.size());
            uLongf size = static_cast<uLongf>(back.size());
            if (uncompress(back.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
                size != raw.size() || back != raw)
                throw std::runtime_error("libdeflate stream does not inflate to the data");
        }
    }
    std::printf("libdeflate zlib streams (levels 9 and 12) inflate with zlib to the same data.\n");
}

// The console output, plus each run's CPU time and size kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keeps plain iteration runs and median aggregates, and skips errored runs and other
    // aggregates. Once a median is stored for a name, later plain runs cannot replace it. Without
    // repetitions, the last plain run reported for a name is the one kept.
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.str();
            Result& result = FResults[name];
            if (result.FromMedian && !median) continue;
            const auto bytes = run.counters.find("out_bytes");
            // CPU time is in the benchmark's time unit, milliseconds for every registration here.
            // A run without the counter stores 0 bytes, which Line then treats as missing.
            result = {run.GetAdjustedCPUTime(), bytes == run.counters.end() ? 0.0 : bytes->second.value, median};
        }
        // The normal console output is printed unchanged after the results are recorded.
        ConsoleReporter::ReportRuns(runs);
    }

    // For each page there are two groups. Whole PNG files are compared against BM_Ours, and
    // libdeflate streams against BM_ZlibLevel9.
    void PrintSummary() const {
        std::printf("\nRelative to our encoder (time ratio = other / ours; size ratio = other / ours):\n");
        const char* files[] = {"BM_LibPNGFilterNone", "BM_LibPNGAdaptive"};
        const char* streams[] = {"BM_LibdeflateLevel9", "BM_LibdeflateLevel12"};
        for (const char* arg : {"/0", "/1"}) {
            // arg[1] is the digit after the slash in the run name.
            const std::string size = arg[1] == '0' ? "816x1056" : "2550x3300";
            Line(size, "BM_Ours", files, arg);
            std::printf("  %-10s compression alone, relative to zlib level 9:\n", size.c_str());
            Line(size, "BM_ZlibLevel9", streams, arg);
        }
    }

private:
    struct Result {
        double Time = 0;
        double Bytes = 0;
        bool FromMedian = false;
    };

    // Taking the array by reference lets N come from the array itself, so each group can have any
    // length.
    template <std::size_t N>
    void Line(const std::string& size, const std::string& base, const char* const (&others)[N], const char* arg) const {
        const auto ours = FResults.find(base + arg);
        // If the base run is missing or its time or size is not positive, the whole group is left
        // out. This also prevents division by zero in the ratios.
        if (ours == FResults.end() || ours->second.Time <= 0 || ours->second.Bytes <= 0) return;
        std::printf("  %-10s %-22s %9.2f ms %10.0f bytes\n", size.c_str(), base.c_str(), ours->second.Time,
                    ours->second.Bytes);
        for (const char* other : others) {
            const auto it = FResults.find(other + std::string(arg));
            // Runs absent from the results, such as those excluded by a filter, are skipped.
            if (it == FResults.end()) continue;
            // For example, ours at 40 ms and 1,000,000 bytes against another at 60 ms and
            // 1,100,000 bytes prints time x1.50 and size x1.100.
            std::printf("  %-10s %-22s %9.2f ms %10.0f bytes   time x%.2f  size x%.3f\n", size.c_str(), other,
                        it->second.Time, it->second.Bytes, it->second.Time / ours->second.Time,
                        it->second.Bytes / ours->second.Bytes);
        }
    }

    // Keyed by run name, for example "BM_LibPNGAdaptive/1".
    std::map<std::string, Result> FResults;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Benchmark flags were removed by Initialize; anything left over ends the program with exit
    // code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CheckLibdeflateStreams();
    SummaryReporter reporter;
    // The reporter records every run as it is printed, so the summary is ready once all runs are
    // finished.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
