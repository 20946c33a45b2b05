// Content interpretation speed: one letter page of 100,000 path operators
// (moves, lines, curves, rectangles, closes, fills and strokes, colours,
// saved states, transforms and dashes, in deterministic pseudo-random
// geometry) rendered by RenderPage onto
//
//   BM_InterpretMemory    a memory device context: tokenizing, operands,
//                         state and path building with the surface's
//                         transforms, nothing drawn
//   BM_InterpretMetafile  the metafile recorder of an engine page canvas
//                         (816 x 1056 pixels at 96 dpi)
//   BM_InterpretBitmap    a bitmap of the same size (pixels drawn)
//   BM_Tokenize           the tokenizer alone over the same bytes
//
// Counters: operators per second, and the content's size. Needs a
// QGuiApplication (the platform layer's fonts): made here on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "render/zpPDFDoc.h"
#include "platform/gdi/zpMemoryDC.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpMetafile.h"

namespace {

using namespace tolvane;

// Generation stops at the end of the first group that reaches this count. The real count can
// therefore exceed it by up to seven, the size of the largest group minus one.
constexpr int kOperators = 100'000;

struct Content {
    std::string Bytes;
    // Each line written counts as one operator, whatever operands it carries.
    int Operators = 0;
};

// Numbers with up to two decimals, as producers write them.
std::string Num(std::uint32_t& seed, int range) {
    seed = seed * 1664525u + 1013904223u;
    const int hundredths = static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range * 100));
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

const Content& PageContent() {
    // Built once on first use and shared by every benchmark and counter.
    static const Content content = [] {
        Content c;
        std::uint32_t seed = 2024;
        const auto op = [&c](const std::string& text) {
            c.Bytes += text;
            c.Bytes += '\n';
            ++c.Operators;
        };
        while (c.Operators < kOperators) {
            // The group is picked from the seed before it advances. Kinds 4 and 5 both fall to the
            // polyline case, so polylines make up about a third of the groups.
            const std::uint32_t kind = (seed >> 16) % 6;
            seed = seed * 1664525u + 1013904223u;
            switch (kind) {
                case 0:  // a filled polygon in its own colour
                    // With range 1, each colour component is from 0.00 to 0.99.
                    op(Num(seed, 1) + " " + Num(seed, 1) + " " + Num(seed, 1) + " rg");
                    op(Num(seed, 612) + " " + Num(seed, 792) + " m");
                    for (int i = 0; i < 4; ++i) op(Num(seed, 612) + " " + Num(seed, 792) + " l");
                    op("h");
                    op("f");
                    break;
                case 1:  // a dashed curve under a transform
                    // The transform, dash and line width all change inside q ... Q, so they do not
                    // leak into later groups.
                    op("q");
                    op("1 0 0 1 " + Num(seed, 100) + " " + Num(seed, 100) + " cm");
                    op("[" + Num(seed, 6) + " 2] 0 d");
                    op(Num(seed, 3) + " w");
                    op(Num(seed, 500) + " " + Num(seed, 700) + " m");
                    op(Num(seed, 500) + " " + Num(seed, 700) + " " + Num(seed, 500) + " " + Num(seed, 700) + " " +
                       Num(seed, 500) + " " + Num(seed, 700) + " c");
                    op("S");
                    op("Q");
                    break;
                case 2:  // rectangles, filled and stroked
                    op(Num(seed, 1) + " g");
                    op(Num(seed, 600) + " " + Num(seed, 780) + " " + Num(seed, 40) + " " + Num(seed, 40) + " re");
                    op("B");
                    break;
                case 3:  // a clipped fill
                    op("q");
                    op(Num(seed, 600) + " " + Num(seed, 780) + " 80 80 re");
                    // The clip is set by W followed by n, which ends the path without painting.
                    // The Q below restores the unclipped state.
                    op("W");
                    op("n");
                    op("0 0 1 rg");
                    op(Num(seed, 600) + " " + Num(seed, 780) + " 100 30 re");
                    op("f");
                    op("Q");
                    break;
                default:  // a polyline
                    // Sets a solid dash explicitly before stroking.
                    op("[] 0 d");
                    op(Num(seed, 612) + " " + Num(seed, 792) + " m");
                    for (int i = 0; i < 6; ++i) op(Num(seed, 612) + " " + Num(seed, 792) + " l");
                    op("S");
                    break;
            }
        }
        return c;
    }();
    return content;
}

// A one-page PDF around the content.
std::string PdfFile(const std::string& content) {
    std::string out = "%PDF-1.4\n";
    // Index 0 is never set; the xref writes object 0 as the fixed free entry.
    std::size_t offsets[5] = {};
    const auto object = [&](int n, const std::string& body) {
        // Records where the "n 0 obj" line starts, which is the offset the xref lists.
        offsets[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // /Length counts only the content bytes. The newline before endstream lies outside it.
    object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const std::size_t xref = out.size();
    // The xref covers objects 0 to 4, with object 0 written as a free entry.
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (int n = 1; n <= 4; ++n) {
        char line[24];
        // Each xref entry is 20 characters: a 10-digit offset, a 5-digit generation and "n" with
        // its separators. The 24-byte buffer leaves room for the terminating NUL.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        out += line;
    }
    // startxref gives the byte offset of the "xref" keyword recorded above.
    out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

TzpPDFDocument& Document() {
    // The document is built and loaded once, on the first call. If the generated file does not
    // load, the process exits, since no benchmark could run.
    static const std::unique_ptr<TzpPDFDocument> document = [] {
        auto doc = std::make_unique<TzpPDFDocument>();
        const std::string file = PdfFile(PageContent().Bytes);
        if (!doc->LoadFromData(std::make_unique<TzpMemoryStream>(file))) {
            std::fprintf(stderr, "the generated page does not load\n");
            std::exit(1);
        }
        return doc;
    }();
    return *document;
}

void Report(benchmark::State& state) {
    // kIsRate divides by the run's elapsed time. For example, 100,000 operators over 10 iterations
    // in 2 s reports 500,000 operators/s.
    state.counters["operators/s"] = benchmark::Counter(static_cast<double>(PageContent().Operators) *
                                                           static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["content_kB"] = static_cast<double>(PageContent().Bytes.size()) / 1024.0;
}

void Render(TzpDeviceContext& dc, benchmark::State& state) {
    try {
        // Page 1 is the only page in the generated file.
        Document().RenderPage(1, dc);
    } catch (const std::exception& e) {
        // An exception from rendering marks the run as failed with its message.
        state.SkipWithError(e.what());
    }
}

void BM_InterpretMemory(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration renders onto a new 816 x 1056 memory context, and creating it is part of
        // the measured time.
        TzpMemoryDC dc({816, 1056});
        Render(dc, state);
    }
    Report(state);
}
BENCHMARK(BM_InterpretMemory)->Unit(benchmark::kMillisecond);

void BM_InterpretMetafile(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        TMetafile metafile;
        metafile.SetWidth(816);
        metafile.SetHeight(1056);
        {
            // The canvas lives only in this block, so it is gone before the metafile is saved
            // below.
            TMetafileCanvas canvas(metafile);
            Render(canvas.Handle(), state);
        }
        // Keeps the metafile size from the last iteration for the emf_kB counter.
        bytes = metafile.SaveToBytes().size();
    }
    Report(state);
    state.counters["emf_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_InterpretMetafile)->Unit(benchmark::kMillisecond);

void BM_InterpretBitmap(benchmark::State& state) {
    for (auto _ : state) {
        TBitmap bitmap(816, 1056);
        Render(bitmap.Canvas().Handle(), state);
        // Keeps the drawing from being treated as unused.
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    Report(state);
}
BENCHMARK(BM_InterpretBitmap)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state) {
    const std::string& bytes = PageContent().Bytes;
    for (auto _ : state) {
        // Copies the content into a new buffer each iteration, inside the timed loop.
        TzpPDFContentStreamParser parser(Bytes(bytes.begin(), bytes.end()));
        std::size_t tokens = 0;
        while (!parser.NextToken().empty()) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    // Gives throughput in bytes per second of content tokenized.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a QT_QPA_PLATFORM that is already set. The offscreen platform
    // applies only when none is given.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The application is made before benchmark::Initialize, so Qt sees the command line first.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
