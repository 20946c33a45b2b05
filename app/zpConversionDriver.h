// The conversion driver: turns a loaded document into files of one output
// type, page by page, reporting progress through status texts and a gauge
// the way the window shows them. The window and the command line share it.
//
// Engine path: the engine is sized page by page from the PDF pages (each
// page keeps its own size and orientation), every selected page is
// rendered onto the engine's page canvas, and each page is written as soon
// as the next one opens, so memory stays bounded by one page. The picture
// engines encode a few pages at once on other threads (Jobs) while the next
// page is drawn; memory then stays bounded by those few pages. An error in
// one page's content ends only that page.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/zpOutputTypes.h"

namespace tolvane {

class TzpPDFDocument;

struct TzpConversionRequest {
    std::string InputFile;
    TzpOutputType Type = TzpOutputType::otPNG;
    // Empty: the files go beside the input, named after it; otherwise the
    // base that page numbers and the extension are appended to.
    std::string OutputBase;
    double Dpi = 96;
    // The pages to write ("" every page; "1,3-4"...).
    std::string Pages;
    // Asked between pages: a stop ends the conversion with
    // EConversionStopped, leaving only whole files behind.
    std::stop_token Stop;
    // Pages encoded at once by the picture engines while the next pages are
    // drawn; 0: as many as the machine has cores. The files, the events and
    // their order do not depend on it.
    int Jobs = 0;
};

// The output name the engine is given: the base (or the input name with its
// last extension removed) followed by the type's extension.
std::string OutputFileName(const TzpConversionRequest& request);

class TzpConversionDriver {
public:
    // The status text ("Checking page 2 of 5", "Saved page 2 of 5", "Done").
    std::function<void(const std::string& status)> OnStatus;
    // The gauge: its value and maximum.
    std::function<void(int value, int maximum)> OnGauge;
    // A page whose content failed; the conversion goes on.
    std::function<void(int page, const std::exception& error)> OnPageError;
    // The engine has written a page (after its "Saved page" status) and has
    // ended the document (after "Done").
    std::function<void(int saved, int total)> OnAfterEndPage;
    std::function<void()> OnAfterEndDoc;

    // Writes the document's pages with the request's engine and returns the
    // files written. Raises EOutputUnavailable when this build has no engine
    // for the type, EConversionStopped when the request's stop is asked
    // for, and the engine's errors (a file that cannot be
    // created: nothing of the conversion is left behind).
    std::vector<std::string> Convert(TzpPDFDocument& document, const TzpConversionRequest& request);

private:
    void Status(const std::string& text) const;
    void Gauge(int value) const;
    // Reports event in the order a page-by-page conversion has it: while
    // pages handed to the engine are not saved yet (encoded in the
    // background), the events of later pages wait for their "Saved page".
    void Report(std::function<void()> event);
    void PageSaved();

    int FSavedPages = 0;
    int FTotalPages = 0;
    // Selected pages handed to the engine so far.
    int FHandedPages = 0;
    struct TzpHeldEvent {
        int AfterSaved;  // reported once this many pages are saved
        std::function<void()> Event;
    };
    std::deque<TzpHeldEvent> FHeld;
};

}  // namespace tolvane
