// The SVG engine: every page one SVG file, its elements written straight
// from the page's items as text. Raster images go to JPEG or PNG files
// beside the page file and are named from it (an image drawn again with the
// same settings reuses its file). Coordinates are the items' page pixels;
// the root element's viewBox covers the page in those pixels.
//
// The file is UTF-8 and declares it; the root declares the SVG and XLink
// namespaces, so that any SVG reader takes the file (images and links use
// xlink:href). Clip items become clipPath elements around what they clip,
// poly-polygons paths with their fill rule, and text keeps the glyph
// positions the page gave it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writers/zpCstPlnEng.h"

namespace tolvane {

// An image file written for an entry of the image list, with the settings
// and sizes it was written for.
struct TzpSVGImageSettings : TzpImageSettings {
    std::string FileName;  // without its folder
    double DispWidth = 0;
    double DispHeight = 0;
    double ImageWidth = 0;
    double ImageHeight = 0;
};

// x in fixed notation with four decimals and "." whatever the locale
// (12.5 gives "12.5000"); not-a-number and infinities give "0.0000".
std::string SVGNumber(double x);
// "#RRGGBB" in upper-case hexadecimal; system colours by their RGB value.
std::string SVGColor(TColor color);
// & ' > < replaced by their entities; double quotes are left.
std::string SVGEscape(std::string_view text);
// UTF-16 text as escaped UTF-8; characters XML does not allow (controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF) become "?".
std::string SVGText(std::u16string_view text);
// " name="value"".
std::string SVGAttr(std::string_view name, std::string_view value);
// The generic family (serif, sans-serif or monospace) a font falls back to.
std::string_view SVGGenericFamily(const TFont& font);
// The font-family value: the font's family name, quoted, then its generic family.
std::string SVGFontFamily(const TFont& font);
// The family list of a portable text run: its family, then its generic one.
std::string SVGFontFamily(const TzpPortableRun& run);

// The next web address, mail address or drive path in text from position
// pos on: its text, with pos moved to its start; empty when there is none.
std::u16string FindNextLink(std::u16string_view text, std::size_t& pos);

class TzpSVGEngine : public TzpCustomPlainsheetEngine {
public:
    // Extension "svg", description "Scalable Vector Graphics", images as JPEG.
    TzpSVGEngine();

    // The output image format, when the engine can write it; otherwise the
    // format stays and the message is reported.
    bool SetOutputImageFormat(TzpOutputImageFormat format);
    // The full names of all image files written by this engine.
    const std::vector<std::string>& ImageFiles() const { return FImageFiles; }

protected:
    void StartPageOutput() override;
    void FinishPageOutput() override;
    void StartDocOutput() override;
    void FinishDocOutput() override;

    void RenderTextItem(const TzpTextItem& item) override;
    void RenderImageItem(const TzpImageItem& item) override;
    void RenderClipItem(const TzpClipItem& item) override;
    void RenderEOFItem(const TzpEOFItem& item) override;
    void RenderPolyPolygonItem(const TzpPolyPolygonItem& item) override;
    void DrawLine(const TzpShapeItem& item) override;
    void DrawRectangle(const TzpShapeItem& item) override;
    void DrawRoundRect(const TzpShapeItem& item) override;
    void DrawEllipse(const TzpShapeItem& item) override;
    void DrawPolygon(const TzpShapeItem& item, bool closed) override;
    void DrawPolyShape(const TzpPolyShapeItem& item, bool closed) override;
    void DrawArc(const TzpShapeItem& item) override;
    void DrawPie(const TzpShapeItem& item) override;
    void DrawChord(const TzpShapeItem& item) override;
    void DrawPolyBezier(const TzpShapeItem& item) override;
    void DrawBitmap(const TBitmap& bitmap, double top, double left) override;
    bool ValidateImageFormat(TzpOutputImageFormat format, std::string& message) override;

public:
    // The paint attributes of an element (fill, then the stroke style);
    // a hatched brush adds its pattern to the page's definitions.
    std::string SVGPaintStyle(const TPen* pen, const TBrush* brush);
    // The number of a hatch pattern of the page, added when new.
    int PatternNumber(const TBrush& brush);

private:
    enum class TzpArcKind { akArc, akChord, akPie };

    void Write(std::string_view text) { FPage += text; }
    // "<name" attributes [transform] paint "/>" CR LF; clears the rotation.
    void WriteShape(std::string_view name, const std::string& attributes, const TPen* pen, const TBrush* brush);
    void WriteRect(const TzpPointD& a, const TzpPointD& b, const TPen* pen, const TBrush* brush,
                   const std::string& extra = {});
    std::string WriteArcPath(const TzpShapeItem& item, TzpArcKind kind) const;
    void CloseClips();
    // A clipPath of one rectangle; returns its id.
    std::string WriteClipRect(const TzpRectD& rect);
    // Text whose reader would show other letters, as its glyph outlines.
    void RenderTextOutlines(const TzpTextItem& item);
    std::string LinkedText(const std::u16string& line) const;
    // One position per character of line (a surrogate pair is one).
    static std::string TextPositions(std::u16string_view line, const std::vector<double>& advances, double x);
    // The line's characters at those positions, word by word (links made as LinkedText does).
    std::string PositionedText(std::u16string_view line, const std::vector<double>& advances, double x) const;
    // The file of an image item, written when no file fits (null: no picture).
    const TzpSVGImageSettings* ImageFileFor(const TzpImageItem& item);
    void SaveImage(const std::string& path, const Bytes& bytes);

    std::string FPage;  // the SVG text of the page being output
    int FImageCounter = 1;
    std::string FPatternDefs;
    std::vector<std::string> FPatterns;
    std::string FClipDefs;
    int FClipCounter = 0;
    int FOpenClips = 0;
    int FRotation = 0;
    double FRotationX = 0;
    double FRotationY = 0;
    std::vector<std::vector<TzpSVGImageSettings>> FWrittenImages;
    std::vector<std::string> FImageFiles;
};

}  // namespace tolvane
