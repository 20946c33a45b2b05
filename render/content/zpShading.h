// Shadings (smooth colour fills): the dictionary of any of the seven types
// read into a form that can be painted, and the painting of it into a raster
// image at any resolution.
//
//   - types 1 to 3 (function-based, axial, radial) keep their geometry and
//     function; painting evaluates each pixel (axial and radial through a
//     table of colours along t);
//   - types 4 to 7 (triangle meshes, Coons and tensor patches) are decoded
//     at load into triangles with a colour (or a value of t) at each corner;
//     patches are cut into triangles; painting interpolates across each.
// Colours go through the shading's colour space (zpColorConverter.h).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/zpAffine.h"
#include "platform/gdi/zpRasterImage.h"
#include "render/content/zpColorConverter.h"
#include "render/content/zpPDFFunction.h"

namespace tolvane {

// One corner of a mesh triangle: its point in shading space and its colour
// (or, for a shading with a function, the parameter t), kept small since a
// mesh may hold a million triangles.
struct TzpMeshVertex {
    float X = 0, Y = 0;
    float T = 0;
    std::uint8_t R = 0, G = 0, B = 0;
};

struct TzpMeshTriangle {
    std::array<TzpMeshVertex, 3> V;
};

class TzpShading {
public:
    int Type = 0;
    std::unique_ptr<TzpColorConverter> Space;
    std::unique_ptr<TzpPDFFunction> Function;  // null: colours are components
    std::optional<TzpRGBBytes> Background;
    std::optional<std::array<double, 4>> BBox;  // x0 y0 x1 y1 in shading space
    // Types 2 and 3: x0 y0 (r0) x1 y1 (r1); the t domain and /Extend.
    std::array<double, 6> Coords{};
    double T0 = 0, T1 = 1;
    bool ExtendStart = false, ExtendEnd = false;
    // Type 1: /Domain and /Matrix (function space to shading space).
    std::array<double, 4> Domain{0, 1, 0, 1};
    TzpAffine Matrix;
    // Types 4 to 7.
    std::vector<TzpMeshTriangle> Triangles;

    // Components a colour of this shading has (before any function).
    int ColorComponents() const;
    // The colour of values: t (or the two inputs of type 1) through the
    // function, or the components themselves.
    TzpRGBBytes ColorOf(std::span<const double> values) const;
    // Axial and radial: the one colour (mean of the two ends) a shading
    // would show when drawn too small to paint.
    TzpRGBBytes MeanColor() const;
};

// The shading a dictionary or stream describes, or null for one that is
// malformed (no colour space, a missing function where one is required,
// too few coordinates). ELimitExceeded for a mesh beyond its limit.
std::unique_ptr<TzpShading> LoadShading(const TzpFunctionSource& source, const TzpPDFObject* object);

// Decodes the mesh of a shading of type 4 to 7 from its stream into
// Triangles (zpShadingMesh.cpp); false when the stream's parameters are
// unusable.
bool DecodeMesh(const TzpFunctionSource& source, const TzpPDFStreamObject& stream, TzpShading& shading);

// Paints the shading into image (rfARGB32, its size given): the pixel whose
// centre is (x + 0.5, y + 0.5) takes the colour at pixelToShading of that
// point; pixels the shading does not reach stay as they are (the caller
// fills the image first, transparent or with the background).
void PaintShading(const TzpShading& shading, const TzpAffine& pixelToShading, TzpRasterImage& image);

}  // namespace tolvane
