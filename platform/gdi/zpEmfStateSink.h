// A metafile sink (zpEmfSink.h) that keeps the records' mapping and modes
// in device contexts, as the player and the engine's processor both do:
// window and viewport, map mode and extent scaling in one; background,
// colours, fill mode, mix, stretch mode and text alignment, as written
// (colours without their top byte), in another. What differs between them
// (world transform, saved states, miter limit) each sink says itself.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEmfSink.h"

namespace tolvane {

class TzpEmfStateSink : public TzpEmfSink {
protected:
    // Where the mapping records go, and what follows a change they made.
    virtual TzpDeviceContext& MappingDC() = 0;
    virtual void MappingChanged() {}
    // Where the mode and colour records go.
    virtual TzpDeviceContext& ModesDC() = 0;

    void SetMapMode(std::uint32_t mode) override {
        MappingDC().SetMapMode(mode);
        MappingChanged();
    }
    void SetWindowExt(TzpSize extent) override {
        MappingDC().SetWindowExt(extent);
        MappingChanged();
    }
    void SetWindowOrg(TzpPoint origin) override {
        MappingDC().SetWindowOrg(origin);
        MappingChanged();
    }
    void SetViewportExt(TzpSize extent) override {
        MappingDC().SetViewportExt(extent);
        MappingChanged();
    }
    void SetViewportOrg(TzpPoint origin) override {
        MappingDC().SetViewportOrg(origin);
        MappingChanged();
    }
    void ScaleWindowExt(const TzpEmrScaleExtent& scale) override {
        if (const std::optional<TzpSize> scaled = ScaledExtent(MappingDC().State().WindowExt, scale)) SetWindowExt(*scaled);
    }
    void ScaleViewportExt(const TzpEmrScaleExtent& scale) override {
        if (const std::optional<TzpSize> scaled = ScaledExtent(MappingDC().State().ViewportExt, scale)) SetViewportExt(*scaled);
    }

    void SetBkMode(std::uint32_t mode) override { ModesDC().SetBkMode(mode); }
    void SetBkColor(std::uint32_t color) override { ModesDC().SetBkColor(color & 0xFFFFFF); }
    void SetTextColor(std::uint32_t color) override { ModesDC().SetTextColor(color & 0xFFFFFF); }
    void SetPolyFillMode(std::uint32_t mode) override { ModesDC().SetPolyFillMode(mode); }
    void SetROP2(std::uint32_t rop) override { ModesDC().SetROP2(rop); }
    void SetStretchBltMode(std::uint32_t mode) override { ModesDC().SetStretchBltMode(mode); }
    void SetTextAlign(std::uint32_t align) override { ModesDC().SetTextAlign(align); }
};

}  // namespace tolvane
