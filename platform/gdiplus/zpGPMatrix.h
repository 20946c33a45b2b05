// A 3×2 affine matrix of singles (m11, m12, m21, m22, dx, dy): the point
// (x, y) maps to (x·m11 + y·m21 + dx, x·m12 + y·m22 + dy). Prepending a
// matrix makes it act on points before this one; appending, after it.
#pragma once

#include <array>
#include <memory>

#include "platform/gdi/zpAffine.h"
#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

// The surface's geometry is in doubles: the device layer's affine transform.
using TGPAffine = TzpAffine;

// All six elements finite.
bool IsFiniteAffine(const TGPAffine& a);

class TGPMatrix : public TGdiplusBase {
public:
    TGPMatrix() = default;
    TGPMatrix(float m11, float m12, float m21, float m22, float dx, float dy);
    explicit TGPMatrix(const TGPAffine& affine);

    std::unique_ptr<TGPMatrix> Clone() const;

    TGPStatus Reset();
    TGPStatus SetElements(float m11, float m12, float m21, float m22, float dx, float dy);
    // Six singles: m11, m12, m21, m22, dx, dy.
    TGPStatus GetElements(float* elements) const;
    std::array<float, 6> Elements() const { return FElements; }

    TGPStatus Multiply(const TGPMatrix& other, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus Translate(float dx, float dy, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus Scale(float sx, float sy, TGPMatrixOrder order = MatrixOrderPrepend);
    // Degrees, clockwise on a y-down surface.
    TGPStatus Rotate(float angle, TGPMatrixOrder order = MatrixOrderPrepend);
    TGPStatus Invert();
    bool IsIdentity() const;
    bool IsInvertible() const;
    // Maps count points in place.
    TGPStatus TransformPoints(TGPPointF* points, int count) const;

    TGPAffine Affine() const;

private:
    TGPStatus Combine(const TGPAffine& other, TGPMatrixOrder order);
    void Store(const TGPAffine& affine);

    std::array<float, 6> FElements{1, 0, 0, 1, 0, 0};
};

}  // namespace tolvane
