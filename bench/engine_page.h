// A page as the renderer draws one, for the engine benchmarks: a heading,
// fifty lines of body text, rules, a shaded box with an even-odd cut-out
// and a photo-like picture, drawn through the drawing surface in page pixels
// of a Letter page.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/vcl/zpBitmap.h"

namespace tolvane::bench {

// A 600 × 400 picture of smooth colour with some noise, as a BMP file image.
inline std::vector<std::uint8_t> PhotoBmp() {
    TBitmap picture(600, 400);
    QImage image(600, 400, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28) - 8;
            const auto channel = [&](double base, double amp, double phase) {
                const double v = base + amp * std::sin(x / 60.0 + phase) * std::cos(y / 45.0 + phase / 2) + noise;
                return static_cast<int>(std::fmin(255, std::fmax(0, v)));
            };
            row[x] = qRgb(channel(120, 90, 0), channel(140, 70, 1.3), channel(100, 80, 2.1));
        }
    }
    picture.SetImage(image);
    return picture.SaveToBmp();
}

inline void DrawBenchPage(TGPGraphics& g, const TGPImage& photo) {
    const TGPSolidBrush black(MakeColor(0, 0, 0)), grey(MakeColor(230, 230, 230)), navy(MakeColor(20, 40, 120));
    const TGPFont heading(u"Arial", 18, FontStyleBold, UnitPoint);
    const TGPFont body(u"Times New Roman", 10, FontStyleRegular, UnitPoint);
    g.DrawString(u"Quarterly report of the northern district", -1, &heading, TGPPointF{96, 80}, nullptr, &navy);
    const TGPPen rule(MakeColor(0, 0, 0), 1);
    g.DrawLine(&rule, 96, 112, 720, 112);
    TGPGraphicsPath box(FillModeAlternate);
    box.AddRectangle(96, 130, 300, 120);
    box.AddRectangle(120, 150, 100, 80);
    g.FillPath(&grey, &box);
    g.DrawImage(&photo, TGPRect{420, 130, 300, 200}, 0, 0, 600, 400);
    const std::u16string line =
        u"The figures for the quarter show steady growth in every branch, with the exception of two offices.";
    for (int i = 0; i < 50; ++i)
        g.DrawString(line, -1, &body, TGPPointF{96, 350.0f + 13.5f * i}, nullptr, &black);
    g.DrawLine(&rule, 96, 1030, 720, 1030);
}

}  // namespace tolvane::bench
