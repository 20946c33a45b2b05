// The PNG engine: every page one PNG file, encoded by EncodePNG from the
// page picture (the output metafile played onto a bitmap of the output
// size). The transparent colour (tRNS) is declared only when
// Transparency().Enabled is set.
#pragma once

#include "writers/zpCstGfxEng.h"
#include "writers/zpPNGEncoder.h"

namespace tolvane {

class TzpPNGEngine : public TzpCustomGraphicsEngine {
public:
    // Extension "png", description "Portable Network Graphics".
    TzpPNGEngine();

    TzpPNGTransparency& Transparency() { return FSettings.Transparency; }
    TzpPNGPixelDimensions& PixelDimensions() { return FSettings.PixelDimensions; }
    TzpPNGColorType ColorType() const { return FSettings.ColorType; }
    void SetColorType(TzpPNGColorType type) { FSettings.ColorType = type; }

protected:
    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }

private:
    TzpPNGEncodeSettings FSettings;
};

}  // namespace tolvane
