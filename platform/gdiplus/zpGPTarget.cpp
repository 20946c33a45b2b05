#include "platform/gdiplus/zpGPTarget.h"

#include "platform/gdi/zpBitmapDC.h"

namespace tolvane {

const QImage* TargetImage(TzpDeviceContext& dc) {
    if (dc.Kind() != TzpDCKind::dkBitmap) return nullptr;
    auto* bitmap = dynamic_cast<TzpBitmapDC*>(&dc);
    if (bitmap == nullptr || !bitmap->BaseTransform().IsIdentity()) return nullptr;
    bitmap->Flush();
    return &bitmap->Image();
}

}  // namespace tolvane
