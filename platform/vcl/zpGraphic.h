// A picture the canvas draws: a bitmap, a metafile or a JPEG image.
#pragma once

#include <memory>

#include "platform/gdi/zpDeviceContext.h"

namespace tolvane {

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Pixels (a metafile: its picture size in reference-device pixels).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // A deep copy.
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // Draws the picture stretched into a rectangle in the device context's logical units.
    virtual void Draw(TzpDeviceContext& dc, const TzpRect& rect) const = 0;

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};

}  // namespace tolvane
