// A sample page that uses every operation of the device context, recorded as
// an enhanced metafile, shared by the metafile tests.
#pragma once

#include <vector>

#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane::test {

// 4 × 3 pixels, 24 bits, bottom-up: each pixel a different colour.
inline TzpDib SampleDib() {
    TzpDib dib;
    dib.Width = 4;
    dib.Height = 3;
    dib.BitCount = 24;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            dib.Bits.push_back(static_cast<std::uint8_t>(60 * x));       // blue
            dib.Bits.push_back(static_cast<std::uint8_t>(100 * y));      // green
            dib.Bits.push_back(static_cast<std::uint8_t>(255 - 50 * x));  // red
        }
    }
    return dib;
}

inline const std::vector<TzpPoint>& SampleTriangle() {
    static const std::vector<TzpPoint> points{{150, 100}, {190, 170}, {110, 170}};
    return points;
}

// The page, 480 × 360 pixels. Its record sequence is spelled out in the
// recorder's tests; change both together.
inline TzpEnhMetafile RecordSamplePage() {
    TzpMetafileDC dc({480, 360}, 96, 96, u"Tolvane test");
    dc.SetPen({PS_SOLID, 2, RGBColor(255, 0, 0), {}});
    dc.SetBrush({BS_SOLID, RGBColor(0, 0, 255), 0});
    dc.Rectangle({10, 10, 100, 80});
    dc.SelectStockObject(NULL_BRUSH);
    dc.Ellipse({110, 10, 200, 80});
    dc.RoundRect({210, 10, 300, 80}, {20, 20});
    dc.Arc({310, 10, 400, 80}, {400, 45}, {310, 45});
    dc.Chord({10, 85, 60, 125}, {60, 105}, {10, 105});
    dc.Pie({410, 10, 470, 70}, {470, 40}, {440, 10});
    dc.MoveTo({10, 100});
    dc.LineTo({60, 120});
    dc.Polyline(std::vector<TzpPoint>{{10, 140}, {30, 160}, {50, 140}});
    dc.Polyline(std::vector<TzpPoint>{{0, 0}, {40000, 10}});
    dc.PolylineTo(std::vector<TzpPoint>{{80, 100}, {90, 130}});
    dc.SetBrush({BS_HATCHED, RGBColor(0, 128, 0), HS_CROSS});
    dc.Polygon(SampleTriangle());
    dc.SetPolyFillMode(WINDING);
    const std::vector<TzpPoint> squares{{200, 100}, {260, 100}, {260, 160}, {200, 160},
                                        {220, 120}, {280, 120}, {280, 180}, {220, 180}};
    const std::vector<std::uint32_t> counts{4, 4};
    dc.PolyPolygon(squares, counts);
    dc.PolyPolyline(squares, counts);
    dc.PolyBezier(std::vector<TzpPoint>{{10, 180}, {30, 160}, {60, 200}, {80, 180}});
    dc.PolyBezierTo(std::vector<TzpPoint>{{100, 160}, {120, 200}, {140, 180}});

    dc.SaveDC();
    dc.IntersectClipRect({20, 150, 300, 300});
    dc.ModifyWorldTransform({1.25f, 0, 0, 1.25f, 60, 200}, MWT_LEFTMULTIPLY);
    TzpLogFont font;
    font.Height = -24;
    font.Escapement = 300;
    font.Weight = 700;
    font.FaceName = u"Liberation Sans";
    dc.SetFont(font);
    dc.SetTextColor(RGBColor(20, 20, 20));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE);
    const std::vector<std::int32_t> dx{12, 11, 5, 5, 12};
    dc.ExtTextOut({10, 0}, 0, nullptr, u"Hello", dx);
    dc.RestoreDC(-1);

    dc.StretchDIBits({320, 100, 400, 160}, {0, 0, 4, 3}, SampleDib(), SRCCOPY);
    dc.FillRect({320, 170, 400, 200}, {BS_SOLID, RGBColor(255, 255, 0), 0});
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({100, 100});
    dc.SetViewportExt({50, 50});
    dc.Rectangle({640, 400, 700, 460});
    dc.SetMapMode(MM_TEXT);
    const std::uint8_t comment[] = {'t', 'o', 'l', 'v', 'a', 'n', 'e'};
    dc.GdiComment(comment);
    const TzpRegion region{{300, 250, 340, 270}, {360, 250, 400, 290}};
    dc.SelectClipRegion(&region);
    dc.SetPen({PS_SOLID, 2, RGBColor(255, 0, 0), {}});  // unchanged
    dc.Rectangle({300, 240, 420, 300});
    dc.SelectClipRegion(nullptr);
    dc.LineTo({470, 350});
    return dc.Finish();
}

// A page for comparing pictures drawn by different readers: opaque
// background, solid fills and thick strokes, a clip, an unscaled image; no
// text and no hatches, whose rendering legitimately differs between readers.
// shift moves everything, to make a picture that must not match.
inline TzpEnhMetafile RecordPixelPage(int shift = 0) {
    TzpMetafileDC dc({480, 360});
    dc.FillRect({0, 0, 480, 360}, {BS_SOLID, RGBColor(255, 250, 205), 0});
    dc.SetViewportOrg({shift, shift});
    dc.SetPen({PS_SOLID, 6, RGBColor(200, 0, 0), {}});
    dc.SetBrush({BS_SOLID, RGBColor(30, 60, 220), 0});
    dc.Rectangle({20, 20, 140, 110});
    dc.SetBrush({BS_SOLID, RGBColor(20, 160, 60), 0});
    dc.SelectStockObject(NULL_PEN);
    dc.Ellipse({170, 20, 300, 110});
    dc.Polygon(std::vector<TzpPoint>{{330, 110}, {400, 20}, {460, 110}});
    dc.SetPolyFillMode(ALTERNATE);
    const std::vector<TzpPoint> frame{{20, 140}, {160, 140}, {160, 260}, {20, 260}, {50, 170}, {130, 170}, {130, 230}, {50, 230}};
    const std::vector<std::uint32_t> counts{4, 4};
    dc.PolyPolygon(frame, counts);
    dc.SetPen({PS_SOLID, 8, RGBColor(90, 0, 140), {}});
    dc.Polyline(std::vector<TzpPoint>{{190, 150}, {250, 250}, {310, 150}});
    dc.PolyBezier(std::vector<TzpPoint>{{330, 250}, {360, 130}, {420, 330}, {460, 160}});
    // An image drawn at its own size: 40 × 30 pixels, four coloured quadrants.
    TzpDib dib;
    dib.Width = 40;
    dib.Height = 30;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool right = x >= 20, top = y >= 15;  // rows are stored bottom-up
            dib.Bits.push_back(right ? 255 : 0);
            dib.Bits.push_back(top ? 200 : 40);
            dib.Bits.push_back(right == top ? 240 : 10);
        }
    }
    dc.StretchDIBits({200, 290, 240, 320}, {0, 0, 40, 30}, dib, SRCCOPY);
    // A clip of two rectangles leaves two pieces of the wide bar.
    const TzpRegion clip{{260, 280, 320, 350}, {360, 280, 420, 350}};
    dc.SelectClipRegion(&clip);
    dc.SelectStockObject(NULL_PEN);
    dc.SetBrush({BS_SOLID, RGBColor(240, 120, 0), 0});
    dc.Rectangle({250, 300, 470, 330});
    return dc.Finish();
}

}  // namespace tolvane::test
