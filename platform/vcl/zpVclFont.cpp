/*
 * Size and Height are both derived from one stored double height in pixels, so setting either one
 * updates the other.
 */
#include "platform/vcl/zpVclFont.h"

#include <QString>
#include <cmath>

namespace tolvane {

// At 96 pixels per inch, 8 points is a height of -10.67, which Height rounds to -11.
TFont::TFont() { SetSize(8); }

int TFont::Size() const { return static_cast<int>(std::lround(SizeF())); }

int TFont::Height() const { return static_cast<int>(std::lround(FHeight)); }

// The size is read first so the points stay fixed: 8 points goes from -10.67 to -13.33 pixels at
// 120.
void TFont::SetPixelsPerInch(int ppi) {
    if (ppi <= 0) return;
    const double size = SizeF();
    FPixelsPerInch = ppi;
    SetSizeF(size);
}

TzpLogFont TFont::ToLogFont() const {
    TzpLogFont lf;
    lf.Height = Height();
    lf.Escapement = FOrientation;
    lf.Orientation = FOrientation;
    lf.Weight = Bold() ? 700 : 400;
    lf.Italic = Italic() ? 1 : 0;
    lf.Underline = (FStyle & fsUnderline) != 0 ? 1 : 0;
    lf.StrikeOut = (FStyle & fsStrikeOut) != 0 ? 1 : 0;
    lf.CharSet = FCharset;
    lf.PitchAndFamily = FPitch == TFontPitch::fpFixed ? 1 : FPitch == TFontPitch::fpVariable ? 2 : 0;
    // left counts UTF-16 units, which keeps the face name within 31 characters.
    lf.FaceName = QString::fromStdString(FName).left(31).toStdU16String();
    return lf;
}

std::string TFont::NameOfFace(std::u16string_view face) {
    return QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size())).toStdString();
}

}  // namespace tolvane
