// Fonts of the drawing surface: families (by name, among the installed fonts
// with their substitutes and the programs registered from memory), fonts of
// a family at an em size in a unit, and the installed-font collection.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/zpFontFace.h"
#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

class TGPGraphics;
class TzpFontService;

// Device pixels per unit on a device of the given resolution (UnitWorld and
// UnitPixel: 1; UnitDisplay: one 96th of an inch).
double UnitToPixels(TGPUnit unit, double dpi);

class TGPFontCollection : public TGdiplusBase {
public:
    virtual ~TGPFontCollection() = default;
    int GetFamilyCount() const { return static_cast<int>(FNames.size()); }
    // Every family, each in a wrapper of its own.
    std::vector<std::unique_ptr<class TGPFontFamily>> GetFamilies() const;
    const std::vector<std::string>& FamilyNames() const { return FNames; }
    bool Contains(std::string_view family) const;

protected:
    TGPFontCollection() = default;
    std::vector<std::string> FNames;
};

// The installed families as the font service lists them at creation
// (registrations from memory included).
class TGPInstalledFontCollection : public TGPFontCollection {
public:
    TGPInstalledFontCollection();
};

class TGPFontFamily : public TGdiplusBase {
public:
    // Without a collection every name makes a family: the font service draws
    // it with the installed family, a registration, a substitute or the
    // default face. With one, the name must be in it (FontFamilyNotFound).
    explicit TGPFontFamily(std::u16string_view name, const TGPFontCollection* collection = nullptr);
    explicit TGPFontFamily(std::string_view name, const TGPFontCollection* collection = nullptr);

    std::unique_ptr<TGPFontFamily> Clone() const;
    bool IsAvailable() const { return FValid; }

    // The family's name: an installed family's own spelling, else the name as given.
    TGPStatus GetFamilyName(std::u16string& name, std::uint16_t language = 0) const;
    const std::string& Name() const { return FName; }

    // Design metrics of the face for a style (bold and italic bits).
    std::uint16_t GetEmHeight(std::int32_t style) const;
    std::uint16_t GetCellAscent(std::int32_t style) const;
    std::uint16_t GetCellDescent(std::int32_t style) const;
    std::uint16_t GetLineSpacing(std::int32_t style) const;
    TzpFaceMetrics Metrics(std::int32_t style) const;

private:
    std::string FName;
    bool FValid = false;
};

class TGPFont : public TGdiplusBase {
public:
    // emSize above 0 in unit (world, pixel, point, inch, document or millimetre).
    TGPFont(const TGPFontFamily* family, float emSize, std::int32_t style = FontStyleRegular,
            TGPUnit unit = UnitPoint);
    // A family by name among the installed fonts.
    TGPFont(std::u16string_view familyName, float emSize, std::int32_t style = FontStyleRegular,
            TGPUnit unit = UnitPoint);

    std::unique_ptr<TGPFont> Clone() const;
    bool IsAvailable() const { return FValid; }

    float GetSize() const { return FSize; }
    std::int32_t GetStyle() const { return FStyle; }
    TGPUnit GetUnit() const { return FUnit; }
    // The line spacing in the page unit of the surface.
    float GetHeight(const TGPGraphics* graphics) const;
    // The line spacing in pixels at a resolution.
    float GetHeight(float dpi) const;
    TGPStatus GetFamily(TGPFontFamily* family) const;
    const std::string& FamilyName() const { return FFamilyName; }

    // The em size in the page unit of a device of that resolution (pageUnit
    // and pageScale as a surface has them).
    double EmSizeInPageUnits(TGPUnit pageUnit, float pageScale, double dpi) const;

private:
    std::string FFamilyName;
    float FSize = 0;
    std::int32_t FStyle = FontStyleRegular;
    TGPUnit FUnit = UnitPoint;
    bool FValid = false;
};

}  // namespace tolvane
