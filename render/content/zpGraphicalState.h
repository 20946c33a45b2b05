// The pieces of graphics state the content interpreter keeps: colour-space
// flags, the text state, and one saved state of q.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/zpAffine.h"
#include "platform/gdiplus/zpGPBrush.h"
#include "platform/gdiplus/zpGPFont.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPPen.h"
#include "render/fonts/zpSelectedFont.h"

namespace tolvane {

class TzpPDFDictObject;
class TzpPDFObject;

// The device space cs / CS last named for one side (fill or stroke): setting
// a space sets exactly its flag; sc / SC use the first set one in the order
// gray, RGB, CMYK.
struct TzpColorSpaceFlags {
    bool Gray = false;
    bool RGB = false;
    bool CMYK = false;

    bool Any() const { return Gray || RGB || CMYK; }
    void Clear() { Gray = RGB = CMYK = false; }
    bool operator==(const TzpColorSpaceFlags&) const = default;
};

// The four text-state numbers q saves (character and word spacing, leading, rise).
struct TzpTextSpacing {
    double CharSpacing = 0;
    double WordSpacing = 0;
    double Leading = 0;
    double Rise = 0;
    bool operator==(const TzpTextSpacing&) const = default;
};

// The text state of the stream: what Tf, Tc, Tw, TL, Ts, Tz and Tr set.
// q saves all of it: the spacing numbers, the font (with the record,
// encoding and widths the text code selected for it), its size, the render
// mode and the horizontal scaling.
struct TzpTextState {
    TzpTextSpacing Spacing;
    int RenderMode = 0;
    double HorizontalScaling = 100;
    std::string FontResource;  // the Tf name, slash included; empty before the first Tf
    double FontSize = 0;
};

// Where a shown glyph lies along the baseline, from the text position, in
// text space: its start and its width.
struct TzpTextSpan {
    float Start = 0;
    float Width = 0;
};

// The world transform as six singles (m11, m12, m21, m22, dx, dy).
using TzpMatrix6 = std::array<float, 6>;

// A soft mask of the graphics state (/SMask of gs): its dictionary and the
// transform from the user space in force when it was set to device pixels.
struct TzpSoftMask {
    const TzpPDFDictObject* Dict = nullptr;
    TzpAffine UserToDevice;
};

// One entry of the q stack, in the order its values are saved.
struct TzpGraphicalState {
    TGPGraphicsState Token = 0;            // the surface's saved state
    std::unique_ptr<TGPPen> Pen;
    std::unique_ptr<TGPSolidBrush> Brush;
    std::unique_ptr<TGPFont> Font;          // null while no font was made
    TzpTextSpacing Spacing;
    std::unique_ptr<TGPFontFamily> FontFamily;  // null while no font was made
    TzpMatrix6 CTM{1, 0, 0, 1, 0, 0};
    double FillAlpha = 1;
    double StrokeAlpha = 1;
    float LineWidth = 1;
    std::string Dash;                       // the dash token of d
    const TzpPDFObject* FillPattern = nullptr;    // the patterns of fill and stroke
    const TzpPDFObject* StrokePattern = nullptr;
    // The rest of the text state: the font Tf selected, by resource name,
    // size and what the text code made of it, the render mode and the
    // horizontal scaling.
    std::optional<TzpSelectedFont> SelectedFont;
    std::string FontResource;
    double FontSize = 0;
    int RenderMode = 0;
    double HorizontalScaling = 100;
    std::optional<TzpSoftMask> SoftMask;
};

}  // namespace tolvane
