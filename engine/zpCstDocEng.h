// The base of every export engine. An engine turns a sequence of pages into
// output files. Callers describe page content with the drawing operations
// below, or draw freely on the page canvas (Canvas()); when a page is
// closed, what was recorded on its canvas is turned into document items by
// the metafile processor. When pages are output, each page's items are
// handed one by one to the render operations, which the concrete engines
// implement to write their files.
//
// Lifecycle: BeginDoc opens a document and its first page; NewPage closes
// the current page and opens the next; EndDoc outputs the pages (all of them
// now, unless Preferences().ProcessAfterEachPage had each one output and
// freed in the NewPage that closed it) and closes the document. Lengths that
// callers pass are in MeasurementUnit(); items hold page pixels.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zpDocItems.h"
#include "engine/zpEngineSettings.h"
#include "engine/zpEngineTypes.h"
#include "engine/zpProcessorHost.h"
#include "base/zpPDFUtils.h"
#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpMetafile.h"

namespace tolvane {

class TzpCustomDocumentEngine;
class TzpFontMeasurer;

using TzpEngineNotifyEvent = std::function<void(TzpCustomDocumentEngine& sender)>;
// The handler may change the name (without extension) of the file of a page.
using TzpOnNeedFileNameEvent = std::function<void(TzpCustomDocumentEngine& sender, std::string& fileName, int pageNo)>;
using TzpErrorMessageEvent = std::function<void(TzpCustomDocumentEngine& sender, const std::exception& error)>;
// Variable is the name between "<%" and "%>"; Value starts empty.
using TzpOnCalcVariablesEvent =
    std::function<void(TzpCustomDocumentEngine& sender, const std::u16string& variable, std::u16string& value)>;

// The status byte the conversion driver reads.
enum TzpEngineStatus : std::uint8_t { esNone = 0, esStarted = 1, esEnded = 2, esCancelled = 3, esFileError = 4 };

// Bits of the capability word.
enum TzpEngineCapability : std::uint16_t {
    ecText = 1, ecImages = 2, ecShapes = 4,
    // The band appears on page 1 only.
    ecHeaderFirstPageOnly = 8, ecFooterFirstPageOnly = 16, ecWatermarkFirstPageOnly = 32, ecStampFirstPageOnly = 64,
    // ProcessMetafile does not replay metafiles of another input resolution.
    ecNoResolutionReplay = 512
};

enum class TzpBand : std::uint8_t { bdBody, bdHeader, bdFooter, bdWatermark, bdStamp };

// One page: its items and its own copy of the page settings taken when it
// was opened.
class TzpPageItem : public TzpBandItem {
public:
    explicit TzpPageItem(const TzpPageSettings& settings) : Settings(settings) {}
    TzpPageSettings Settings;
    // Slots of the engine's image list filled for this page's items; they
    // are freed with the page.
    std::vector<int> OwnedImages;
};

// A snapshot of the drawing settings (SaveEngineState).
struct TzpEngineState {
    TFont Font;
    TPen Pen;
    TBrush Brush;
    TzpImageSettings ImageSettings;
    TzpPageSettings Page;
    TzpTextEffects TextEffects;
};

// Pixels per unit of measurement.
double UnitFactor(TzpUnitType unit);

class TzpCustomDocumentEngine {
public:
    TzpCustomDocumentEngine();
    virtual ~TzpCustomDocumentEngine();
    TzpCustomDocumentEngine(const TzpCustomDocumentEngine&) = delete;
    TzpCustomDocumentEngine& operator=(const TzpCustomDocumentEngine&) = delete;

    // ---- Document lifecycle. Outside a document NewPage, EndDoc and the
    // drawing operations do nothing; BeginDoc inside one does nothing. ----
    virtual void BeginDoc();
    virtual void EndDoc();
    virtual void NewPage();
    std::uint8_t Status() const { return FStatus; }
    bool DocumentOpen() const { return FDocOpen; }
    int CurrentPage() const { return FCurrentPage; }
    int PageCount() const { return FPageCount; }
    // The recording canvas of the current page (null outside a page).
    TCanvas* Canvas() const { return FPageCanvas.get(); }

    // ---- Drawing operations: lengths in MeasurementUnit(), relative to
    // the body rectangle. ----
    // One text item with Font, Brush, the text angle and option and the text
    // effects; none when (x, y) falls outside the body rectangle.
    virtual void TextOut(std::u16string_view text, double x, double y);
    // A text item clipped to a rectangle.
    virtual void TextRect(const TzpRectD& rect, std::u16string_view text, double x, double y);
    virtual void SetTextRotation(int angle);
    int TextAngle() const { return FTextAngle; }
    virtual void SetTextOption(std::uint8_t option) { FTextOption = option; }
    std::uint8_t TextOption() const { return FTextOption; }

    // Shapes with Pen; the closed ones also with Brush when filled.
    virtual void Line(double x1, double y1, double x2, double y2);
    virtual void Rectangle(double x1, double y1, double x2, double y2, bool filled = true);
    virtual void RoundRect(double x1, double y1, double x2, double y2, double cornerWidth, double cornerHeight,
                           bool filled = true);
    virtual void Ellipse(double x1, double y1, double x2, double y2, bool filled = true);
    // Point lists are clamped into the body rectangle.
    virtual void Polygon(const TzpPoints& points, bool filled = true);
    virtual void Polyline(const TzpPoints& points);
    virtual void PolyBezier(const TzpPoints& points);
    // The box, then the start and end points of the arc.
    virtual void Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    virtual void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     bool filled = true);
    virtual void Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       bool filled = true);

    // Images: at natural size (pixels), stretched into a rectangle, or one
    // already in the image list.
    virtual void DrawImage(const TGraphic& graphic, double x, double y);
    virtual void StretchDrawImage(const TzpRectD& rect, const TGraphic& graphic);
    virtual void DrawImageIndex(const TzpRectD& rect, int index);
    // Copies a bitmap, metafile or JPEG image into the image list and returns
    // its index; other graphics: EUnsupportedGraphics (reported) and -1.
    virtual int AddImageToList(const TGraphic& graphic);

    // Metafiles turned into items of the current list.
    virtual void PlayMetafile(const TMetafile& metafile);
    virtual void PlayMetafileAt(const TMetafile& metafile, double x, double y);
    // Draws straight onto the page canvas.
    virtual void StretchDrawGraphic(const TzpRectD& rect, const TGraphic& graphic);

    // Bands: items made between Begin and End go to the band, which is
    // output on every page (or the first only, by the capability word).
    virtual void BeginHeader() { BeginBand(TzpBand::bdHeader); }
    virtual void EndHeader() { EndBand(); }
    virtual void BeginFooter() { BeginBand(TzpBand::bdFooter); }
    virtual void EndFooter() { EndBand(); }
    virtual void BeginWatermark() { BeginBand(TzpBand::bdWatermark); }
    virtual void EndWatermark() { EndBand(); }
    virtual void BeginStamp() { BeginBand(TzpBand::bdStamp); }
    virtual void EndStamp() { EndBand(); }
    TzpBand CurrentBand() const { return FBand; }

    // Snapshots of Font, Pen, Brush, ImageSettings, Page and the text effects.
    // Save returns the snapshot's index (-1 outside a document); Restore
    // takes an index or -1 for the last one; another value: EInvalidEngineState.
    virtual int SaveEngineState();
    virtual void RestoreEngineState(int index);
    virtual void ClearEngineStates();
    int EngineStateCount() const { return static_cast<int>(FStates.size()); }
    // Re-opens page n for drawing (not with ProcessAfterEachPage); n outside
    // 1..PageCount(): EInvalidPageNumber.
    virtual void SetActivePage(int page);

    // ---- Units and geometry ----
    TzpUnitType MeasurementUnit() const { return FUnit; }
    void SetMeasurementUnit(TzpUnitType unit);
    double UnitFactor() const { return FUnitFactor; }
    double ToPixelsX(double x) const;
    double ToPixelsY(double y) const;
    int InputXRes() const { return FInputXRes; }
    void SetInputXRes(int dpi) { FInputXRes = dpi > 0 ? dpi : ScreenDPI; }
    int InputYRes() const { return FInputYRes; }
    void SetInputYRes(int dpi) { FInputYRes = dpi > 0 ? dpi : ScreenDPI; }
    TzpReferencePoint ReferencePoint() const { return FReferencePoint; }
    void SetReferencePoint(TzpReferencePoint point);
    // Pixels; a point is inside when left <= x < right and top <= y < bottom.
    const TzpRectD& BodyRect() const { return FBody; }

    // ---- Settings ----
    TzpPageSettings& Page() { return FPage; }
    const TzpPageSettings& Page() const { return FPage; }
    // Takes the values of page with this engine's unit.
    void SetPage(const TzpPageSettings& page);
    TzpPreferences& Preferences() { return FPreferences; }
    TzpDocInfo& DocInfo() { return FDocInfo; }
    const TzpDocInfo& DocInfo() const { return FDocInfo; }
    TzpBorder& PageBorder() { return FPageBorder; }
    TzpImageSettings& ImageSettings() { return FImageSettings; }
    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    TzpFrame& Frame() { return FFrame; }
    TzpTextEffects& TextEffects() { return FTextEffects; }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor color) { FBackgroundColor = color; }
    TzpBackgroundDisplayType BackgroundImageDisplayType() const { return FDisplayType; }
    void SetBackgroundImageDisplayType(TzpBackgroundDisplayType type) { FDisplayType = type; }
    const TGraphic* BackgroundImage() const { return FBackgroundImage.get(); }
    void SetBackgroundImage(std::unique_ptr<TGraphic> graphic) { FBackgroundImage = std::move(graphic); }
    TzpItemsToRender ItemsToRender() const { return FItemsToRender; }
    void SetItemsToRender(TzpItemsToRender items) { FItemsToRender = items; }
    const std::string& PagesToRender() const { return FPagesToRender; }
    void SetPagesToRender(std::string pages) { FPagesToRender = std::move(pages); }
    bool AutoPaginate() const { return FAutoPaginate; }
    void SetAutoPaginate(bool value) { FAutoPaginate = value; }
    std::uint16_t Capabilities() const { return FCapabilities; }
    TzpDocSettings* Settings() const { return FSettings; }
    // Unlinks from the old settings object, links to the new one (null: none).
    void SetSettings(TzpDocSettings* settings);

    // The output name without extension; setting it drops the extension
    // ("a.pdf.png" keeps "a.pdf"); ignored while a document is open.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view name);
    const std::string& FileExtension() const { return FFileExtension; }
    const std::string& FileDescription() const { return FFileDescription; }
    // The files written in the current (or last) document.
    const std::vector<std::string>& OutputFiles() const { return FOutputFiles; }
    // Where pages go with Preferences().OutputToUserStream.
    const Bytes& UserStream() const { return FUserStream; }
    void ClearUserStream() { FUserStream.clear(); }

    // ---- Text ----
    // Width and height in pixels on the screen; an empty text is one pixel
    // wide and as high as a blank.
    TzpSize TextExtent(std::u16string_view text, const TFont& font) const;
    // From the top of a text item in the font to its baseline (the face's
    // ascent), page pixels.
    double BaselineOffset(const TFont& font) const;
    // With Preferences().CalculateVariables: the page variables (when asked),
    // dates and times, the document information, then every other variable
    // through OnCalcVariables.
    std::u16string CalcVariables(std::u16string_view text, bool withPageVariables);
    // "<%Pg#%>" by CurrentPage(), "<%PgCnt%>" by PageCount() (any case).
    std::u16string ReplacePageVariables(std::u16string_view text) const;

    // ---- Events ----
    TzpEngineNotifyEvent OnBeforeBeginDoc, OnAfterBeginDoc, OnBeforeEndDoc, OnAfterEndDoc;
    TzpEngineNotifyEvent OnBeforeBeginPage, OnAfterBeginPage, OnBeforeEndPage, OnAfterEndPage;
    TzpErrorMessageEvent OnErrorMessage;
    TzpOnCalcVariablesEvent OnCalcVariables;
    TzpOnNeedFileNameEvent OnNeedFileName;

protected:
    // ---- Output hooks ----
    virtual void StartPageOutput() {}
    virtual void FinishPageOutput() {}
    virtual void StartDocOutput() {}
    virtual void FinishDocOutput() {}
    // An engine that writes its pages later than FinishPageOutput (pages
    // encoded while the next ones are drawn) defers the page's end events
    // from FinishPageOutput and fires them itself, in page order, once the
    // page is written; FlushPageOutput, called before the document ends,
    // writes whatever is still pending.
    void DeferEndPage() { FEndPageDeferred = true; }
    void FireDeferredEndPage() { Fire(OnAfterEndPage); }
    virtual void FlushPageOutput() {}

    // ---- Output of items (RenderItems dispatches; the base draws nothing
    // but poly-polygons, which it rasterises and hands to DrawBitmap) ----
    virtual void RenderTextItem(const TzpTextItem&) {}
    virtual void RenderTextBoxItem(const TzpTextBoxItem&) {}
    virtual void RenderImageItem(const TzpImageItem&) {}
    virtual void RenderImageStreamItem(const TzpImageStream&) {}
    virtual void RenderOtherItem(const TzpDocumentItem&) {}
    virtual void RenderClipItem(const TzpClipItem&) {}
    virtual void RenderPathItem(const TzpPathItem&) {}
    virtual void RenderPolyPolygonItem(const TzpPolyPolygonItem& item);
    virtual void RenderEOFItem(const TzpEOFItem&) {}
    virtual void RenderPolyDrawItem(const TzpPolyDrawItem&) {}
    virtual void DrawLine(const TzpShapeItem&) {}
    virtual void DrawRectangle(const TzpShapeItem&) {}
    virtual void DrawRoundRect(const TzpShapeItem&) {}
    virtual void DrawEllipse(const TzpShapeItem&) {}
    virtual void DrawPolygon(const TzpShapeItem&, bool closed) { (void)closed; }
    virtual void DrawPolyShape(const TzpPolyShapeItem&, bool closed) { (void)closed; }
    virtual void DrawArc(const TzpShapeItem&) {}
    virtual void DrawPie(const TzpShapeItem&) {}
    virtual void DrawChord(const TzpShapeItem&) {}
    virtual void DrawPolyBezier(const TzpShapeItem&) {}
    // A bitmap at a point (pixels).
    virtual void DrawBitmap(const TBitmap& bitmap, double top, double left) {
        (void)bitmap, (void)top, (void)left;
    }
    // PageBorder lines along the margins, through DrawLine.
    virtual void DrawPageBorder();
    virtual void RenderTextItems(const TzpItemList& list);
    // Turns a metafile into items of the current lists (offsets in pixels,
    // added to the body rectangle's top left).
    virtual void ProcessMetafile(const TMetafile& metafile, double top, double left);
    virtual void SortTextItems(TzpItemList& list);
    // Whether the engine can write images in a format (the base: every one).
    virtual bool ValidateImageFormat(TzpOutputImageFormat format, std::string& message) {
        (void)format, (void)message;
        return true;
    }
    // 1 (OK) or 2 (Cancel); the base shows nothing and returns 1.
    virtual int ShowSetupDialog() { return 1; }
    // Opens a written file for the user (Preferences().OpenAfterCreate).
    virtual void OpenOutputFile(const std::string& path);

    void RenderItems(const TzpItemList& list);
    // Outputs page CurrentPage() (when PagesToRender selects it) and frees it.
    void ProcessPage();

    // Writes a whole output file and lists it. When the file cannot be
    // created or written: status esFileError, the files already written in
    // this document deleted, the document closed, EFileCreateError raised.
    void SaveOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);
    // Appends to the user stream.
    void AppendToUserStream(std::span<const std::uint8_t> bytes);

    // A bitmap of round(width × scaleX) × round(height × scaleY) pixels in
    // the item's pixel format, filled with its brush, with its image
    // stretched over it; transparent in the brush colour when the item's
    // settings ask. Empty when the item names no image.
    TBitmap PrepareImageBitmap(const TzpImageItem& item, double scaleX = 1, double scaleY = 1) const;

    // The page being filled or output (null outside a page).
    TzpPageItem* CurrentPageItem() const;
    TzpImageList& Images() { return FImages; }
    const TzpImageList& Images() const { return FImages; }
    // The graphic an image item names (null when the slot is empty).
    const TGraphic* ImageAt(int index) const;
    void SetCapabilities(std::uint16_t capabilities) { FCapabilities = capabilities; }
    void SetFileExtension(std::string extension) { FFileExtension = std::move(extension); }
    void SetFileDescription(std::string description) { FFileDescription = std::move(description); }
    void SetSortText(bool sort) { FSortText = sort; }
    // The real-font measurer of the canvases (exists while a document is open).
    const TzpFontMeasurer* FontMeasurer() const { return FMeasurer.get(); }

    // Raises the exception, or hands it to OnErrorMessage when one is set.
    template <typename E>
    void ReportError() {
        if (OnErrorMessage) {
            OnErrorMessage(*this, E());
            return;
        }
        throw E();
    }

private:
    void Fire(const TzpEngineNotifyEvent& event) {
        if (event) event(*this);
    }
    void OpenDocument();
    // Frees everything of the open document (EndDoc's last steps).
    void CloseDocument();
    // Ends the page canvas and turns its recording into items.
    void ClosePageCanvas();
    void OpenPageCanvas();
    void BeginBand(TzpBand band);
    void EndBand();
    TzpBandItem* BandItem(TzpBand band) const;
    void SelectLists(TzpBandItem& band);
    void CalcBodyRect();
    void FreePage(int page);
    void RenderBand(TzpBand band, bool sortText);

    // Items made by the drawing operations.
    void AddItem(std::unique_ptr<TzpDocumentItem> item);
    void AddShape(std::uint8_t kind, TzpPoints points, bool filled);
    TzpPointD ToPage(double x, double y) const;
    TzpPointD Clamp(TzpPointD point) const;
    bool InsideBody(const TzpPointD& point) const;
    void AddImageItem(const TzpRectD& rect, int index);

    std::uint8_t FStatus = esNone;
    bool FDocOpen = false;
    int FCurrentPage = 0;
    int FPageCount = 0;
    int FTextAngle = 0;
    std::uint8_t FTextOption = 0;
    TzpRectD FBody;
    TzpUnitType FUnit = TzpUnitType::muInches;
    double FUnitFactor = 1;

    std::vector<std::unique_ptr<TzpPageItem>> FPages;
    std::unique_ptr<TzpBandItem> FHeader, FFooter, FWatermark, FStamp;
    TzpBand FBand = TzpBand::bdBody;
    TzpItemList* FItems = nullptr;      // the current item list
    TzpItemList* FTextItems = nullptr;  // and text list
    TzpBandItem* FCurrentLists = nullptr;

    std::vector<TzpEngineState> FStates;
    int FInitialState = -1;

    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TzpFrame FFrame;
    TzpTextEffects FTextEffects;
    TzpImageSettings FImageSettings;
    TzpPreferences FPreferences;
    TzpDocInfo FDocInfo;
    TzpPageSettings FPage;
    TzpBorder FPageBorder;
    std::string FFileName;
    std::string FFileExtension;
    std::string FFileDescription;
    TColor FBackgroundColor = clWhite;
    TzpBackgroundDisplayType FDisplayType = TzpBackgroundDisplayType::dtCenter;
    std::unique_ptr<TGraphic> FBackgroundImage;
    TzpItemsToRender FItemsToRender = kAllItemsToRender;
    std::string FPagesToRender;
    bool FEndPageDeferred = false;
    bool FAutoPaginate = true;
    std::uint16_t FCapabilities = ecText | ecImages | ecShapes;
    TzpDocSettings* FSettings = nullptr;
    TzpReferencePoint FReferencePoint = TzpReferencePoint::rpBand;
    int FInputXRes = ScreenDPI;
    int FInputYRes = ScreenDPI;
    bool FSortText = false;
    double FSortTolerance = 2;

    // The measurer outlives the canvas that uses it.
    std::unique_ptr<TzpFontMeasurer> FMeasurer;
    std::unique_ptr<TMetafile> FPageMetafile;
    std::unique_ptr<TMetafileCanvas> FPageCanvas;
    TzpImageList FImages;
    std::vector<std::string> FOutputFiles;
    Bytes FUserStream;
};

}  // namespace tolvane
