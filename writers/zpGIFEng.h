// The GIF engine: every page one GIF file of the page picture, drawn as the
// BMP engine draws it (the output metafile played onto a bitmap of the
// output size, black and white when Monochrome is set) and reduced to a
// palette by IndexPicture: a page of at most 256 colours keeps them exactly,
// a richer one gets a median-cut palette with error diffusion. The file is
// written by giflib.
#pragma once

#include <cstdint>
#include <vector>

#include "writers/zpCstGfxEng.h"
#include "writers/zpGIFPalette.h"

namespace tolvane {

// The largest width or height a GIF file can state.
inline constexpr int kMaxGIFSide = 65535;

// ELimitExceeded when a side of the picture is above kMaxGIFSide.
void CheckGIFSize(int width, int height);

// A GIF file of one image holding the picture with its palette (padded to
// the power of two the format wants). ELimitExceeded for a side above
// kMaxGIFSide.
std::vector<std::uint8_t> EncodeGIF(const TzpIndexedPicture& picture);

class TzpGIFEngine : public TzpCustomGraphicsEngine {
public:
    // Extension "gif".
    TzpGIFEngine();

protected:
    void FinishPageOutput() override;
    int ShowSetupDialog() override { return 1; }
};

}  // namespace tolvane
