#include "platform/gdiplus/zpGPFont.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/fonts/zpFontService.h"
#include "platform/gdiplus/zpGPGraphics.h"

namespace tolvane {

namespace {

std::string Utf8(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::string Lower(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

bool ValidFontUnit(TGPUnit unit) { return unit >= UnitWorld && unit <= UnitMillimeter && unit != UnitDisplay; }

std::uint16_t Clamp16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

}  // namespace

double UnitToPixels(TGPUnit unit, double dpi) {
    switch (unit) {
        case UnitDisplay: return dpi / 96.0;
        case UnitPoint: return dpi / 72.0;
        case UnitInch: return dpi;
        case UnitDocument: return dpi / 300.0;
        case UnitMillimeter: return dpi / 25.4;
        default: return 1.0;
    }
}

// ---- collections ----

std::vector<std::unique_ptr<TGPFontFamily>> TGPFontCollection::GetFamilies() const {
    std::vector<std::unique_ptr<TGPFontFamily>> families;
    families.reserve(FNames.size());
    for (const std::string& name : FNames) families.push_back(std::make_unique<TGPFontFamily>(name, this));
    return families;
}

bool TGPFontCollection::Contains(std::string_view family) const {
    const std::string wanted = Lower(TzpFontService::StripFoundry(family));
    return std::any_of(FNames.begin(), FNames.end(), [&](const std::string& n) { return Lower(n) == wanted; });
}

TGPInstalledFontCollection::TGPInstalledFontCollection() { FNames = TzpFontService::Default().InstalledFamilies(); }

// ---- families ----

TGPFontFamily::TGPFontFamily(std::u16string_view name, const TGPFontCollection* collection)
    : TGPFontFamily(std::string_view(Utf8(name)), collection) {}

TGPFontFamily::TGPFontFamily(std::string_view name, const TGPFontCollection* collection) {
    const std::string stripped = TzpFontService::StripFoundry(name);
    if (stripped.empty()) {
        SetStatus(InvalidParameter);
        return;
    }
    if (collection != nullptr && !collection->Contains(stripped)) {
        SetStatus(FontFamilyNotFound);
        return;
    }
    const TzpFontService& service = TzpFontService::Default();
    FName = service.HasFamily(stripped) ? service.ResolveFamily(stripped) : stripped;
    FValid = true;
}

std::unique_ptr<TGPFontFamily> TGPFontFamily::Clone() const { return std::make_unique<TGPFontFamily>(*this); }

TGPStatus TGPFontFamily::GetFamilyName(std::u16string& name, std::uint16_t) const {
    if (!FValid) return SetStatus(InvalidParameter);
    // The name is given in a buffer of 32 characters: at most 31 and the terminating zero.
    name = QString::fromStdString(FName).left(31).toStdU16String();
    return Ok;
}

TzpFaceMetrics TGPFontFamily::Metrics(std::int32_t style) const {
    if (!FValid) {
        SetStatus(InvalidParameter);
        return {};
    }
    return TzpFontService::Default().FaceMetrics(FName, (style & FontStyleBold) != 0, (style & FontStyleItalic) != 0);
}

std::uint16_t TGPFontFamily::GetEmHeight(std::int32_t style) const { return Clamp16(Metrics(style).UnitsPerEm); }
std::uint16_t TGPFontFamily::GetCellAscent(std::int32_t style) const { return Clamp16(Metrics(style).CellAscent); }
std::uint16_t TGPFontFamily::GetCellDescent(std::int32_t style) const { return Clamp16(Metrics(style).CellDescent); }
std::uint16_t TGPFontFamily::GetLineSpacing(std::int32_t style) const { return Clamp16(Metrics(style).LineSpacing); }

// ---- fonts ----

TGPFont::TGPFont(const TGPFontFamily* family, float emSize, std::int32_t style, TGPUnit unit)
    : FSize(emSize), FStyle(style), FUnit(unit) {
    if (family == nullptr || !family->IsAvailable() || !(emSize > 0) || !std::isfinite(emSize) ||
        !ValidFontUnit(unit)) {
        SetStatus(InvalidParameter);
        return;
    }
    FFamilyName = family->Name();
    FValid = true;
}

TGPFont::TGPFont(std::u16string_view familyName, float emSize, std::int32_t style, TGPUnit unit)
    : FSize(emSize), FStyle(style), FUnit(unit) {
    const TGPFontFamily family(familyName);
    if (!family.IsAvailable() || !(emSize > 0) || !std::isfinite(emSize) || !ValidFontUnit(unit)) {
        SetStatus(family.IsAvailable() ? InvalidParameter : FontFamilyNotFound);
        return;
    }
    FFamilyName = family.Name();
    FValid = true;
}

std::unique_ptr<TGPFont> TGPFont::Clone() const { return std::make_unique<TGPFont>(*this); }

double TGPFont::EmSizeInPageUnits(TGPUnit pageUnit, float pageScale, double dpi) const {
    if (FUnit == UnitWorld) return FSize;
    const double scale = pageScale > 0 ? pageScale : 1.0f;
    return FSize * UnitToPixels(FUnit, dpi) / (UnitToPixels(pageUnit, dpi) * scale);
}

float TGPFont::GetHeight(const TGPGraphics* graphics) const {
    if (!FValid || graphics == nullptr) {
        SetStatus(InvalidParameter);
        return 0;
    }
    const TzpFaceMetrics m = TzpFontService::Default().FaceMetrics(FFamilyName, (FStyle & FontStyleBold) != 0,
                                                                    (FStyle & FontStyleItalic) != 0);
    const double em = EmSizeInPageUnits(graphics->GetPageUnit(), graphics->GetPageScale(), graphics->DpiY());
    return static_cast<float>(em * m.LineSpacing / std::max(1, m.UnitsPerEm));
}

float TGPFont::GetHeight(float dpi) const {
    if (!FValid || !(dpi > 0)) {
        SetStatus(InvalidParameter);
        return 0;
    }
    const TzpFaceMetrics m = TzpFontService::Default().FaceMetrics(FFamilyName, (FStyle & FontStyleBold) != 0,
                                                                    (FStyle & FontStyleItalic) != 0);
    const double em = FUnit == UnitWorld ? FSize : FSize * UnitToPixels(FUnit, dpi);
    return static_cast<float>(em * m.LineSpacing / std::max(1, m.UnitsPerEm));
}

TGPStatus TGPFont::GetFamily(TGPFontFamily* family) const {
    if (!FValid || family == nullptr) return SetStatus(InvalidParameter);
    *family = TGPFontFamily(std::string_view(FFamilyName));
    return Ok;
}

}  // namespace tolvane
