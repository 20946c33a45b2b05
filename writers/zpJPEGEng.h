// The JPEG engine: every page one JFIF file of the page picture (the output
// metafile played onto a bitmap of the output size), compressed at Quality,
// baseline or progressive. With Monochrome the picture is made black and
// white before it is compressed.
#pragma once

#include "writers/zpCstGfxEng.h"

namespace tolvane {

class TzpJPEGEngine : public TzpCustomGraphicsEngine {
public:
    // Extension "jpg", description "JPEG File Interchange Format".
    TzpJPEGEngine();

    bool ProgressiveEncoding() const { return FProgressive; }
    void SetProgressiveEncoding(bool progressive) { FProgressive = progressive; }
    // 1..100 (clamped).
    int Quality() const { return FQuality; }
    void SetQuality(int quality);

protected:
    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }

private:
    bool FProgressive = false;
    int FQuality = 100;
};

}  // namespace tolvane
