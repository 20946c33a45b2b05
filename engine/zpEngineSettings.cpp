#include "engine/zpEngineSettings.h"

#include <algorithm>
#include <utility>

#include "engine/zpCstDocEng.h"
#include "base/zpPDFTypes.h"

namespace tolvane {

namespace {

// Inches, in the order of TzpPaperSize. The 11 × 17 paper is 11 inches wide
// (the same sheet as Tabloid).
constexpr std::array<TzpPaperDimensions, kPaperSizeCount - 1> kPaperTable{{
    {8.5, 11},           // Letter
    {8.5, 11},           // LetterSmall
    {11, 17},            // Tabloid
    {17, 11},            // Ledger
    {8.5, 14},           // Legal
    {5.5, 8.5},          // Statement
    {7.25, 10.5},        // Executive
    {11.6929, 16.5354},  // A3
    {8.2677, 11.6929},   // A4
    {8.2677, 11.6929},   // A4Small
    {5.8267, 8.2677},    // A5
    {9.8425, 13.8976},   // B4
    {6.9291, 9.8425},    // B5
    {8.5, 13},           // Folio
    {8.4645, 10.8267},   // Quarto
    {10, 14},            // ps10X14
    {11, 17},            // ps11X17
    {8.5, 11},           // Note
    {4.125, 9.5},        // Env10
    {4.5, 10.375},       // Env11
    {4.75, 11},          // Env12
    {5, 11.5},           // Env14
    {17, 22},            // CSheet
    {22, 34},            // DSheet
    {34, 44},            // ESheet
    {4.3307, 8.6614},    // EnvDL
    {6.3779, 9.0157},    // EnvC5
    {12.7559, 18.0314},  // EnvC3
    {9.1057, 12.7559},   // EnvC4
    {4.4881, 6.3779},    // EnvC6
    {4.4881, 9.0157},    // EnvC65
    {9.8425, 13.8976},   // EnvB4
    {6.9291, 9.8425},    // EnvB5
    {6.9291, 4.9212},    // EnvB6
    {4.3307, 9.0551},    // EnvItaly
    {3.875, 7.5},        // EnvMonarch
    {3.625, 6.5},        // EnvPersonal
    {14.875, 11},        // FanfoldUS
    {8.5, 12},           // FanfoldStdGerman
    {9.8425, 13.8976},   // ISOB4
}};

// Sets a value on a linked engine when it still holds the old one.
template <typename Get, typename Set, typename T>
void Propagate(const std::vector<TzpCustomDocumentEngine*>& engines, const T& old, Get get, Set set) {
    for (TzpCustomDocumentEngine* engine : engines)
        if (get(*engine) == old) set(*engine);
}

}  // namespace

TzpPaperDimensions PaperDimensions(TzpPaperSize paper) {
    const auto index = static_cast<std::size_t>(paper);
    return index < kPaperTable.size() ? kPaperTable[index] : TzpPaperDimensions{0, 0};
}

TzpPageSettings::TzpPageSettings() { SetPaperSize(TzpPaperSize::A4); }

void TzpPageSettings::SetPaperSize(TzpPaperSize paper) {
    FPaperSize = paper;
    if (paper == TzpPaperSize::Custom) return;
    const TzpPaperDimensions inches = PaperDimensions(paper);
    FWidth = inches.Width * ScreenDPI;
    FHeight = inches.Height * ScreenDPI;
    if (FOrientation == TPrinterOrientation::poLandscape) std::swap(FWidth, FHeight);
}

void TzpPageSettings::SetWidth(double width) {
    if (FPaperSize == TzpPaperSize::Custom) FWidth = width * FFactor;
}

void TzpPageSettings::SetHeight(double height) {
    if (FPaperSize == TzpPaperSize::Custom) FHeight = height * FFactor;
}

void TzpPageSettings::SetOrientation(TPrinterOrientation orientation) {
    if (orientation == FOrientation) return;
    FOrientation = orientation;
    std::swap(FWidth, FHeight);
}

void TzpPageSettings::SetUnitFactor(double factor) {
    if (factor > 0) FFactor = factor;
}

bool TzpPageSettings::operator==(const TzpPageSettings& o) const {
    return FPaperSize == o.FPaperSize && FWidth == o.FWidth && FHeight == o.FHeight &&
           FOrientation == o.FOrientation && FLeftMargin == o.FLeftMargin && FRightMargin == o.FRightMargin &&
           FTopMargin == o.FTopMargin && FBottomMargin == o.FBottomMargin && FBinNumber == o.FBinNumber &&
           FHeaderHeight == o.FHeaderHeight && FFooterHeight == o.FFooterHeight;
}

TzpDocSettings::~TzpDocSettings() {
    // The engines forget this object; copy first, as each one unlinks itself.
    const std::vector<TzpCustomDocumentEngine*> engines = FEngines;
    for (TzpCustomDocumentEngine* engine : engines) engine->SetSettings(nullptr);
}

void TzpDocSettings::Link(TzpCustomDocumentEngine& engine) {
    if (std::find(FEngines.begin(), FEngines.end(), &engine) == FEngines.end()) FEngines.push_back(&engine);
    engine.SetBackgroundColor(FBackgroundColor);
    engine.SetBackgroundImageDisplayType(FDisplayType);
    engine.SetMeasurementUnit(FUnit);
    engine.DocInfo() = FDocInfo;
    engine.SetPage(FPage);
    engine.Preferences() = FPreferences;
}

void TzpDocSettings::Unlink(TzpCustomDocumentEngine& engine) {
    FEngines.erase(std::remove(FEngines.begin(), FEngines.end(), &engine), FEngines.end());
}

void TzpDocSettings::SetBackgroundColor(TColor color) {
    Propagate(
        FEngines, FBackgroundColor, [](TzpCustomDocumentEngine& e) { return e.BackgroundColor(); },
        [color](TzpCustomDocumentEngine& e) { e.SetBackgroundColor(color); });
    FBackgroundColor = color;
}

void TzpDocSettings::SetBackgroundImageDisplayType(TzpBackgroundDisplayType type) {
    Propagate(
        FEngines, FDisplayType, [](TzpCustomDocumentEngine& e) { return e.BackgroundImageDisplayType(); },
        [type](TzpCustomDocumentEngine& e) { e.SetBackgroundImageDisplayType(type); });
    FDisplayType = type;
}

void TzpDocSettings::SetMeasurementUnit(TzpUnitType unit) {
    Propagate(
        FEngines, FUnit, [](TzpCustomDocumentEngine& e) { return e.MeasurementUnit(); },
        [unit](TzpCustomDocumentEngine& e) { e.SetMeasurementUnit(unit); });
    FUnit = unit;
}

void TzpDocSettings::SetDocInfo(const TzpDocInfo& info) {
    Propagate(
        FEngines, FDocInfo, [](TzpCustomDocumentEngine& e) { return e.DocInfo(); },
        [&info](TzpCustomDocumentEngine& e) { e.DocInfo() = info; });
    FDocInfo = info;
}

void TzpDocSettings::SetPage(const TzpPageSettings& page) {
    Propagate(
        FEngines, FPage, [](TzpCustomDocumentEngine& e) { return e.Page(); },
        [&page](TzpCustomDocumentEngine& e) { e.SetPage(page); });
    FPage = page;
    FPage.SetUnitFactor(1);
}

void TzpDocSettings::SetPreferences(const TzpPreferences& preferences) {
    Propagate(
        FEngines, FPreferences, [](TzpCustomDocumentEngine& e) { return e.Preferences(); },
        [&preferences](TzpCustomDocumentEngine& e) { e.Preferences() = preferences; });
    FPreferences = preferences;
}

}  // namespace tolvane
