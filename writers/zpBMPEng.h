// The BMP engine: every page one Windows bitmap file of the page picture
// (the output metafile played onto a bitmap of the output size), 24 bits
// per pixel, or 1 bit (black and white) when Monochrome is set.
#pragma once

#include "writers/zpCstGfxEng.h"

namespace tolvane {

class TzpBMPEngine : public TzpCustomGraphicsEngine {
public:
    // Extension "bmp", description "Windows Bitmap".
    TzpBMPEngine();

protected:
    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }
};

}  // namespace tolvane
