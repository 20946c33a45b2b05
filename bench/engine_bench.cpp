// A whole page through the PNG engine: the page canvas turned into items by
// the metafile processor, the items painted on the output canvas, the output
// metafile played onto a bitmap, and the PNG encoding, at 96 dpi (scale 1)
// and 300 dpi (scale 3.125). Counters give each phase's CPU time per page.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QGuiApplication>
#include <cstdlib>

#include "bench/engine_page.h"
#include "writers/zpPNGEng.h"

namespace {

using namespace tolvane;

// CPU time of this thread, in ms (the machine may be shared).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times the phases of each page it outputs (CPU time).
class TTimedPNGEngine : public TzpPNGEngine {
public:
    double ProcessMs = 0, PaintMs = 0, PlaybackMs = 0, EncodeMs = 0;
    std::size_t Bytes = 0;

protected:
    void ProcessMetafile(const TMetafile& metafile, double top, double left) override {
        const double start = CpuMs();
        TzpPNGEngine::ProcessMetafile(metafile, top, left);
        ProcessMs += CpuMs() - start;
    }
    void StartPageOutput() override {
        TzpPNGEngine::StartPageOutput();
        FPaintStart = CpuMs();
    }
    void FinishPageOutput() override {
        CloseOutputCanvas();
        PaintMs += CpuMs() - FPaintStart;
        double start = CpuMs();
        const TzpRasterImage picture = RenderOutputImage();
        PlaybackMs += CpuMs() - start;
        start = CpuMs();
        const TzpPixelBuffer buffer{picture.Width(), picture.Height(), picture.BytesPerLine(), picture.Bits(),
                                    TzpPixelLayout::plRGB32};
        const tolvane::Bytes file = EncodePNG(buffer, {}, {});
        EncodeMs += CpuMs() - start;
        Bytes += file.size();
    }

private:
    double FPaintStart = 0;
};

void BM_PNGEnginePage(benchmark::State& state) {
    const double scale = state.range(0) == 0 ? 1.0 : 3.125;
    const auto bmp = bench::PhotoBmp();
    const TGPImage photo(bmp);
    TTimedPNGEngine engine;
    engine.Preferences().ShowSetupDialog = false;
    engine.Preferences().OpenAfterCreate = false;
    engine.Page().SetPaperSize(TzpPaperSize::Letter);
    engine.SetScaleX(scale);
    engine.SetScaleY(scale);
    for (auto _ : state) {
        engine.BeginDoc();
        {
            TGPGraphics g(engine.Canvas()->Handle());
            bench::DrawBenchPage(g, photo);
        }
        engine.EndDoc();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["process_ms"] = engine.ProcessMs / n;
    state.counters["paint_ms"] = engine.PaintMs / n;
    state.counters["playback_ms"] = engine.PlaybackMs / n;
    state.counters["encode_ms"] = engine.EncodeMs / n;
    state.counters["png_bytes"] = static_cast<double>(engine.Bytes) / n;
    state.SetLabel(scale == 1 ? "816x1056" : "2550x3300");
}

BENCHMARK(BM_PNGEnginePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
