// The memory of a long document through the PNG engine: N pages (default
// 500) drawn like bench/engine_page.h and written into a temporary folder,
// each output in the NewPage that closes it (ProcessAfterEachPage), or all
// at the end with --hold. The peak resident memory is printed after the
// first page, after a tenth of the pages and at the end, so that a flat
// profile shows; bench/engine_memory.sh runs it under /usr/bin/time -v.
//
//   engine_memory [--pages N] [--scale S] [--hold]
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/engine_page.h"
#include "writers/zpPNGEng.h"

namespace {

// The peak resident set so far, in MB (VmHWM of /proc/self/status).
double PeakMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    int pages = 500;
    double scale = 1;
    bool hold = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--hold")) hold = true;
        else {
            std::fprintf(stderr, "usage: engine_memory [--pages N] [--scale S] [--hold]\n");
            return 2;
        }
    }
    std::string folder = (std::filesystem::temp_directory_path() / "tolvane-memory-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 1;

    using namespace tolvane;
    const auto bmp = bench::PhotoBmp();
    const TGPImage photo(bmp);
    TzpPNGEngine engine;
    engine.SetFileName(folder + "/page.png");
    engine.Preferences().ShowSetupDialog = false;
    engine.Preferences().OpenAfterCreate = false;
    engine.Preferences().ProcessAfterEachPage = !hold;
    engine.Page().SetPaperSize(TzpPaperSize::Letter);
    engine.SetScaleX(scale);
    engine.SetScaleY(scale);
    // Each written page is removed at once: only the engine's memory counts.
    engine.OnAfterEndPage = [&](TzpCustomDocumentEngine& e) {
        std::filesystem::remove(folder + "/page" + std::to_string(e.CurrentPage()) + ".png");
    };
    engine.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        {
            TGPGraphics g(engine.Canvas()->Handle());
            bench::DrawBenchPage(g, photo);
        }
        if (page == 2 || page == pages / 10 + 1) std::printf("after %4d pages: peak %.1f MB\n", page - 1, PeakMB());
        if (page < pages) engine.NewPage();
    }
    engine.EndDoc();
    std::printf("after %4d pages: peak %.1f MB (%s, scale %g)\n", pages, PeakMB(),
                hold ? "pages held until the end" : "each page output when the next opens", scale);
    std::filesystem::remove_all(folder);
    return 0;
}
