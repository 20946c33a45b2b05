/*
 * Keeps an affine transform as six floats but does all combining, inverting and point mapping in
 * the double-precision affine type. Results are rounded back to floats through Store. Translate,
 * Scale, Rotate and Multiply each build an affine and pass it to Combine, which picks the side of
 * the product from the order flag. Errors set and return the base class status and leave the
 * elements unchanged.
 */
#include "platform/gdiplus/zpGPMatrix.h"

#include <cmath>
#include <numbers>

namespace tolvane {

bool IsFiniteAffine(const TGPAffine& a) {
    return std::isfinite(a.m11) && std::isfinite(a.m12) && std::isfinite(a.m21) && std::isfinite(a.m22) &&
           std::isfinite(a.dx) && std::isfinite(a.dy);
}

TGPMatrix::TGPMatrix(float m11, float m12, float m21, float m22, float dx, float dy)
    : FElements{m11, m12, m21, m22, dx, dy} {}

TGPMatrix::TGPMatrix(const TGPAffine& affine) { Store(affine); }

// Only the six elements are copied, into a freshly default-constructed matrix.
std::unique_ptr<TGPMatrix> TGPMatrix::Clone() const {
    auto copy = std::make_unique<TGPMatrix>();
    copy->FElements = FElements;
    return copy;
}

TGPStatus TGPMatrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

// The values are stored as given with no finiteness check, so non-finite elements are first
// refused by Invert.
TGPStatus TGPMatrix::SetElements(float m11, float m12, float m21, float m22, float dx, float dy) {
    FElements = {m11, m12, m21, m22, dx, dy};
    return Ok;
}

// Exactly six floats are written, so the buffer must hold at least six.
TGPStatus TGPMatrix::GetElements(float* elements) const {
    if (elements == nullptr) return SetStatus(InvalidParameter);
    for (std::size_t i = 0; i < FElements.size(); ++i) elements[i] = FElements[i];
    return Ok;
}

TGPAffine TGPMatrix::Affine() const {
    return {FElements[0], FElements[1], FElements[2], FElements[3], FElements[4], FElements[5]};
}

void TGPMatrix::Store(const TGPAffine& a) {
    FElements = {static_cast<float>(a.m11), static_cast<float>(a.m12), static_cast<float>(a.m21),
                 static_cast<float>(a.m22), static_cast<float>(a.dx),  static_cast<float>(a.dy)};
}

TGPStatus TGPMatrix::Combine(const TGPAffine& other, TGPMatrixOrder order) {
    // Prepend puts other on the left of the product and append puts it on the right. Any other
    // order value fails without touching the elements.
    if (order == MatrixOrderPrepend)
        Store(tolvane::Multiply(other, Affine()));
    else if (order == MatrixOrderAppend)
        Store(tolvane::Multiply(Affine(), other));
    else
        return SetStatus(InvalidParameter);
    // Each combination is rounded to float, so a long chain of calls accumulates single-precision
    // error.
    return Ok;
}

TGPStatus TGPMatrix::Multiply(const TGPMatrix& other, TGPMatrixOrder order) { return Combine(other.Affine(), order); }

TGPStatus TGPMatrix::Translate(float dx, float dy, TGPMatrixOrder order) {
    return Combine({1, 0, 0, 1, dx, dy}, order);
}

TGPStatus TGPMatrix::Scale(float sx, float sy, TGPMatrixOrder order) { return Combine({sx, 0, 0, sy, 0, 0}, order); }

TGPStatus TGPMatrix::Rotate(float angle, TGPMatrixOrder order) {
    // At 90 degrees, c is about 6e-17 and s is 1. By the mapping x·m11 + y·m21 + dx, x·m12 + y·m22
    // + dy, the point (1, 0) goes to about (0, 1). The tiny cosine survives in float, so the
    // result does not compare exactly to zero.
    const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return Combine({c, s, -s, c, 0, 0}, order);
}

TGPStatus TGPMatrix::Invert() {
    const TGPAffine a = Affine();
    // A matrix scaled by (0, 1), for example, is singular and fails here unchanged.
    if (!a.IsInvertible() || !IsFiniteAffine(a)) return SetStatus(InvalidParameter);
    Store(a.Inverted());
    return Ok;
}

// The comparison is exact, so Rotate(360) leaves a residue of about 1e-16 and IsIdentity returns
// false.
bool TGPMatrix::IsIdentity() const { return FElements == std::array<float, 6>{1, 0, 0, 1, 0, 0}; }

bool TGPMatrix::IsInvertible() const { return Affine().IsInvertible(); }

TGPStatus TGPMatrix::TransformPoints(TGPPointF* points, int count) const {
    // A count of 0 succeeds with no work, but a null pointer fails even then.
    if (points == nullptr || count < 0) return SetStatus(InvalidParameter);
    const TGPAffine a = Affine();
    for (int i = 0; i < count; ++i) {
        double x = 0, y = 0;
        a.Map(points[i].X, points[i].Y, x, y);
        points[i] = {static_cast<float>(x), static_cast<float>(y)};
    }
    return Ok;
}

}  // namespace tolvane
