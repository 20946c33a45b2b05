// The content-stream interpreter: reads one content stream (a page's, a
// form XObject's or a widget appearance's), splits it into tokens, keeps the
// operands on a stack and carries out every operator at once on the
// surface of the page run (zpPageRun.h). It owns the graphics state of its
// stream.
//
// Coordinates reach the surface in a flipped user space: the PDF point
// (x, y) is passed as (x, -y), and a PDF matrix [a b c d e f] reaches the
// world transform as (a, -b, -c, d, e, -f). The page's starting transform
// (the page base) maps that space onto the canvas in points, y downwards.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjects.h"
#include "platform/gdi/zpRasterImage.h"
#include "platform/gdiplus/zpGPGraphics.h"
#include "platform/gdiplus/zpGPPath.h"
#include "render/content/zpColorSpaces.h"
#include "render/content/zpGraphicalState.h"
#include "render/content/zpPDFFunction.h"

namespace tolvane {

class TzpExProPDFDocument;
class TzpPageRun;
class TzpPDFContentStreamParser;
class TzpShading;
class TzpType3Font;
class TzpColorConverter;
struct TzpSelectedFont;
struct TzpDecodedText;
struct TzpTextRun;
struct TzpPDFFontObject;
struct TzpTextShowState;

// A content stream that cannot go on (too few operands, Q without q, ...).
class EContentStreamError : public EPDFException {
public:
    explicit EContentStreamError(const std::string& message) : EPDFException(message) {}
};

enum class TzpContentMode : std::uint8_t { cmPage, cmForm, cmWidget };

// Every operator of the interpreter's table. Any other token is an operand.
enum class TzpContentOp : std::uint8_t {
    None,
    // colour and transparency
    g, G, rg, RG, k, K, cs, CS, sc, scn, SC, SCN, gs,
    // state and transform
    q, Q, cm,
    // line style
    w, j, J, M, d, i,
    // path construction
    m, l, c, v, y, re, h,
    // painting and clipping
    S, s, f, F, fStar, B, BStar, b, bStar, n, W, WStar,
    // XObjects
    Do,
    // text
    BT, ET, Tf, Tc, Tw, TL, Ts, Tz, Tr, Td, TD, TStar, Tm, Tj, TJ, Quote, DoubleQuote,
    // operands dropped, inline images, marked content
    d0, d1, sh, ID, BX, EX, BMC, BDC, EMC, DP, MP, EI,
};

// The operator a token names, or None for an operand.
TzpContentOp LookupContentOperator(std::string_view token);
// The operator's token ("" for None).
std::string_view ContentOperatorName(TzpContentOp op);
// The operands an operator needs on the stack before it runs (sc, scn, SC
// and SCN: 0, their handlers take what the colour space asks for; ": 0,
// its handler decides what too few operands mean).
int ContentOperatorOperands(TzpContentOp op);

// Where a page lies on the canvas: its size in points (after rotation) and
// the transform from the flipped user space to canvas points.
struct TzpPageGeometry {
    double Width = 612;
    double Height = 792;
    TGPAffine Base{1, 0, 0, 1, 0, 792};
};

// What a show operator (Tj, TJ, ' or ") shows, after ' and " did their
// work (the next line, and for " the word and character spacing): its
// operand decoded with the current font, its TJ numbers
// (TzpDecodedText::TJAdjust), how far the PDF moves the text position past
// it in text space (TJ numbers included), the world transform where the text line starts (the text
// line matrix with the current transformation and the page flip) and the
// one where the string itself starts.
struct TzpShownText {
    TzpContentOp Op = TzpContentOp::None;
    std::string_view Operand;
    std::u16string Text;
    std::vector<double> TJAdjust;
    double Advance = 0;
    TzpMatrix6 LineTransform{1, 0, 0, 1, 0, 0};
    // The world transform at the text position where the string starts
    // (the line's, moved past the strings shown on it so far).
    TzpMatrix6 PositionTransform{1, 0, 0, 1, 0, 0};
    // Where the glyph of each UTF-16 unit of Text lies along the baseline,
    // from the text position, in text space (as Advance).
    std::vector<TzpTextSpan> TextSpans;
};

// Told of every show of the parser it is given to, before the show draws;
// the parser's state (font, spacing, colour) is that of the show. Text
// extraction is one.
// An image over the clip: its device rectangle, its size in pixels and the
// mapping of its pixels to device pixels.
struct TzpClipImageArea {
    TzpRect Rect;
    int Width = 0, Height = 0;
    TzpAffine PixelToDevice;
};

// A tiling pattern's cell: its /BBox, steps, paint type and the pattern
// space's mapping to device pixels.
struct TzpTilingCell {
    std::array<double, 4> Box{};  // x0 y0 x1 y1, ordered
    double XStep = 0, YStep = 0;
    bool Uncoloured = false;
    TzpAffine Matrix;    // /Matrix
    TzpAffine ToDevice;  // pattern space to device pixels
};

class TzpTextShowObserver {
public:
    virtual ~TzpTextShowObserver() = default;
    virtual void TextShown(const TzpPDFContentStreamParser& parser, TzpShownText shown) = 0;
    // After an operator of an observed stream has run (not one that failed).
    virtual void OperatorRun(const TzpPDFContentStreamParser& parser, TzpContentOp op) {
        (void)parser;
        (void)op;
    }
    // A form XObject run by an observed stream: its parser is observed too,
    // from before its first operator until after its last.
    virtual void FormBegins(const TzpPDFContentStreamParser& form, const TzpPDFContentStreamParser& invoker) {
        (void)form;
        (void)invoker;
    }
    virtual void FormEnds(const TzpPDFContentStreamParser& form) { (void)form; }
};

class TzpPDFContentStreamParser {
public:
    // Without content: the caller loads it with LoadContent.
    TzpPDFContentStreamParser();
    // A private copy of the whole stream, from its start.
    explicit TzpPDFContentStreamParser(const TzpMemoryStream& stream);
    explicit TzpPDFContentStreamParser(Bytes content);
    ~TzpPDFContentStreamParser();
    TzpPDFContentStreamParser(const TzpPDFContentStreamParser&) = delete;
    TzpPDFContentStreamParser& operator=(const TzpPDFContentStreamParser&) = delete;

    void LoadContent(Bytes content);

    // ---- Set-up by the caller, before RenderContent ----
    void SetPage(int pageNo, const TzpPageGeometry& geometry);
    // /Matrix of a form XObject (prepended whole by cmForm).
    void SetFormMatrix(const std::array<float, 6>& matrix) { FFormMatrix = matrix; }
    // /BBox of a form XObject in form space (x1, y1, x2, y2): the form's clip.
    void SetFormBBox(const std::array<double, 4>& box) { FFormBBox = box; }
    // The /Font dictionary of a form's or widget's resources (the page's own
    // is found by cmPage), handed to the font code when the stream starts.
    void SetStreamFonts(const TzpPDFDictObject* fonts) { FStreamFonts = fonts; }
    // The stream dictionary of the form XObject this parser runs: its
    // /Resources are searched before the page's by gs, cs, CS and Do.
    void SetFormDict(const TzpPDFDictObject* form) { FFormDict = form; }
    void SetWidgetRect(const std::array<double, 4>& rect) { FWidgetRect = rect; }
    void SetWidgetMatrix(const std::array<float, 6>& matrix) {
        FWidgetMatrix = matrix;
        FWidgetMatrixSet = true;
    }
    // A form starts from the state of the stream that invokes it: pen and
    // brush (colours, width, caps, joins, dashes), opacities, line width and
    // dash token, colour-space flags and text state.
    void InheritState(const TzpPDFContentStreamParser& invoker);

    // Told of every show of this stream and of the form XObjects it runs;
    // null for none. Drawing has always left " to the stack as an operand,
    // so only an observed parser carries " out.
    void SetShowObserver(TzpTextShowObserver* observer) { FShowObserver = observer; }

    // Runs the content from the current position to its end on the page
    // run's surface. Errors propagate as exceptions, and what was drawn
    // stays; when the run passes content errors over
    // (TzpPageRun::SetContentErrorHandler), a failing operator costs only
    // itself and the content goes on.
    void RenderContent(TzpPageRun& run, TzpContentMode mode);

    // The pieces of RenderContent, for loops of their own: set-up (steps up
    // to the operator loop), the next operator with its operands pushed
    // (None at the end), one operator, and the close.
    void BeginContent(TzpPageRun& run, TzpContentMode mode);
    TzpContentOp NextOperator();
    void Execute(TzpContentOp op);
    void EndContent();

    // ---- Tokenizer ----
    // The next token (empty at the end). The view lasts until the next call.
    std::string_view NextToken();
    bool AtEnd() const { return FPos >= FContent.size(); }

    // ---- Operand stack ----
    void PushOperand(std::string_view token);
    // The top token; EContentStreamError when the stack is empty. The view
    // lasts until the next push.
    std::string_view PopOperand();
    void ClearOperands() { FOperandCount = 0; }
    int OperandCount() const { return FOperandCount; }
    // The operand `fromTop` places below the top (0: the top).
    std::string_view Operand(int fromTop) const;

    // ---- State, read by the document, the text and image code and tests ----
    int PageNo() const { return FPageNo; }
    TzpContentMode Mode() const { return FMode; }
    const TzpPageGeometry& Geometry() const { return FGeometry; }
    const TGPPen& Pen() const { return *FPen; }
    const TGPSolidBrush& Brush() const { return *FBrush; }
    TARGB FillColor() const { return FBrush->PaintColor(); }
    TARGB StrokeColor() const { return FPen->PaintColor(); }
    double FillAlpha() const { return FFillAlpha; }
    double StrokeAlpha() const { return FStrokeAlpha; }
    const TzpColorSpaceFlags& FillSpace() const { return FFillSpace; }
    const TzpColorSpaceFlags& StrokeSpace() const { return FStrokeSpace; }
    bool Separation() const { return FSeparation; }
    bool PatternOperands() const { return FPatternOperands; }
    const TzpPDFObject* FillPattern() const { return FFillPattern; }
    const TzpPDFObject* StrokePattern() const { return FStrokePattern; }
    float LineWidth() const { return FLineWidth; }
    const std::string& Dash() const { return FDash; }
    std::optional<float> Flatness() const { return FFlatnessSet ? std::optional<float>(FFlatness) : std::nullopt; }
    int StateDepth() const { return static_cast<int>(FStates.size()); }
    const TzpMatrix6& CTM() const { return FCTM; }
    bool CTMSet() const { return FCTMSet; }
    const TGPMatrix& TextTransform() const { return FTextTransform; }
    bool InText() const { return FInText; }
    const TzpTextState& TextState() const { return FText; }
    const TGPGraphicsPath& Path() const { return FPath; }
    bool FillMark() const { return FFillMark; }
    bool FillStrokeMark() const { return FFillStrokeMark; }
    bool ClipNonZeroRequested() const { return FClipNonZero; }
    bool ClipEvenOddRequested() const { return FClipEvenOdd; }
    // Inside marked content of a layer that is off (BDC /OC): painting,
    // images, XObjects and shown text are left out, while the state (the
    // clip, the transforms, the text position) goes on changing.
    bool ContentHidden() const { return FHiddenFrom >= 0; }

    // ==== Text showing (zpContentParserText.cpp) ====
    // A check box's or radio button's widget appearance: fonts no table
    // knows draw with "Wingdings 2", and the caption of the first show
    // becomes its check symbol (the flag is cleared by that show).
    void SetDingbatSubst(bool on);
    bool DingbatSubst() const;
    // The font the last Tf selected (null before it).
    const TzpSelectedFont* SelectedFont() const;
    // ==== end of text showing ====

private:
    // ---- tokenizer (zpContentParserTokenizer.cpp) ----
    char ReadChar();
    char PeekChar() const;
    char SkipWhitespace();
    std::string_view ReadTextString(char c);
    std::string_view ReadTextArray(char c);
    std::string_view ReadDashArray(std::size_t start);
    void SkipInlineImageData();
    void InlineImage();

    // ---- operands ----
    double PopNumber();
    float PopSingle();
    int PopInteger();
    void Require(int count, TzpContentOp op) const;
    // One operator of the loop: Execute, with a content error passed over
    // when the run asks for it; then the observer is told.
    void RunOperator(TzpContentOp op);

    // ---- surface and transforms (zpContentParser.cpp) ----
    TGPGraphics& Graphics() const;
    void ReadBackCTM();
    void PrependFlipped(double a, double b, double c, double d, double e, double f);
    void SaveState();
    void RestoreState();
    void ConcatMatrix();

    // ---- paths, painting, clipping, line style (zpContentParserPaths.cpp) ----
    TGPPointF FlippedPoint();
    void CheckPathSize() const;
    void MoveTo();
    void LineTo();
    void CurveTo(TzpContentOp op);
    void Rectangle();
    void ClosePath();
    void Paint(TzpContentOp op);
    void EndPathClip();
    void Fill(TGPFillMode mode);
    void Stroke();
    void ApplyDash();
    void SetLineWidth();
    void SetLineJoin();
    void SetLineCap();

    // ---- colour and transparency (zpContentParserColor.cpp) ----
    void SetDeviceColor(TzpContentOp op);
    void SetColorSpace(bool stroke);
    void SetColorInSpace(bool stroke);
    void SetExtGState();
    void ApplyOpacities();
    // A DeviceCMYK colour in RGB (through the CMYK profile when there is one).
    TzpRGBBytes CmykColor(double c, double m, double y, double k) const;
    // The entry `name` of the resource category ("/ExtGState", ...): the
    // form's own resources first, then the page's; null when neither has it.
    TzpPDFObject* LookupResource(std::string_view category, const std::string& name) const;

    // ---- shadings and patterns (zpContentParserShading.cpp, zpContentParserPattern.cpp) ----
    // sh: the named shading over the whole clip.
    void ShadeClip();
    // scn / SCN in a Pattern space: the pattern (and, for an uncoloured
    // one, the colour of its cells); false when the operands name none.
    bool SetPatternColor(bool stroke);
    // Pattern spaces: cs / CS named one (true), or another space (false).
    void SelectPatternSpace(bool stroke, const std::string& name);
    // Fills the path with the fill pattern, inside the current clip.
    void FillWithPattern(TGPFillMode mode);
    // Strokes the path with the stroke pattern: the pattern painted inside
    // the outline the pen's stroke covers.
    void StrokeWithPattern();
    // Paints a pattern over the current clip: a shading pattern's shading,
    // or a tiling pattern's cells.
    void PaintPattern(const TzpPDFObject* pattern, bool stroke);
    // Paints a shading over the current clip; shadingToUser maps its space
    // into the flipped world space of the page base (pattern) or of the
    // current transform (sh).
    void PaintShadingInClip(const TzpShading& shading, const TzpAffine& shadingToDevice, bool background);
    // The device rectangle of the clip (within limit) and the size of an
    // image over it at the output's resolution; none when nothing shows.
    std::optional<TzpClipImageArea> ClipImageArea(const std::optional<TzpRect>& limit);
    // Draws an image (transparent where it paints nothing) onto a device
    // rectangle, through the clip, with the opacity (none: the fill's).
    void DrawClipImage(TzpRasterImage image, const TzpRect& area, std::optional<double> alpha = std::nullopt);
    // ---- Transparency (zpContentParserTransparency.cpp) ----
    // True for the operators that put ink on the page.
    static bool PaintsInk(TzpContentOp op);
    // Runs a painting operator into a layer that the soft mask then cuts.
    void RunMasked(TzpContentOp op);
    // A form with a transparency group drawn as one layer when its
    // opacity, blend mode or soft mask asks for it; false when the form
    // is to be run as it is.
    bool RunGroupForm(const TzpPDFStreamObject& form);
    // Runs paint with the page run drawing on a transparent layer over the
    // area (the world transform unchanged); the layer's pixels, or none
    // when the nesting limit is reached (paint is not run then).
    std::optional<TzpRasterImage> PaintLayer(const TzpClipImageArea& area, const std::function<void()>& paint);
    // The soft mask's values over the area (0 to 255 per pixel).
    std::optional<std::vector<std::uint8_t>> SoftMaskValues(const TzpSoftMask& mask, const TzpClipImageArea& area);
    // The layer cut by the soft mask in force (when there is one) and drawn
    // onto the area with the opacity and the surface's blend mode.
    void CompositeLayer(TzpRasterImage layer, const TzpClipImageArea& area, double alpha);
    // A tiling pattern with too many cells to run one by one: one cell run
    // into pixels, repeated over the clip as an image.
    void PaintTilingImage(const TzpPDFStreamObject& pattern, const TzpTilingCell& cell, bool stroke);
    // Sets up the parser of one cell of a tiling pattern (all but its place).
    void PrepareCell(TzpPDFContentStreamParser& parser, const TzpPDFStreamObject& pattern, const TzpTilingCell& cell,
                     bool stroke) const;
    void PaintTilingCells(const TzpPDFStreamObject& pattern, bool stroke);
    // The page base's flipped space to device pixels.
    TzpAffine BaseToDevice();
    // The function source of the document (store and stream decoder).
    TzpFunctionSource FunctionSource() const;

    // ---- marked content (zpContentParserXObjects.cpp) ----
    // BMC, BDC (`properties`: a tag and its properties on the stack) and EMC.
    void BeginMarkedContent(bool properties);
    void EndMarkedContent();

    // ---- XObjects (zpContentParserXObjects.cpp) ----
    void InvokeXObject();
    void RunForm(const TzpPDFStreamObject& form);
    // Paints an image XObject onto the unit square of the current transform
    // (zpContentImages.cpp).
    void DrawImageXObject(const TzpPDFStreamObject& image, const std::string& name);

    // ---- text (zpContentParserText.cpp) ----
    void ExecuteText(TzpContentOp op);
    void BeginText();
    void EndText();
    void SetTextMatrix();
    void MoveTextPosition(bool setLeading);
    void NextLine();
    void ShowText(TzpContentOp op);
    void ShowTextWithSpacing();
    void ShowString(TzpContentOp op, std::string token);
    // Tz as a factor (1 for 0, which would draw nothing at all), and a text
    // matrix with it.
    double HorizontalScale() const;
    TGPMatrix Scaled(const TGPMatrix& textMatrix) const;
    // Fonts of a stream: prepared at its start (the page's or form's /Font
    // dictionary, or none), released at its end.
    void BeginStreamFonts(const TzpPDFDictObject* fonts);
    void EndStreamFonts();
    // ==== Text showing (zpContentParserText.cpp) ====
    void SetTextFont();
    void RecordPortableText(const TzpTextRun& run, const TzpPDFFontObject& record);
    void DrawTextRun(const TzpTextRun& run, const TGPFont& font);
    // Render modes that stroke or clip: the run's glyph outlines, stroked
    // with the pen now, or kept for the clip that ET sets.
    void OutlineTextRun(const TzpTextRun& run, const TGPFont& font, bool stroke, bool clip);
    TzpTextRun PlaceShow(TzpContentOp op, std::string_view token, bool drawBytes, TzpDecodedText& decoded);
    TzpTextShowState& Show();
    // ---- Type 3 fonts (zpContentParserType3.cpp) ----
    // Shows a decoded string with a Type 3 font: each glyph's procedure run
    // at its place (when `draws`); returns how far the text position moves.
    double ShowType3(const TzpDecodedText& text, TzpType3Font& font, bool draws);
    // Runs the procedure of one glyph with its origin `x` along the
    // baseline (text space).
    void RunGlyphProcedure(TzpType3Font& font, std::string_view glyphName, double x);
    void InheritTextShow(const TzpPDFContentStreamParser& invoker);
    // q and Q: the font, its size and the render mode saved and brought back.
    void SaveTextShow(TzpGraphicalState& state) const;
    void RestoreTextShow(TzpGraphicalState& state);
    // The font of the last Tf, the stream's font records and the check-box
    // flag; shared between q levels, copied into a form's parser.
    std::shared_ptr<TzpTextShowState> FShow;
    // ==== end of text showing ====

    // Content and tokenizer.
    Bytes FContent;
    std::size_t FPos = 0;
    std::string FScratch;  // tokens that are not one run of the content

    // Operand stack: slots are reused, so tokens cost no allocation once warm.
    struct TzpOperand {
        std::size_t Offset = 0;  // into FContent, unless Owned
        std::size_t Length = 0;
        bool Owned = false;
        std::string Text;
    };
    std::vector<TzpOperand> FOperands;
    int FOperandCount = 0;
    // Where the content after the last BI starts (an inline image's dictionary).
    std::optional<std::size_t> FInlineImageStart;

    std::vector<std::unique_ptr<TzpGraphicalState>> FStates;
    TzpPageRun* FRun = nullptr;
    TzpExProPDFDocument* FDocument = nullptr;  // the run's
    TzpTextShowObserver* FShowObserver = nullptr;
    TzpContentMode FMode = TzpContentMode::cmPage;

    std::unique_ptr<TGPPen> FPen;
    std::unique_ptr<TGPSolidBrush> FBrush;
    std::unique_ptr<TGPFont> FFont;            // made by the text code; null until then
    std::unique_ptr<TGPFontFamily> FFontFamily;
    TGPGraphicsPath FPath;
    float FStartX = 0, FStartY = 0, FCurX = 0, FCurY = 0;
    bool FFigureOpen = false;
    bool FClipNonZero = false;
    bool FClipEvenOdd = false;
    bool FFillMark = false;
    bool FFillStrokeMark = false;
    float FLineWidth = 1;
    std::string FDash;
    float FFlatness = 0;
    bool FFlatnessSet = false;
    TzpColorSpaceFlags FFillSpace;
    TzpColorSpaceFlags FStrokeSpace;
    bool FSeparation = false;
    bool FPatternOperands = false;
    // The space cs / CS last named when it is none of the device spaces
    // (ICCBased, the CIE spaces, Indexed, Separation, DeviceN): sc / scn
    // take its components and convert them; null for the device spaces.
    std::shared_ptr<const TzpColorConverter> FFillConverter;
    std::shared_ptr<const TzpColorConverter> FStrokeConverter;
    // The pattern fills and strokes paint with (null: their colour), and
    // whether cs / CS last selected a Pattern space, with its underlying
    // space for uncoloured patterns.
    const TzpPDFObject* FFillPattern = nullptr;
    const TzpPDFObject* FStrokePattern = nullptr;
    const TzpPDFObject* FFillPatternSpace = nullptr;
    const TzpPDFObject* FStrokePatternSpace = nullptr;
    bool FFillPatternSelected = false;
    bool FStrokePatternSelected = false;
    // The cell of an uncoloured tiling pattern, or a Type 3 glyph after d1
    // (a stencil in the colour of the text): colour operators change nothing.
    bool FColorsFixed = false;
    // This stream is a Type 3 glyph procedure.
    bool FGlyphProcedure = false;
    // Marked-content levels open in this stream, and the level whose layer
    // is off that hides the content (-1: none).
    int FMarkedDepth = 0;
    int FHiddenFrom = -1;
    // Tiling patterns whose cells this stream runs in (drawn as images).
    int FPatternDepth = 0;
    // Transparency groups and soft masks this stream is drawn inside, and
    // the soft mask in force.
    int FLayerDepth = 0;
    std::optional<TzpSoftMask> FSoftMask;
    double FFillAlpha = 1;
    double FStrokeAlpha = 1;
    TzpMatrix6 FCTM{1, 0, 0, 1, 0, 0};
    bool FCTMSet = false;
    TGPMatrix FTextTransform;
    TzpTextState FText;
    bool FInText = false;
    TGPGraphicsState FTextStateToken = 0;
    // The outlines shown in a clipping render mode during this text object
    // (in the flipped user space of FPath); ET intersects the clip with them.
    TGPGraphicsPath FTextClip{FillModeWinding};
    int FPageNo = 1;
    TzpPageGeometry FGeometry;
    const TzpPDFDictObject* FStreamFonts = nullptr;
    const TzpPDFDictObject* FFormDict = nullptr;
    std::optional<std::array<float, 6>> FFormMatrix;
    std::optional<std::array<double, 4>> FFormBBox;
    std::array<double, 4> FWidgetRect{0, 0, 0, 0};
    std::array<float, 6> FWidgetMatrix{1, 0, 0, 1, 0, 0};
    bool FWidgetMatrixSet = false;
};

}  // namespace tolvane
