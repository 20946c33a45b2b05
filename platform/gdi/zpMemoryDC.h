// A device context that keeps state and draws nothing: text extraction runs
// the renderer on it to learn where text goes, and the metafile player uses
// one to follow a metafile's own mapping state.
#pragma once

#include "platform/gdi/zpDeviceContext.h"

namespace tolvane {

class TzpMemoryDC final : public TzpDeviceContext {
public:
    explicit TzpMemoryDC(TzpSize deviceSize = {0, 0}, int dpiX = 96, int dpiY = 96)
        : TzpDeviceContext(deviceSize, dpiX, dpiY) {}

    TzpDCKind Kind() const override { return TzpDCKind::dkMemory; }

    // Drawing only moves the current position where the operation would.
    void LineTo(TzpPoint point) override { MutableState().CurrentPosition = point; }
    void Polyline(std::span<const TzpPoint>) override {}
    void PolylineTo(std::span<const TzpPoint> points) override { MoveToLast(points); }
    void Polygon(std::span<const TzpPoint>) override {}
    void PolyPolygon(std::span<const TzpPoint>, std::span<const std::uint32_t>) override {}
    void PolyPolyline(std::span<const TzpPoint>, std::span<const std::uint32_t>) override {}
    void PolyBezier(std::span<const TzpPoint>) override {}
    void PolyBezierTo(std::span<const TzpPoint> points) override { MoveToLast(points); }
    void Rectangle(const TzpRect&) override {}
    void RoundRect(const TzpRect&, TzpSize) override {}
    void Ellipse(const TzpRect&) override {}
    void Arc(const TzpRect&, TzpPoint, TzpPoint) override {}
    void Chord(const TzpRect&, TzpPoint, TzpPoint) override {}
    void Pie(const TzpRect&, TzpPoint, TzpPoint) override {}
    void ExtTextOut(TzpPoint, std::uint32_t, const TzpRect*, std::u16string_view, std::span<const std::int32_t>) override {}
    void StretchDIBits(const TzpRect&, const TzpRect&, const TzpDib&, std::uint32_t) override {}
    void FillRect(const TzpRect&, const TzpLogBrush&) override {}
    void GdiComment(std::span<const std::uint8_t>) override {}

private:
    void MoveToLast(std::span<const TzpPoint> points) {
        if (!points.empty()) MutableState().CurrentPosition = points.back();
    }
};

}  // namespace tolvane
