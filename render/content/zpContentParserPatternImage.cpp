// A tiling pattern too fine to run cell by cell: one cell (a step wide and
// a step high, from its /BBox's corner) is run by the interpreter onto a
// transparent bitmap at the output's resolution, and the clip is covered
// by an image whose every pixel takes the cell pixel its place in pattern
// space falls on.
#include <algorithm>
#include <cmath>

#include "base/zpPDFLimits.h"
#include "platform/gdi/zpBitmapDC.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"

namespace tolvane {

namespace {

// Sides of a cell's bitmap, in pixels.
constexpr int kMinCellSide = 4;
constexpr int kMaxCellSide = 2048;

}  // namespace

void TzpPDFContentStreamParser::PaintTilingImage(const TzpPDFStreamObject& pattern, const TzpTilingCell& cell,
                                                 bool stroke) {
    // Patterns painting patterns in their cells, each a bitmap of its own.
    if (FPatternDepth >= kMaxPatternNesting) return;
    const std::optional<TzpClipImageArea> area = ClipImageArea(std::nullopt);
    if (!area) return;

    // The cell's bitmap, as fine as the image over the clip.
    const double density = area->Width / static_cast<double>(std::max(1, area->Rect.Width()));
    double ux, uy, vx, vy;
    cell.ToDevice.MapVector(cell.XStep, 0, ux, uy);
    cell.ToDevice.MapVector(0, cell.YStep, vx, vy);
    const auto side = [density](double x, double y) {
        return static_cast<int>(std::clamp(std::ceil(std::hypot(x, y) * density), double{kMinCellSide},
                                           double{kMaxCellSide}));
    };
    int cw = side(ux, uy), ch = side(vx, vy);
    while (static_cast<std::int64_t>(cw) * ch > kMaxPatternCellPixels) {
        cw = std::max(kMinCellSide, cw / 2);
        ch = std::max(kMinCellSide, ch / 2);
    }
    TzpRasterImage tile(cw, ch, TzpRasterFormat::rfARGB32);
    if (tile.IsNull()) return;
    tile.Fill(0);
    {
        TzpBitmapDC dc(tile);
        TzpPageRun run(*FDocument, dc);
        // Cell space (flipped) onto the bitmap, in the points of the page unit.
        const double pointsPerPixel = 72.0 / dc.DpiX();
        const double sx = cw * pointsPerPixel / cell.XStep, sy = ch * pointsPerPixel / cell.YStep;
        const TGPMatrix world(static_cast<float>(sx), 0, 0, static_cast<float>(sy),
                              static_cast<float>(-cell.Box[0] * sx), static_cast<float>((cell.Box[1] + cell.YStep) * sy));
        run.Graphics().SetTransform(&world);
        TzpPDFContentStreamParser parser(*FRun->FormContent(pattern));
        PrepareCell(parser, pattern, cell, stroke);
        parser.FPatternDepth = FPatternDepth + 1;
        parser.RenderContent(run, TzpContentMode::cmForm);
    }

    // Each pixel of the image: its centre in pattern space, within its cell.
    TzpRasterImage image(area->Width, area->Height, TzpRasterFormat::rfARGB32);
    if (image.IsNull()) return;
    const TzpAffine toPattern = Multiply(area->PixelToDevice, cell.ToDevice.Inverted());
    for (int y = 0; y < image.Height(); ++y) {
        TzpPixel* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            double u, v;
            toPattern.Map(x + 0.5, y + 0.5, u, v);
            const double a = (u - cell.Box[0]) / cell.XStep, b = (v - cell.Box[1]) / cell.YStep;
            const double fa = a - std::floor(a), fb = b - std::floor(b);
            if (!std::isfinite(fa) || !std::isfinite(fb)) {
                row[x] = 0;
                continue;
            }
            const int tx = std::clamp(static_cast<int>(fa * cw), 0, cw - 1);
            const int ty = std::clamp(static_cast<int>((1 - fb) * ch), 0, ch - 1);
            row[x] = tile.ConstRow(ty)[tx];
        }
    }
    DrawClipImage(std::move(image), area->Rect);
}

}  // namespace tolvane
