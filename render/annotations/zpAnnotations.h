// Annotations other than form widgets (notes, stamps, free text, shapes,
// ink, highlights, ...), drawn after a page's content from their normal
// appearance streams (TzpExProPDFDocument::DrawAnnotations,
// zpAnnotations.cpp). Widgets are drawn by the form-field code
// (render/forms).
//
// An annotation is drawn when it has a normal appearance (/AP /N: a stream,
// or a dictionary of states from which /AS picks one), is not a popup or a
// link, has
// neither the hidden nor the no-view flag, and is not in a layer that is
// off (/OC). Its appearance runs as a form whose /BBox, transformed by its
// /Matrix, is fitted onto the annotation's /Rect.
#pragma once

#include <array>
#include <optional>

namespace tolvane {

class TzpOptionalContent;
class TzpPDFDictObject;
class TzpPDFObjectStore;

// Annotation flags (/F): two that keep an annotation off the screen, and
// one that keeps it upright on a turned page.
inline constexpr int kAnnotationHidden = 2;
inline constexpr int kAnnotationNoRotate = 16;
inline constexpr int kAnnotationNoView = 32;

// x0 y0 x1 y1 with x0 <= x1 and y0 <= y1.
using TzpAnnotationBox = std::array<double, 4>;
// A PDF matrix [a b c d e f] (a point is the row vector (x y 1) times it).
using TzpAnnotationMatrix = std::array<double, 6>;

// The matrix an appearance stream is drawn with: its /Matrix followed by
// the mapping of the /BBox's transformed bounding box onto /Rect (scaled
// and moved; an empty side is not scaled).
TzpAnnotationMatrix AppearanceMatrix(const TzpAnnotationBox& bbox, const TzpAnnotationMatrix& matrix,
                                     const TzpAnnotationBox& rect);

// The matrix of an annotation that keeps upright on a page turned by
// `rotation` degrees clockwise (/Rotate): `m` followed by the turn back
// about the upper-left corner of /Rect, which stays where it was.
TzpAnnotationMatrix UprightMatrix(const TzpAnnotationMatrix& m, const TzpAnnotationBox& rect, int rotation);

// Whether an annotation is shown at all: neither hidden nor no-view, and
// not in a layer that is off. Widgets follow this too.
bool AnnotationShown(const TzpPDFDictObject& annotation, const TzpPDFObjectStore& store,
                     TzpOptionalContent& optionalContent);

// Four numbers as a box with ordered corners; none when the value is not
// an array of four numbers.
std::optional<TzpAnnotationBox> ReadAnnotationBox(const TzpPDFObjectStore& store, const TzpPDFDictObject& dict,
                                                  const char* key);

}  // namespace tolvane
