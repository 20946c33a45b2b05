// Helpers of the rendering tests: one-page documents around a content
// stream, running a parser on a document, rendering a page to pixels
// directly or through a recorded metafile, and reading pixels in points.
#pragma once

#include <QImage>
#include <cmath>
#include <memory>
#include <string>

#include "platform/gdi/zpMemoryDC.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpCanvas.h"
#include "platform/vcl/zpMetafile.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"
#include "tests/test_support.h"

namespace tolvane::test {

// A document of one page (object 3) whose content is object 4; `objects`
// holds further objects as "N 0 obj" bodies keyed by number.
inline std::unique_ptr<TzpPDFDocument> OnePage(const std::string& content,
                                               const std::string& pageEntries = "/MediaBox [0 0 612 792]",
                                               const std::map<int, std::string>& objects = {}) {
    PdfBuilder b = OnePageBuilder(pageEntries + " /Contents 4 0 R");
    b.Stream(4, "", content);
    for (const auto& [number, body] : objects) b.Object(number, body);
    return LoadPdf(b.Build());
}

// A parser that ran `content` as page 1's content on a memory device
// context, its shows told to `observer` (none: not observed); its state
// stays readable. An error ends the run and is kept.
struct TzpContentRun {
    std::unique_ptr<TzpPDFContentStreamParser> Parser;
    std::string Error;  // empty when the content ran to its end
};

inline TzpContentRun RunContent(TzpExProPDFDocument& document, const std::string& content,
                                TzpTextShowObserver* observer = nullptr) {
    TzpMemoryDC dc({816, 1056});
    TzpContentRun run;
    run.Parser = std::make_unique<TzpPDFContentStreamParser>(Bytes(content.begin(), content.end()));
    run.Parser->SetPage(1, document.GetPageGeometry(1));
    run.Parser->SetShowObserver(observer);
    TzpPageRun pageRun(document, dc);
    try {
        run.Parser->RenderContent(pageRun, TzpContentMode::cmPage);
    } catch (const std::exception& e) {
        run.Error = e.what();
    }
    return run;
}

// Page `page` drawn on a bitmap of its size at 96 pixels per inch.
inline QImage RenderImage(TzpExProPDFDocument& document, int page = 1, std::string* error = nullptr) {
    const auto size = document.GetRenderPageSize(page);
    TBitmap bitmap(static_cast<int>(std::lround(size[0] * 96 / 72)), static_cast<int>(std::lround(size[1] * 96 / 72)));
    try {
        document.RenderPage(page, bitmap.Canvas());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return bitmap.Image().copy();
}

// The same page recorded as a metafile of that size, played back onto a bitmap.
inline QImage RenderThroughMetafile(TzpExProPDFDocument& document, int page = 1) {
    const auto size = document.GetRenderPageSize(page);
    const int width = static_cast<int>(std::lround(size[0] * 96 / 72));
    const int height = static_cast<int>(std::lround(size[1] * 96 / 72));
    TMetafile metafile;
    metafile.SetWidth(width);
    metafile.SetHeight(height);
    {
        TMetafileCanvas canvas(metafile);
        try {
            document.RenderPage(page, canvas);
        } catch (const std::exception&) {
        }
    }
    TBitmap bitmap(width, height);
    metafile.Draw(bitmap.Canvas().Handle(), {0, 0, width, height});
    return bitmap.Image().copy();
}

// The pixel at a point given in points from the top-left corner (96 dpi).
inline QRgb PixelAt(const QImage& image, double xPoints, double yPoints) {
    const int x = static_cast<int>(std::floor(xPoints * 96 / 72));
    const int y = static_cast<int>(std::floor(yPoints * 96 / 72));
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    return image.pixel(x, y) & 0xFFFFFFu;
}

inline bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
inline bool IsDark(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

// Pixels that are not white inside a rectangle given in points.
inline int InkedPixels(const QImage& image, double x0, double y0, double x1, double y1) {
    int count = 0;
    const int px0 = std::max(0, static_cast<int>(std::floor(x0 * 96 / 72)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y0 * 96 / 72)));
    const int px1 = std::min(image.width(), static_cast<int>(std::ceil(x1 * 96 / 72)));
    const int py1 = std::min(image.height(), static_cast<int>(std::ceil(y1 * 96 / 72)));
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x)
            if (!IsWhite(image.pixel(x, y))) ++count;
    return count;
}

inline int InkedPixels(const QImage& image) {
    return InkedPixels(image, 0, 0, image.width() * 72.0 / 96, image.height() * 72.0 / 96);
}

}  // namespace tolvane::test
