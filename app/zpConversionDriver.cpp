/*
 * Drives one engine through a document, page by page. Convert sizes each engine page from the PDF
 * page, renders selected pages onto the engine's canvas, and ends each page with NewPage. Engine
 * callbacks land in PageSaved. Report holds the "Checking" and page error events until earlier
 * handed pages are saved, so listeners see the order of a one-page-at-a-time run. FSavedPages,
 * FHandedPages and FHeld are reset at the start of each Convert.
 */
#include "app/zpConversionDriver.h"

#include <filesystem>

#include "app/zpOutputExceptions.h"
#include "engine/zpCstDocEng.h"
#include "engine/zpDocUtils.h"
#include "render/zpPDFDoc.h"
#include "writers/zpCstGfxEng.h"

namespace tolvane {

std::string OutputFileName(const TzpConversionRequest& request)
{
    const std::string extension = OutputExtension(request.Type);
    // replace_extension drops only the last extension. For example, "a/b.tar.pdf" gives "a/b.tar"
    // followed by the type's extension.
    if (!request.OutputBase.empty()) return request.OutputBase + extension;
    return std::filesystem::path(request.InputFile).replace_extension(extension).string();
}

void TzpConversionDriver::Status(const std::string& text) const
{
    if (OnStatus) OnStatus(text);
}

void TzpConversionDriver::Gauge(int value) const
{
    if (OnGauge) OnGauge(value, FTotalPages);
}

void TzpConversionDriver::Report(std::function<void()> event)
{
    // An event runs at once only when nothing is held and every handed page is saved. Otherwise it
    // waits for FHandedPages saves, which keeps events in order.
    if (FHeld.empty() && FSavedPages >= FHandedPages) {
        event();
        return;
    }
    FHeld.push_back({FHandedPages, std::move(event)});
}

void TzpConversionDriver::PageSaved()
{
    ++FSavedPages;
    Gauge(FSavedPages);
    Status("Saved page " + std::to_string(FSavedPages) + " of " + std::to_string(FTotalPages));
    if (OnAfterEndPage) OnAfterEndPage(FSavedPages, FTotalPages);
    // Suppose page 1 is handed and page 2's "Checking" is held with AfterSaved 1. The first save
    // emits "Saved page 1", then releases "Checking page 2".
    while (!FHeld.empty() && FHeld.front().AfterSaved <= FSavedPages) {
        const std::function<void()> event = std::move(FHeld.front().Event);
        FHeld.pop_front();
        event();
    }
}

namespace {

// Sizes the engine's next page as the PDF page shows on screen.
void SizeEnginePage(TzpCustomDocumentEngine& engine, TzpPDFDocument& document, int page)
{
    const auto [width, height] = document.GetRenderPageSize(page);
    TzpPageSettings& settings = engine.Page();
    settings.SetPaperSize(TzpPaperSize::Custom);
    settings.SetWidth(width);
    settings.SetHeight(height);
}

}  // namespace

std::vector<std::string> TzpConversionDriver::Convert(TzpPDFDocument& document, const TzpConversionRequest& request)
{
    std::unique_ptr<TzpCustomDocumentEngine> engine = CreateEngine(request.Type);
    // No engine for the type is reported before anything is written.
    if (!engine) throw EOutputUnavailable(std::string(OutputTypeName(request.Type)));

    FSavedPages = 0;
    FTotalPages = document.PageCount();
    const TzpPageSelection selection(request.Pages);

    engine->SetFileName(OutputFileName(request));
    // Page sizes are given in points, as the PDF has them.
    engine->SetMeasurementUnit(TzpUnitType::muPoints);
    engine->Preferences().ShowSetupDialog = false;
    engine->Preferences().OpenAfterCreate = false;
    engine->Preferences().ProcessAfterEachPage = true;
    engine->SetPagesToRender(request.Pages);
    if (auto* graphics = dynamic_cast<TzpCustomGraphicsEngine*>(engine.get())) {
        // Both axes scale by the ratio of the requested dpi to ScreenDPI, so a Dpi equal to
        // ScreenDPI draws at scale 1.
        graphics->SetScaleX(request.Dpi / ScreenDPI);
        graphics->SetScaleY(request.Dpi / ScreenDPI);
        // A Jobs of zero or less falls back to TzpPagePipeline::DefaultJobs.
        graphics->SetJobs(request.Jobs > 0 ? request.Jobs : TzpPagePipeline::DefaultJobs());
        document.SetOutputResolution(request.Dpi);
    }
    FHandedPages = 0;
    FHeld.clear();
    engine->OnAfterEndPage = [this](TzpCustomDocumentEngine&) { PageSaved(); };
    engine->OnAfterEndDoc = [this](TzpCustomDocumentEngine&) {
        // FSavedPages is reset to 0 when the document ends.
        FSavedPages = 0;
        Status("Done");
        Gauge(0);
        if (OnAfterEndDoc) OnAfterEndDoc();
    };

    // A document without pages has nothing to write.
    if (FTotalPages == 0) {
        Status("Done");
        return {};
    }

    // The first page is sized before BeginDoc, and each later one before its NewPage.
    SizeEnginePage(*engine, document, 1);
    engine->BeginDoc();
    // If the engine did not start, no files are returned and no "Done" status is sent.
    if (engine->Status() != esStarted) return {};
    Gauge(0);
    for (int page = 1; page <= FTotalPages; ++page) {
        // The engine, destroyed unended, discards the file it was writing.
        if (request.Stop.stop_requested()) throw EConversionStopped();
        Report([this, page] {
            Gauge(page);
            Status("Checking page " + std::to_string(page) + " of " + std::to_string(FTotalPages));
        });
        if (selection.Selects(page)) {
            try {
                document.RenderPage(page, *engine->Canvas());
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& error) {
                // Reported later when earlier pages are still in flight: the
                // error is copied as the exception it is.
                Report([this, page, held = std::current_exception()] {
                    try {
                        std::rethrow_exception(held);
                    } catch (const std::exception& e) {
                        if (OnPageError) OnPageError(page, e);
                    }
                });
            }
            // Only selected pages count as handed. This is the number of saves the events of later
            // pages wait for.
            ++FHandedPages;
        }
        // The last page gets no NewPage; EndDoc writes it.
        if (page < FTotalPages) {
            SizeEnginePage(*engine, document, page + 1);
            engine->NewPage();
        }
    }
    engine->EndDoc();
    return engine->OutputFiles();
}

}  // namespace tolvane
