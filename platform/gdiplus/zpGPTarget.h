// The pixels behind a device context, when it has any: the surface blends
// translucent colours and images with them on bitmap device contexts.
#pragma once

#include <QImage>

#include "platform/gdi/zpDeviceContext.h"

namespace tolvane {

// The image a bitmap device context draws into, with painting paused so it
// can be read, when its device pixels are the image's pixels; null for the
// other kinds, for a bitmap context with a base transform and for one whose
// image has an alpha channel.
const QImage* TargetImage(TzpDeviceContext& dc);

}  // namespace tolvane
