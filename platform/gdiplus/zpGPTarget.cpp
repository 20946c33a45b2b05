#include "platform/gdiplus/zpGPTarget.h"

#include "platform/gdi/zpBitmapDC.h"

namespace tolvane {

const QImage* TargetImage(TzpDeviceContext& dc) {
    if (dc.Kind() != TzpDCKind::dkBitmap) return nullptr;
    auto* bitmap = dynamic_cast<TzpBitmapDC*>(&dc);
    // Pixels with alpha (a layer) are blended through the context, which keeps it.
    if (bitmap == nullptr || !bitmap->BaseTransform().IsIdentity() || bitmap->Image().hasAlphaChannel()) return nullptr;
    bitmap->Flush();
    return &bitmap->Image();
}

}  // namespace tolvane
