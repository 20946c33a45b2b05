// Metafile playback against direct painting, on one letter page at 96 dpi
// (816 x 1056 pixels): 2,000 filled polygons, 2,000 dashed Bézier strokes
// and 3,000 text strings of deterministic pseudo-random geometry.
//
//   BM_Record        the page drawn through the drawing surface (TGPGraphics)
//                    on a metafile canvas, as the renderer records a page
//   BM_Playback      the recording played onto a bitmap device context
//   BM_Direct        the same shapes painted with QPainter on a QImage
//                    (anti-aliased, same dashes, same faces and sizes)
//   ..._Worker       playback and direct painting inside a QThreadPool task
//
// The argument picks the page (0) or one kind of its shapes alone: polygons
// (1), curves (2), text (3). Each page is painted by a new bitmap device
// context, as the writers paint each page. Every benchmark times the thread
// doing the work: real time is the wall time of the work itself (for the
// worker variants measured inside the task, without handing it over), and
// the counter cpu_ms is that thread's own CPU time, which a busy machine
// disturbs less. After the runs a summary gives records per second and the
// ratio playback / direct on each thread.
//
// Before the runs the played page is compared with the directly painted one
// (share of pixels that differ); TOLVANE_BENCH_PICTURES=DIR writes both as
// PNG files into DIR. Example:
//   metafile_playback_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Needs a QGuiApplication (fonts): made here on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpBitmapDC.h"
#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpMetafile.h"

namespace {

using namespace tolvane;

constexpr int kPageWidth = 816;
constexpr int kPageHeight = 1056;
constexpr int kPolygons = 2000;
constexpr int kCurves = 2000;
constexpr int kTexts = 3000;

class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : FState(seed) {}
    std::uint32_t Next() {
        FState = FState * 1664525u + 1013904223u;
        return FState >> 8;
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() & 0xFFFFFF) / double(0x1000000); }
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }

private:
    std::uint32_t FState;
};

// ---- The page ----------------------------------------------------------

struct Polygon {
    std::vector<TGPPointF> Points;
    bool Winding = false;
    TARGB Color = 0;
};

// The three dash styles the strokes use, as lengths in pen widths.
struct DashStyle {
    TGPDashStyle Style;
    QList<qreal> Pattern;
};
const std::array<DashStyle, 3>& DashStyles() {
    static const std::array<DashStyle, 3> styles{{{DashStyleDash, {3, 1}},
                                                  {DashStyleDot, {1, 1}},
                                                  {DashStyleDashDot, {3, 1, 1, 1}}}};
    return styles;
}

struct Curve {
    std::array<TGPPointF, 4> Points;
    float Width = 1;
    int Dash = 0;  // index into DashStyles()
    TARGB Color = 0;
};

// The faces the text uses: the family the renderer asks for, the family Qt
// draws it with (its metric twin).
struct Family {
    const char16_t* Asked;
    const char* Drawn;
};
constexpr std::array<Family, 3> kFamilies{{{u"Arial", "Liberation Sans"},
                                           {u"Times New Roman", "Liberation Serif"},
                                           {u"Courier New", "Liberation Mono"}}};
constexpr int kMinTextPixels = 7;
constexpr int kMaxTextPixels = 16;

struct Text {
    std::u16string Chars;
    int Family = 0;
    int Pixels = 10;  // em height in device pixels
    float X = 0;      // top-left corner of the line
    float Y = 0;
    double Baseline = 0;  // Y plus the face's cell ascent
    TARGB Color = 0;
};

struct Page {
    std::vector<Polygon> Polygons;
    std::vector<Curve> Curves;
    std::vector<Text> Texts;
};

TARGB RandomColor(Lcg& rng, int maxComponent) {
    return MakeColor(255, rng.Range(0, maxComponent), rng.Range(0, maxComponent), rng.Range(0, maxComponent));
}

std::u16string RandomWords(Lcg& rng) {
    static const char* const words[] = {"the",     "page",   "converter", "metafile", "records", "glyph",
                                        "advance", "of",     "a",         "Portable", "Document", "Format",
                                        "Linux",   "drawn",  "with",      "fonts",    "12.50",   "Total:",
                                        "(see",    "below)", "invoice",   "quarterly", "and",    "to"};
    std::u16string text;
    const int count = rng.Range(1, 5);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += u' ';
        const std::string w = words[rng.Next() % std::size(words)];
        text.append(w.begin(), w.end());
    }
    return text;
}

Page MakePage() {
    Page page;
    Lcg rng(20240611);
    // Polygons: star-shaped outlines around a centre, 3 to 9 corners.
    for (int i = 0; i < kPolygons; ++i) {
        Polygon p;
        const double cx = rng.Uniform(0, kPageWidth), cy = rng.Uniform(0, kPageHeight);
        const double radius = rng.Uniform(6, 60);
        const int corners = rng.Range(3, 9);
        std::vector<double> angles;
        for (int k = 0; k < corners; ++k) angles.push_back(rng.Uniform(0, 2 * M_PI));
        std::sort(angles.begin(), angles.end());
        for (const double a : angles) {
            const double r = radius * rng.Uniform(0.35, 1.0);
            p.Points.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
        }
        p.Winding = rng.Range(0, 1) == 1;
        p.Color = RandomColor(rng, 255);
        page.Polygons.push_back(std::move(p));
    }
    // Dashed curves: start anywhere, control points and end within 150 pixels.
    for (int i = 0; i < kCurves; ++i) {
        Curve c;
        const double x = rng.Uniform(0, kPageWidth), y = rng.Uniform(0, kPageHeight);
        c.Points[0] = {static_cast<float>(x), static_cast<float>(y)};
        for (int k = 1; k < 4; ++k)
            c.Points[k] = {static_cast<float>(x + rng.Uniform(-150, 150)), static_cast<float>(y + rng.Uniform(-150, 150))};
        c.Width = static_cast<float>(rng.Uniform(1.0, 3.0));
        c.Dash = rng.Range(0, 2);
        c.Color = RandomColor(rng, 200);
        page.Curves.push_back(c);
    }
    // Text: short runs of words in three faces at 7 to 16 pixels.
    for (int i = 0; i < kTexts; ++i) {
        Text t;
        t.Chars = RandomWords(rng);
        t.Family = rng.Range(0, 2);
        t.Pixels = rng.Range(kMinTextPixels, kMaxTextPixels);
        t.X = static_cast<float>(rng.Uniform(0, kPageWidth - 100));
        t.Y = static_cast<float>(rng.Uniform(0, kPageHeight - 20));
        t.Color = RandomColor(rng, 120);
        const TzpFaceMetrics m =
            TzpFontService::Default().FaceMetrics(std::string(kFamilies[t.Family].Drawn), false, false);
        t.Baseline = t.Y + static_cast<double>(t.Pixels) * m.CellAscent / std::max(1, m.UnitsPerEm);
        page.Texts.push_back(std::move(t));
    }
    return page;
}

// The whole page, or one kind of its shapes alone (for a breakdown).
enum Part : int { kAll, kPolygonsOnly, kCurvesOnly, kTextsOnly, kPartCount };
constexpr std::array<const char*, kPartCount> kPartNames{"page", "polygons", "curves", "text"};

const Page& ThePage(int part) {
    static const std::array<Page, kPartCount> pages = [] {
        std::array<Page, kPartCount> p;
        p[kAll] = MakePage();
        p[kPolygonsOnly].Polygons = p[kAll].Polygons;
        p[kCurvesOnly].Curves = p[kAll].Curves;
        p[kTextsOnly].Texts = p[kAll].Texts;
        return p;
    }();
    return pages.at(static_cast<std::size_t>(part));
}

// ---- Recording through the drawing surface ------------------------------

// Draws the page on a surface; pens, brushes and fonts are made once, as a
// renderer keeps its resources between operations of the same kind.
void DrawPage(TGPGraphics& g, const Page& page) {
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetPageUnit(UnitPixel);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);  // world coordinates are QPainter's pixel coordinates
    for (const Polygon& p : page.Polygons) {
        TGPGraphicsPath path(p.Winding ? FillModeWinding : FillModeAlternate);
        path.AddPolygon(p.Points.data(), static_cast<int>(p.Points.size()));
        const TGPSolidBrush brush(p.Color);
        g.FillPath(&brush, &path);
    }
    for (const Curve& c : page.Curves) {
        TGPGraphicsPath path;
        const auto& q = c.Points;
        path.AddBezier(q[0].X, q[0].Y, q[1].X, q[1].Y, q[2].X, q[2].Y, q[3].X, q[3].Y);
        TGPPen pen(c.Color, c.Width);
        pen.SetDashStyle(DashStyles()[c.Dash].Style);
        g.DrawPath(&pen, &path);
    }
    std::vector<std::unique_ptr<TGPFont>> fonts;
    for (const Family& f : kFamilies)
        for (int px = kMinTextPixels; px <= kMaxTextPixels; ++px)
            fonts.push_back(std::make_unique<TGPFont>(f.Asked, static_cast<float>(px), FontStyleRegular, UnitPixel));
    const TGPStringFormat& format = TGPStringFormat::GenericTypographic();
    for (const Text& t : page.Texts) {
        const TGPSolidBrush brush(t.Color);
        const TGPFont& font = *fonts[static_cast<std::size_t>(t.Family * (kMaxTextPixels - kMinTextPixels + 1) +
                                                              (t.Pixels - kMinTextPixels))];
        g.DrawString(t.Chars, -1, &font, TGPPointF{t.X, t.Y}, &format, &brush);
    }
}

TzpEnhMetafile RecordPage(const Page& page) {
    TMetafile metafile;
    metafile.SetWidth(kPageWidth);
    metafile.SetHeight(kPageHeight);
    {
        TMetafileCanvas canvas(metafile);
        TGPGraphics g(canvas.Handle());
        DrawPage(g, page);
    }
    return metafile.Recording();
}

const TzpEnhMetafile& TheRecording(int part) {
    static const std::array<TzpEnhMetafile, kPartCount> recordings = [] {
        std::array<TzpEnhMetafile, kPartCount> r;
        for (int i = 0; i < kPartCount; ++i) r[static_cast<std::size_t>(i)] = RecordPage(ThePage(i));
        return r;
    }();
    return recordings.at(static_cast<std::size_t>(part));
}

// ---- Painting the page -------------------------------------------------

QImage WhitePage() {
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void PlayPage(QImage& image, int part) {
    TzpBitmapDC dc(image);
    PlayEnhMetafile(dc, TheRecording(part), {0, 0, kPageWidth, kPageHeight});
}

// What direct painting needs ready: paths, pens and fonts.
struct DirectPage {
    struct Shape {
        QPainterPath Path;
        QColor Color;
        int Pen = -1;  // index into Pens for strokes
    };
    struct Line {
        QString Chars;
        QPointF Baseline;
        QColor Color;
        int Font = 0;
    };
    std::vector<Shape> Fills;
    std::vector<Shape> Strokes;
    std::vector<QPen> Pens;
    std::vector<Line> Lines;
    std::vector<QFont> Fonts;
};

DirectPage MakeDirectPage(const Page& page) {
    DirectPage d;
    for (const Polygon& p : page.Polygons) {
        QPainterPath path;
        path.setFillRule(p.Winding ? Qt::WindingFill : Qt::OddEvenFill);
        path.moveTo(p.Points[0].X, p.Points[0].Y);
        for (std::size_t i = 1; i < p.Points.size(); ++i) path.lineTo(p.Points[i].X, p.Points[i].Y);
        path.closeSubpath();
        d.Fills.push_back({path, QColor::fromRgba(p.Color), -1});
    }
    for (const Curve& c : page.Curves) {
        QPainterPath path;
        const auto& q = c.Points;
        path.moveTo(q[0].X, q[0].Y);
        path.cubicTo(q[1].X, q[1].Y, q[2].X, q[2].Y, q[3].X, q[3].Y);
        QPen pen(QColor::fromRgba(c.Color), c.Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern(DashStyles()[c.Dash].Pattern);
        d.Pens.push_back(pen);
        d.Strokes.push_back({path, QColor::fromRgba(c.Color), static_cast<int>(d.Pens.size()) - 1});
    }
    for (const Family& f : kFamilies) {
        for (int px = kMinTextPixels; px <= kMaxTextPixels; ++px) {
            QFont font(QString::fromUtf8(f.Drawn));
            font.setPixelSize(px);
            font.setHintingPreference(QFont::PreferNoHinting);
            d.Fonts.push_back(font);
        }
    }
    for (const Text& t : page.Texts) {
        d.Lines.push_back({QString::fromStdU16String(t.Chars), QPointF(t.X, t.Baseline), QColor::fromRgba(t.Color),
                           t.Family * (kMaxTextPixels - kMinTextPixels + 1) + (t.Pixels - kMinTextPixels)});
    }
    return d;
}

const DirectPage& TheDirectPage(int part) {
    static const std::array<DirectPage, kPartCount> pages = [] {
        std::array<DirectPage, kPartCount> d;
        for (int i = 0; i < kPartCount; ++i) d[static_cast<std::size_t>(i)] = MakeDirectPage(ThePage(i));
        return d;
    }();
    return pages.at(static_cast<std::size_t>(part));
}

void PaintDirect(QImage& image, int part) {
    const DirectPage& d = TheDirectPage(part);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::NoPen);
    for (const auto& f : d.Fills) painter.fillPath(f.Path, f.Color);
    painter.setBrush(Qt::NoBrush);
    for (const auto& s : d.Strokes) {
        painter.setPen(d.Pens[static_cast<std::size_t>(s.Pen)]);
        painter.drawPath(s.Path);
    }
    for (const auto& l : d.Lines) {
        painter.setFont(d.Fonts[static_cast<std::size_t>(l.Font)]);
        painter.setPen(l.Color);
        painter.drawText(l.Baseline, l.Chars);
    }
}

// ---- Timing --------------------------------------------------------------

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
    double Wall = 0;
    double Cpu = 0;
};

// Runs work on this thread and times it.
template <typename Work>
Timing Timed(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    work();
    const double cpuEnd = ThreadCpuSeconds();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), cpuEnd - cpu};
}

// One pool thread, kept alive between iterations (its font caches stay warm
// as the main thread's do).
QThreadPool& WorkerPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)configured;
    return pool;
}

// The result is awaited through a future: QThreadPool::waitForDone would
// also end the pool's thread, and each page would then start on a new thread
// with Qt's per-thread font caches empty.
template <typename Work>
Timing TimedInWorker(Work&& work) {
    std::promise<Timing> done;
    std::future<Timing> timing = done.get_future();
    WorkerPool().start([&] { done.set_value(Timed(work)); });
    return timing.get();
}

template <typename Run>
void Iterate(benchmark::State& state, Run&& run) {
    double cpu = 0;
    for (auto _ : state) {
        const Timing t = run();
        state.SetIterationTime(t.Wall);
        cpu += t.Cpu;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_Record(benchmark::State& state) {
    const Page& page = ThePage(static_cast<int>(state.range(0)));
    std::uint32_t records = 0;
    Iterate(state, [&] {
        TzpEnhMetafile m;
        const Timing t = Timed([&] { m = RecordPage(page); });
        records = m.Header().Records;
        benchmark::DoNotOptimize(m.Bytes().data());
        return t;
    });
    state.counters["records"] = records;
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetLabel(kPartNames.at(static_cast<std::size_t>(state.range(0))));
}

template <bool InWorker, typename Paint>
void PaintBenchmark(benchmark::State& state, Paint paint) {
    const int part = static_cast<int>(state.range(0));
    Iterate(state, [&] {
        QImage image = WhitePage();
        const auto work = [&] { paint(image, part); };
        const Timing t = InWorker ? TimedInWorker(work) : Timed(work);
        benchmark::DoNotOptimize(image.constBits());
        return t;
    });
    state.SetLabel(kPartNames.at(static_cast<std::size_t>(part)));
}

void BM_Playback(benchmark::State& state) { PaintBenchmark<false>(state, PlayPage); }
void BM_Direct(benchmark::State& state) { PaintBenchmark<false>(state, PaintDirect); }
void BM_Playback_Worker(benchmark::State& state) { PaintBenchmark<true>(state, PlayPage); }
void BM_Direct_Worker(benchmark::State& state) { PaintBenchmark<true>(state, PaintDirect); }

// Argument: the part of the page (0 whole page, 1 polygons, 2 curves, 3 text).
BENCHMARK(BM_Record)->DenseRange(0, kPartCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playback)->DenseRange(0, kPartCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->DenseRange(0, kPartCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playback_Worker)->DenseRange(0, kPartCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_Worker)->DenseRange(0, kPartCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Before the runs: what is compared ---------------------------------

// The share of pixels where the two pictures differ by more than a third of
// the range in some channel, and the count of pixels that are not white.
void ComparePictures() {
    QImage played = WhitePage(), direct = WhitePage();
    PlayPage(played, kAll);
    PaintDirect(direct, kAll);
    long long differing = 0, inked = 0;
    const long long total = static_cast<long long>(kPageWidth) * kPageHeight;
    for (int y = 0; y < kPageHeight; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(played.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(direct.constScanLine(y));
        for (int x = 0; x < kPageWidth; ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > 85) ++differing;
            if ((a[x] & 0xFFFFFFu) != 0xFFFFFFu) ++inked;
        }
    }
    const TzpEmfHeader& h = TheRecording(kAll).Header();
    std::printf("Page %d x %d: %d polygons, %d dashed curves, %d strings; metafile of %u records, %zu bytes.\n",
                kPageWidth, kPageHeight, kPolygons, kCurves, kTexts, h.Records, TheRecording(kAll).Bytes().size());
    std::printf("Playback inks %.1f%% of the page; it differs from direct painting (by more than 85 in a channel) "
                "at %.2f%% of the pixels.\n",
                100.0 * static_cast<double>(inked) / static_cast<double>(total),
                100.0 * static_cast<double>(differing) / static_cast<double>(total));
    if (inked < total / 10) throw std::runtime_error("playback drew almost nothing");
    if (const char* dir = std::getenv("TOLVANE_BENCH_PICTURES")) {
        played.save(QString::fromUtf8(dir) + "/playback.png");
        direct.save(QString::fromUtf8(dir) + "/direct.png");
        std::printf("Pictures written to %s (playback.png, direct.png).\n", dir);
    }
}

// ---- Summary ---------------------------------------------------------------

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            Result& r = FResults[run.run_name.function_name + "/" + run.run_name.args];
            if (r.FromMedian && !median) continue;
            const auto counter = [&](const char* name) {
                const auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            r = {run.GetAdjustedRealTime(), counter("cpu_ms"), counter("records"), median};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        std::printf("\nSummary, ms of the working thread as wall / own CPU; ratios of CPU times (wall in brackets):\n");
        std::printf("  %-9s %9s %17s %11s | %17s %17s %15s | %17s %17s %15s\n", "part", "records", "recording",
                    "records/s", "playback main", "direct main", "play/direct", "playback worker", "direct worker",
                    "play/direct");
        for (int part = 0; part < kPartCount; ++part) {
            const std::string arg = "/" + std::to_string(part);
            const Result rec = Get("BM_Record" + arg);
            std::printf("  %-9s %9.0f %8.1f /%7.1f %11.0f | %s %s %s | %s %s %s\n",
                        kPartNames.at(static_cast<std::size_t>(part)), rec.Records, rec.Wall, rec.Cpu,
                        rec.Cpu > 0 ? rec.Records / rec.Cpu * 1e3 : 0.0, Time(Get("BM_Playback" + arg)).c_str(),
                        Time(Get("BM_Direct" + arg)).c_str(),
                        Ratio(Get("BM_Playback" + arg), Get("BM_Direct" + arg)).c_str(),
                        Time(Get("BM_Playback_Worker" + arg)).c_str(), Time(Get("BM_Direct_Worker" + arg)).c_str(),
                        Ratio(Get("BM_Playback_Worker" + arg), Get("BM_Direct_Worker" + arg)).c_str());
        }
        std::printf("  main thread / pool worker, whole page: playback %s, direct %s\n",
                    Ratio(Get("BM_Playback/0"), Get("BM_Playback_Worker/0")).c_str(),
                    Ratio(Get("BM_Direct/0"), Get("BM_Direct_Worker/0")).c_str());
        const Result p = Get("BM_Playback/0"), d = Get("BM_Direct/0");
        if (p.Cpu > 0 && d.Cpu > 0)
            std::printf("  whole page on the main thread: playback / direct = x%.2f (target: 1.5 at most)\n",
                        p.Cpu / d.Cpu);
    }

private:
    struct Result {
        double Wall = 0;
        double Cpu = 0;
        double Records = 0;
        bool FromMedian = false;
    };

    Result Get(const std::string& name) const {
        const auto it = FResults.find(name);
        return it == FResults.end() ? Result{} : it->second;
    }

    static std::string Time(const Result& r) {
        char text[32];
        std::snprintf(text, sizeof text, "%8.1f /%7.1f", r.Wall, r.Cpu);
        return text;
    }

    static std::string Ratio(const Result& a, const Result& b) {
        if (!(a.Cpu > 0 && b.Cpu > 0 && b.Wall > 0)) return "      -        ";
        char text[32];
        std::snprintf(text, sizeof text, "x%5.2f (x%5.2f)", a.Cpu / b.Cpu, a.Wall / b.Wall);
        return text;
    }

    std::map<std::string, Result> FResults;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ComparePictures();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
