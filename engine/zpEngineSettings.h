// The settings objects of the document engines: the page (paper, size,
// orientation, margins, header and footer heights), the preferences, the
// document information, the page border, and a settings component that
// several engines can share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/zpEngineTypes.h"
#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

class TzpCustomDocumentEngine;

enum class TzpPaperSize : std::uint8_t {
    Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small, A5, B4, B5, Folio,
    Quarto, ps10X14, ps11X17, Note, Env10, Env11, Env12, Env14, CSheet, DSheet, ESheet, EnvDL, EnvC5, EnvC3,
    EnvC4, EnvC6, EnvC65, EnvB4, EnvB5, EnvB6, EnvItaly, EnvMonarch, EnvPersonal, FanfoldUS, FanfoldStdGerman,
    ISOB4, Custom
};
inline constexpr int kPaperSizeCount = static_cast<int>(TzpPaperSize::Custom) + 1;

// Width and height in inches of every paper but Custom (portrait).
struct TzpPaperDimensions {
    double Width;
    double Height;
};
TzpPaperDimensions PaperDimensions(TzpPaperSize paper);

enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };

// Lengths are stored in screen pixels and read and written in the unit of
// the owning engine: the stored value divided by the unit factor (pixels
// per unit, 1 for a fresh object). The *Pixels accessors give the stored
// values.
class TzpPageSettings {
public:
    // A4, portrait, no margins, header or footer.
    TzpPageSettings();

    TzpPaperSize PaperSize() const { return FPaperSize; }
    // Anything but Custom sets the width and height from the paper table
    // (swapped in landscape); Custom keeps them.
    void SetPaperSize(TzpPaperSize paper);
    // Width and height change only while the paper is Custom.
    double Width() const { return FWidth / FFactor; }
    void SetWidth(double width);
    double Height() const { return FHeight / FFactor; }
    void SetHeight(double height);
    // A change swaps the width and height.
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation orientation);
    double LeftMargin() const { return FLeftMargin / FFactor; }
    void SetLeftMargin(double value) { FLeftMargin = value * FFactor; }
    double RightMargin() const { return FRightMargin / FFactor; }
    void SetRightMargin(double value) { FRightMargin = value * FFactor; }
    double TopMargin() const { return FTopMargin / FFactor; }
    void SetTopMargin(double value) { FTopMargin = value * FFactor; }
    double BottomMargin() const { return FBottomMargin / FFactor; }
    void SetBottomMargin(double value) { FBottomMargin = value * FFactor; }
    double HeaderHeight() const { return FHeaderHeight / FFactor; }
    void SetHeaderHeight(double value) { FHeaderHeight = value * FFactor; }
    double FooterHeight() const { return FFooterHeight / FFactor; }
    void SetFooterHeight(double value) { FFooterHeight = value * FFactor; }
    int BinNumber() const { return FBinNumber; }
    void SetBinNumber(int bin) { FBinNumber = bin; }

    double WidthPixels() const { return FWidth; }
    double HeightPixels() const { return FHeight; }
    double LeftMarginPixels() const { return FLeftMargin; }
    double RightMarginPixels() const { return FRightMargin; }
    double TopMarginPixels() const { return FTopMargin; }
    double BottomMarginPixels() const { return FBottomMargin; }
    double HeaderHeightPixels() const { return FHeaderHeight; }
    double FooterHeightPixels() const { return FFooterHeight; }

    double UnitFactor() const { return FFactor; }
    // Pixels per unit; values not above zero are ignored.
    void SetUnitFactor(double factor);

    // Compares the settings, the unit factor aside.
    bool operator==(const TzpPageSettings& other) const;

private:
    TzpPaperSize FPaperSize = TzpPaperSize::A4;
    double FWidth = 0;
    double FHeight = 0;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    double FLeftMargin = 0;
    double FRightMargin = 0;
    double FTopMargin = 0;
    double FBottomMargin = 0;
    int FBinNumber = 0;
    double FHeaderHeight = 0;
    double FFooterHeight = 0;
    double FFactor = 1;
};

struct TzpPreferences {
    bool OpenAfterCreate = true;
    bool EmailAfterCreate = false;     // no effect here
    bool OutputToUserStream = false;   // pages go into the engine's user stream
    bool ProcessAfterEachPage = false; // each page is output when the next one opens
    bool ShowSetupDialog = true;
    bool CalculateVariables = true;
    bool operator==(const TzpPreferences&) const = default;
};

struct TzpDocInfo {
    std::u16string Author;
    std::u16string Subject;
    std::u16string Creator;
    std::u16string Title;
    std::u16string Keywords;
    bool operator==(const TzpDocInfo&) const = default;
};

// Lines along the page margins.
struct TzpBorder {
    bool DrawLeft = false;
    bool DrawRight = false;
    bool DrawTop = false;
    bool DrawBottom = false;
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;
    bool operator==(const TzpBorder&) const = default;
};

// Settings shared by the engines linked to it (an engine links itself with
// SetSettings). Linking copies the six values into the engine. Setting a
// value here also sets it on every linked engine whose current value still
// equals the old one here. Page, preferences and document information are
// set and compared as whole objects. The engines and this object unlink
// themselves when destroyed.
class TzpDocSettings {
public:
    TzpDocSettings() = default;
    ~TzpDocSettings();
    TzpDocSettings(const TzpDocSettings&) = delete;
    TzpDocSettings& operator=(const TzpDocSettings&) = delete;

    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor color);
    TzpBackgroundDisplayType BackgroundImageDisplayType() const { return FDisplayType; }
    void SetBackgroundImageDisplayType(TzpBackgroundDisplayType type);
    TzpUnitType MeasurementUnit() const { return FUnit; }
    void SetMeasurementUnit(TzpUnitType unit);
    const TzpDocInfo& DocInfo() const { return FDocInfo; }
    void SetDocInfo(const TzpDocInfo& info);
    const TzpPageSettings& Page() const { return FPage; }
    void SetPage(const TzpPageSettings& page);
    const TzpPreferences& Preferences() const { return FPreferences; }
    void SetPreferences(const TzpPreferences& preferences);

    const std::vector<TzpCustomDocumentEngine*>& Engines() const { return FEngines; }

private:
    friend class TzpCustomDocumentEngine;
    void Link(TzpCustomDocumentEngine& engine);
    void Unlink(TzpCustomDocumentEngine& engine);

    TColor FBackgroundColor = clWhite;
    TzpBackgroundDisplayType FDisplayType = TzpBackgroundDisplayType::dtCenter;
    TzpUnitType FUnit = TzpUnitType::muInches;
    TzpDocInfo FDocInfo;
    TzpPageSettings FPage;
    TzpPreferences FPreferences;
    std::vector<TzpCustomDocumentEngine*> FEngines;
};

}  // namespace tolvane
