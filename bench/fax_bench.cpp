// Facsimile decoding speed on a Group 4 text page with halftones: the 72 dpi
// page of the fax fixtures (595 x 842) and the same page at 300 dpi (2479 x
// 3508, a scanned A4), which `tests/fixtures/fax/make_fax_fixtures.py
// --bench DIR` writes to DIR/page300_g4.bin; set TOLVANE_FAX_PAGE300 to that
// file. Each page is decoded into packed bits and into bytes, with its row
// count given (one pass) and not given (a counting pass first).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "render/images/zpFaxDecode.h"

namespace {

using tolvane::Bytes;

struct Page {
    Bytes Data;
    int Columns = 0;
    int Rows = 0;
};

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const Page& Page72() {
    static const Page page{
        ReadAll(std::filesystem::path(__FILE__).parent_path() / "../tests/fixtures/fax/page_g4.bin"), 595, 842};
    return page;
}

const Page& Page300() {
    static const Page page{ReadAll(std::getenv("TOLVANE_FAX_PAGE300") ? std::getenv("TOLVANE_FAX_PAGE300") : ""),
                           2479, 3508};
    return page;
}

// range(0): 72 or 300 dpi; range(1): 1 for packed bits, 0 for bytes;
// range(2): 1 when the row count is given.
void BM_DecodeFaxPage(benchmark::State& state) {
    const Page& page = state.range(0) == 72 ? Page72() : Page300();
    if (page.Data.empty()) {
        state.SkipWithError("page data not found");
        return;
    }
    tolvane::TzpFaxParams params;
    params.K = -1;
    params.Columns = page.Columns;
    params.Rows = state.range(2) != 0 ? page.Rows : 0;
    for (auto _ : state) {
        const auto image = state.range(1) != 0 ? tolvane::DecodeFaxG4(page.Data, params)
                                               : tolvane::DecodeFaxG3(page.Data, params);
        if (image.Rows != page.Rows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * page.Rows);  // rows per second
}
BENCHMARK(BM_DecodeFaxPage)
    ->ArgNames({"dpi", "bits", "rows_given"})
    ->ArgsProduct({{72, 300}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
