// The metafile engines: every page's output metafile saved as one file,
// re-recorded as vectors rather than rasterised. The output metafile is
// already recorded at the output size (the page size times ScaleX and
// ScaleY), so it is saved as it is. The format follows the page file's name:
// one ending in ".wmf" (any case) is written as a placeable Windows
// metafile, any other as the enhanced metafile; the user stream always
// receives the enhanced metafile.
#pragma once

#include "writers/zpCstGfxEng.h"

namespace tolvane {

class TzpMetafileEngine : public TzpCustomGraphicsEngine {
public:
    // Kept for callers that ask; the file name decides the saved format.
    bool EnhancedFormat() const { return FEnhanced; }
    void SetEnhancedFormat(bool enhanced) { FEnhanced = enhanced; }

protected:
    explicit TzpMetafileEngine(bool enhanced) : FEnhanced(enhanced) {}

    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }
    bool WritesPortableText() const override { return true; }
    // A Windows metafile's text is in the Windows-1252 code page (symbol
    // fonts: their byte codes); glyph indices without a portable form mean
    // nothing to its readers.
    bool HoldsText(const TzpTextItem& item) const override;

private:
    bool FEnhanced;
};

// Extension "emf", description "Enhanced Metafiles".
class TzpEMFEngine : public TzpMetafileEngine {
public:
    TzpEMFEngine();
};

// Extension "wmf", description "Windows Metafiles".
class TzpWMFEngine : public TzpMetafileEngine {
public:
    TzpWMFEngine();
};

}  // namespace tolvane
