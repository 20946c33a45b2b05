// The TEXT output of a conversion: every page's text lines (zpTextExtraction.h)
// written, in page order, to one UTF-8 text file (no byte-order mark, one
// line break after every line) named after the input with its last
// extension replaced by ".txt", or BASE.txt for an output base.
//
// The file is written under a temporary name in the same folder and renamed
// when complete: an error (a page whose content fails, a full disk) leaves
// nothing under the final name, and an existing file of that name as it was.
// Errors of a page are not caught: they end the conversion. A stop asked
// for through the request ends it before the next page (EConversionStopped).
#pragma once

#include <functional>
#include <string>

#include "app/zpConversionDriver.h"

namespace tolvane {

class TzpPDFDocument;

class TzpTextConversion {
public:
    // "Extracting page P of N" for each page, "Ready" at the end.
    std::function<void(const std::string& status)> OnStatus;
    // The gauge: the page being extracted and the page count; 0 at the end.
    std::function<void(int value, int maximum)> OnGauge;

    // Writes the text of the request's pages (every page for an empty
    // selection) and returns the file written. A document without pages
    // gives an empty file.
    std::string Convert(TzpPDFDocument& document, const TzpConversionRequest& request);
};

}  // namespace tolvane
