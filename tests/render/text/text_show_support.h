// Helpers of the text-showing and form-field tests: one-page documents with
// fonts, and the text a page draws as the engine sees it (the page recorded
// on a metafile, its text-outs turned into text items), in points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/zpMetafileProcessor.h"
#include "platform/fonts/zpFontService.h"
#include "platform/gdi/zpMetafileDC.h"
#include "render/zpExProPDFDoc.h"
#include "tests/render/render_support.h"

namespace tolvane::test {

inline constexpr double kPointsPerPixel = 72.0 / 96.0;

// A letter page whose /Font resources are `fonts` ("/F1 5 0 R ..."), with
// further objects as bodies and streams as (dictionary entries, data).
inline std::unique_ptr<TzpPDFDocument> FontPage(const std::string& content, const std::string& fonts,
                                                const std::map<int, std::string>& objects = {},
                                                const std::map<int, std::pair<std::string, std::string>>& streams = {},
                                                const std::string& extraPageEntries = "") {
    PdfBuilder b = OnePageBuilder("/MediaBox [0 0 612 792] /Resources << /Font << " + fonts + " >> >> " +
                                  extraPageEntries + " /Contents 4 0 R");
    b.Stream(4, "", content);
    for (const auto& [number, body] : objects) b.Object(number, body);
    for (const auto& [number, stream] : streams) b.Stream(number, stream.first, stream.second);
    auto doc = LoadPdf(b.Build());
    if (!doc->IsLoaded()) throw std::runtime_error("fixture document did not load");
    return doc;
}

// One text-out of a page as the engine takes it, in points from the page's
// top-left corner.
struct TzpShownText {
    std::u16string Text;           // characters, or glyph indices of Face
    bool GlyphIndices = false;
    std::u16string Portable;       // the Unicode text beside a run of glyph indices
    double X = 0;                  // top-left corner of the text
    double Y = 0;
    double Baseline = 0;           // Y plus the face's cell ascent
    std::vector<double> Advances;  // one per character
    std::string Face;
    double Size = 0;               // em size
    int Angle = 0;
    TColor Color = 0;
};

// The text items of a recorded metafile, in points.
inline std::vector<TzpShownText> TextOfMetafile(const TzpEnhMetafile& metafile) {
    TzpItemList items, textItems;
    TzpImageList images;
    TzpProcessorHost host{items, textItems, images, {}};
    TzpMetafileProcessor processor(host);
    processor.Process(metafile, 0, 0);
    std::vector<TzpShownText> out;
    for (const auto& item : items) {
        const auto* text = dynamic_cast<const TzpTextItem*>(item.get());
        if (!text || text->Lines.empty()) continue;
        TzpShownText shown;
        shown.Text = text->Lines.front();
        shown.GlyphIndices = text->GlyphIndices;
        if (text->Portable) shown.Portable = text->Portable->Text;
        shown.X = text->X * kPointsPerPixel;
        shown.Y = text->Y * kPointsPerPixel;
        for (const double a : text->Advances) shown.Advances.push_back(a * kPointsPerPixel);
        shown.Face = text->Font.Name();
        shown.Size = std::fabs(text->Font.SizeF());
        shown.Angle = text->Angle;
        shown.Color = text->Font.Color();
        const TzpFaceMetrics m = TzpFontService::Default().FaceMetrics(
            shown.Face, (text->Font.Style() & fsBold) != 0, (text->Font.Style() & fsItalic) != 0);
        shown.Baseline = shown.Y + shown.Size * m.CellAscent / std::max(1, m.UnitsPerEm);
        out.push_back(std::move(shown));
    }
    return out;
}

// Page `page` recorded on a metafile of its size at 96 dpi.
inline TzpEnhMetafile RecordPage(TzpExProPDFDocument& doc, int page = 1, std::string* error = nullptr) {
    const auto size = doc.GetRenderPageSize(page);
    TzpMetafileDC dc({static_cast<int>(std::lround(size[0] / kPointsPerPixel)),
                      static_cast<int>(std::lround(size[1] / kPointsPerPixel))});
    try {
        doc.RenderPage(page, dc);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return dc.Finish();
}

inline std::vector<TzpShownText> ShownText(TzpExProPDFDocument& doc, int page = 1, std::string* error = nullptr) {
    return TextOfMetafile(RecordPage(doc, page, error));
}

inline std::string Utf8Of(const std::u16string& text) { return WideToUtf8(text); }

}  // namespace tolvane::test
