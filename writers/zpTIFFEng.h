// The TIFF engine: the pages as baseline TIFF, by default all of them in one
// multi-page file (FileName() + ".tif"), or with MultiPage false one file
// per page (FileName(), the page number, ".tif"). Each page's strip is
// written as soon as the page is finished, so only the current page's
// picture is held; the small directories follow the last strip and are
// written when the file is closed. The resolution declared is the picture's
// own: 96 dpi times ScaleX and ScaleY.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "writers/zpCstGfxEng.h"
#include "writers/zpTIFFEncoder.h"

namespace tolvane {

class TzpTIFFOutput;

class TzpTIFFEngine : public TzpCustomGraphicsEngine {
public:
    // Extension "tif", description "Tagged Image File Format".
    TzpTIFFEngine();
    ~TzpTIFFEngine() override;

    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool value) { FGrayscale = value; }
    bool MultiPage() const { return FMultiPage; }
    // Ignored while a document is open (its file is already chosen).
    void SetMultiPage(bool value) {
        if (!DocumentOpen()) FMultiPage = value;
    }
    TzpTIFFCompressionType CompressionType() const { return FCompression; }
    void SetCompressionType(TzpTIFFCompressionType type) { FCompression = type; }
    // Pages in the file being written (or the last one written).
    int PagesWritten() const { return static_cast<int>(FPages.size()); }

protected:
    void StartDocOutput() override;
    void FinishDocOutput() override;
    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }

private:
    // Creates the file (or starts a TIFF for the user stream) and writes the
    // header; a single-page file is named after page.
    void OpenOutput(int page);
    // Writes the directories and the extra data, fixes the header, closes.
    void CloseOutput();
    // Drops a file whose directories could not be written.
    void DiscardOutput();
    // Appends page number's encoded strip (its own file for single pages).
    void WritePage(TzpTIFFPage page, int number, const Bytes& strip);
    // Runs a step; when it fails the file is discarded.
    void DiscardOnFailure(const std::function<void()>& step);
    TzpTIFFDocument DocumentFields() const;

    std::unique_ptr<TzpTIFFOutput> FOutput;
    std::vector<TzpTIFFPage> FPages;
    bool FGrayscale = false;
    bool FMultiPage = true;
    TzpTIFFCompressionType FCompression = TzpTIFFCompressionType::ctZip;
};

}  // namespace tolvane
