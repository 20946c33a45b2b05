// A font as the canvas classes hold it: face name, size, style, colour,
// character set, pitch and the escapement of rotated text. Size in points
// and Height in pixels are two views of one value: size = -height × 72 /
// PixelsPerInch (a positive height, the cell height, gives a negative size).
#pragma once

#include <string>

#include "platform/gdi/zpGdiTypes.h"
#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

class TFont {
public:
    // Arial at 8 points, regular, in the window text colour, at 96 pixels per inch.
    TFont();

    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    // Whole points and pixels, rounded; the F forms keep the exact value.
    int Size() const;
    void SetSize(int points) { SetSizeF(points); }
    double SizeF() const { return -FHeight * 72.0 / FPixelsPerInch; }
    void SetSizeF(double points) { FHeight = -points * FPixelsPerInch / 72.0; }
    int Height() const;
    void SetHeight(int pixels) { FHeight = pixels; }
    double HeightF() const { return FHeight; }
    void SetHeightF(double pixels) { FHeight = pixels; }
    // Changing the resolution keeps the size in points.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi);

    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style) { FStyle = style; }
    bool Bold() const { return (FStyle & fsBold) != 0; }
    bool Italic() const { return (FStyle & fsItalic) != 0; }

    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    std::uint8_t Charset() const { return FCharset; }
    void SetCharset(std::uint8_t charset) { FCharset = charset; }
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch) { FPitch = pitch; }
    // Escapement of the text in tenths of a degree, counter-clockwise.
    int Orientation() const { return FOrientation; }
    void SetOrientation(int tenths) { FOrientation = tenths; }

    // The logical font a device context selects (height in whole pixels).
    TzpLogFont ToLogFont() const;
    // The name of a logical font's face as Name holds it (UTF-8; a lone
    // surrogate becomes '?', as the face names of the text system do).
    static std::string NameOfFace(std::u16string_view face);

    bool operator==(const TFont&) const = default;

private:
    std::string FName = "Arial";
    double FHeight = -11;
    int FPixelsPerInch = 96;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
    std::uint8_t FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FOrientation = 0;
};

}  // namespace tolvane
