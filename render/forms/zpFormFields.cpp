// The widgets of a page's form fields: each runs its normal appearance
// stream on the page's surface, or is drawn plainly from the field's data.
#include "render/forms/zpFormFields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFValues.h"
#include "base/zpPDFUtils.h"
#include "render/annotations/zpAnnotations.h"
#include "render/content/zpContentParser.h"
#include "render/content/zpPageRun.h"
#include "render/zpExProPDFDoc.h"
#include "render/fonts/zpFontResources.h"
#include "render/text/zpTextShow.h"

namespace tolvane {

namespace {

using TzpRect4 = std::array<double, 4>;

// The face that draws check-box and radio-button marks, whether the mark is a caption symbol or
// the default.
constexpr std::string_view kCheckFace = "Wingdings 2";
// The mark a radio button draws when its caption gives no symbol byte.
constexpr unsigned char kStarByte = 0xF3;

namespace pv = pdfvalues;

// The four numbers of a /Rect, or none.
std::optional<TzpRect4> RectOf(const TzpPDFObjectStore& store, const TzpPDFDictObject& kid) {
    // Each number is clamped to ±1e7 so later sizes and transforms stay finite. The corners are
    // kept as written, and the caller orders them.
    const auto* array = Cast<TzpPDFArrayObject>(store.ResolveFull(kid.Lookup("/Rect")));
    if (!array || array->Count() < 4) return std::nullopt;
    TzpRect4 rect{};
    for (int i = 0; i < 4; ++i) {
        const auto value = pv::NumberOf(&store, array->Item(i));
        if (!value) return std::nullopt;
        rect[static_cast<std::size_t>(i)] = std::clamp(*value, -1e7, 1e7);
    }
    return rect;
}

const TzpPDFDictObject* FontsOf(const TzpPDFObjectStore& store, const TzpPDFDictObject* owner) {
    // A null owner, or a missing /Resources or /Font, gives null.
    const TzpPDFDictObject* resources = owner ? store.ResolveDict(owner->Lookup("/Resources")) : nullptr;
    return resources ? store.ResolveDict(resources->Lookup("/Font")) : nullptr;
}

// The /Font dictionary of an owner's /DR; null when the owner or any link in the chain is missing.
const TzpPDFDictObject* DRFontsOf(const TzpPDFObjectStore& store, const TzpPDFDictObject* owner) {
    const TzpPDFDictObject* dr = owner ? store.ResolveDict(owner->Lookup("/DR")) : nullptr;
    return dr ? store.ResolveDict(dr->Lookup("/Font")) : nullptr;
}

// The normal appearance a kid shows: /N itself, or for check boxes and
// radio buttons the state named by the value (else /Off).
const TzpPDFStreamObject* ChooseAppearance(const TzpPDFObjectStore& store, const TzpPDFDictObject& ap,
                                           std::uint8_t kind, const std::string& value) {
    // For text, choice and push-button fields, /N is the stream itself. For check boxes and radio
    // buttons it is a dictionary of state appearances, and a value "Yes" looks up "/Yes".
    TzpPDFObject* normal = store.ResolveFull(ap.Lookup("/N"));
    if (kind != fkCheckBox && kind != fkRadioButton) return Cast<TzpPDFStreamObject>(normal);
    const auto* states = Cast<TzpPDFDictObject>(normal);
    if (!states) return nullptr;
    if (!value.empty()) {
        const std::string key = "/" + value;
        if (const auto* on = Cast<TzpPDFStreamObject>(store.ResolveFull(states->Lookup(key)))) return on;
        // Producers write the state and its appearance in different cases ("/Yes" and "/yes").
        for (int i = 0; i < states->Count(); ++i) {
            // A case-insensitive pass over every key runs only when the exact key gave no stream.
            if (SameTextAscii(states->Key(i)->Value, key))
                if (const auto* on = Cast<TzpPDFStreamObject>(store.ResolveFull(states->Value(i)))) return on;
        }
    }
    // An empty value, or no match of either kind, falls back to /Off, which may be absent and then
    // gives null.
    return Cast<TzpPDFStreamObject>(store.ResolveFull(states->Lookup("/Off")));
}

// The form-field entry of a widget: the field that is the widget itself or
// its parent (the entries are the fields of the form's tree).
const TzpAcroFormField* FieldEntryOf(const std::vector<std::unique_ptr<TzpAcroFormField>>* fields,
                                     const TzpPDFObject* annotation, const TzpPDFDictObject& widget) {
    if (!fields) return nullptr;
    // The widget's own object number is tried before its /Parent's, so a widget merged with its
    // field finds itself first. A direct (non-reference) annotation or parent leaves -1 and is
    // skipped.
    std::array<std::int32_t, 2> numbers{-1, -1};
    if (const auto* ref = Cast<TzpPDFIndirectReference>(annotation)) numbers[0] = ref->ObjectNumber;
    if (const auto* parent = Cast<TzpPDFIndirectReference>(widget.Lookup("/Parent"))) numbers[1] = parent->ObjectNumber;
    for (const std::int32_t number : numbers) {
        if (number < 0) continue;
        // A linear scan of every field entry, once for each candidate number.
        for (const auto& field : *fields)
            if (field->FieldObject && field->FieldObject->ObjectNumber == number) return field.get();
    }
    return nullptr;
}

// Keeps a colour reference's channels and forces alpha to 255.
TARGB Opaque(TColorRef color) { return MakeColor(255, RedOf(color), GreenOf(color), BlueOf(color)); }

// A string's bytes, with its delimiters when `delimited` (a caption as written).
std::string CaptionOf(const TzpPDFObjectStore& store, const TzpPDFDictObject* mk) {
    // A missing /MK, a missing /CA or a /CA that is not a string gives an empty caption.
    const auto* ca = mk ? Cast<TzpPDFStringObject>(store.ResolveFull(mk->Lookup("/CA"))) : nullptr;
    return ca ? ca->GetBytes() : std::string();
}

void DrawCentred(TGPGraphics& graphics, std::u16string_view text, std::string_view family, int size,
                 const TGPRectF& layout, const TGPBrush& brush) {
    // The size is in points, and the text is centred both ways in the layout rectangle.
    const TGPFontFamily face(family);
    const TGPFont font(&face, static_cast<float>(size), FontStyleRegular, UnitPoint);
    TGPStringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    graphics.DrawString(text, -1, &font, layout, &format, &brush);
}

// The page's field fonts for the time of the field drawing.
class TzpFieldFontsScope {
public:
    // Empties the font list on entry and on exit, so it holds only the fonts loaded for field
    // drawing, and it is empty again afterwards even on an early return.
    explicit TzpFieldFontsScope(TzpFontResources& fonts) : FFonts(fonts) { FFonts.ClearFontList(); }
    ~TzpFieldFontsScope() { FFonts.ClearFontList(); }
    TzpFieldFontsScope(const TzpFieldFontsScope&) = delete;
    TzpFieldFontsScope& operator=(const TzpFieldFontsScope&) = delete;

private:
    TzpFontResources& FFonts;
};

// The surface state around one widget: what its appearance clips stays inside.
class TzpWidgetStateScope {
public:
    // Saves the surface state and restores it when destroyed, so one widget's clip and transform
    // never reach the next widget.
    explicit TzpWidgetStateScope(TGPGraphics& graphics) : FGraphics(graphics), FToken(graphics.Save()) {}
    ~TzpWidgetStateScope() { FGraphics.Restore(FToken); }
    TzpWidgetStateScope(const TzpWidgetStateScope&) = delete;
    TzpWidgetStateScope& operator=(const TzpWidgetStateScope&) = delete;

private:
    TGPGraphics& FGraphics;
    TGPGraphicsState FToken;
};

}  // namespace

// Sets a point-unit transform from pageBase and moves the origin to the box's top-left corner. It
// then paints /MK's background and border, and draws the value, mark or caption in the field
// font's colour. A missing or malformed /Rect draws nothing.
void DrawFieldWithoutAppearance(TGPGraphics& graphics, const TGPAffine& pageBase, const TzpPDFDictObject& kid,
                                const TzpPDFObjectStore& store, std::uint8_t kind, std::string_view value,
                                const TzpFieldFont& font) {
    const auto rect = RectOf(store, kid);
    if (!rect) return;
    TGPPen pen(MakeColor(255, 0, 0, 0), 0);
    TGPSolidBrush brush(MakeColor(255, 255, 255, 255));
    graphics.SetPageUnit(UnitPoint);
    const TGPMatrix base(pageBase);
    graphics.SetTransform(&base);
    // The corners may come in any order: [100 50 20 10] gives x1 20, x2 100, y1 10, y2 50, an 80 ×
    // 40 box.
    const double x1 = std::min((*rect)[0], (*rect)[2]), x2 = std::max((*rect)[0], (*rect)[2]);
    const double y1 = std::min((*rect)[1], (*rect)[3]), y2 = std::max((*rect)[1], (*rect)[3]);
    const auto w = static_cast<float>(x2 - x1), h = static_cast<float>(y2 - y1);
    // The rectangle's top-left corner, y downwards.
    graphics.TranslateTransform(static_cast<float>(x1), static_cast<float>(-y2), MatrixOrderPrepend);

    // Background and border. An empty colour array is transparent, and
    // stays so for the border after an empty background.
    const auto* mk = Cast<TzpPDFDictObject>(store.ResolveFull(kid.Lookup("/MK")));
    // alpha is captured by reference and never set back to 255, so with /BG [] and a coloured /BC
    // the border is drawn at alpha 0.
    std::uint32_t alpha = 255;
    const auto colour = [&](const TzpPDFArrayObject& array) {
        if (array.Count() == 0) alpha = 0;
        const TColorRef c = ArrayToColor(array, store);
        return MakeColor(alpha, RedOf(c), GreenOf(c), BlueOf(c));
    };
    // Without /MK neither background nor border is drawn, and /BS is not read.
    if (mk) {
        if (const auto* bg = Cast<TzpPDFArrayObject>(store.ResolveFull(mk->Lookup("/BG")))) {
            brush.SetColor(colour(*bg));
            graphics.FillRectangle(&brush, 0, 0, w, h);
        }
        if (const auto* bs = Cast<TzpPDFDictObject>(store.ResolveFull(kid.Lookup("/BS")))) {
            // /W is rounded and clamped to 0..1000, so 2.4 gives 2. Without /W the pen keeps the
            // width 0 it was made with.
            if (const auto width = pv::NumberOf(&store, bs->Lookup("/W")))
                pen.SetWidth(static_cast<float>(std::clamp(std::round(*width), 0.0, 1000.0)));
        }
        if (const auto* bc = Cast<TzpPDFArrayObject>(store.ResolveFull(mk->Lookup("/BC")))) {
            pen.SetColor(colour(*bc));
            graphics.DrawRectangle(&pen, 0, 0, w, h);
        }
    }

    const TARGB ink = Opaque(font.Color);
    pen.SetColor(ink);
    brush.SetColor(ink);
    switch (kind) {
        case fkText:
        case fkChoice: {
            // /Q is read from the kid, else from its /Parent; a missing value means 0.
            auto q = pv::NumberOf(&store, kid.Lookup("/Q"));
            if (!q) {
                if (const auto* parent = Cast<TzpPDFDictObject>(store.ResolveFull(kid.Lookup("/Parent"))))
                    q = pv::NumberOf(&store, parent->Lookup("/Q"));
            }
            const double quadding = q.value_or(0);
            // Only 0, 1 and 2 (near, centre, far) are drawn; any other /Q draws no text.
            if (quadding != 0 && quadding != 1 && quadding != 2) break;
            const TGPFontFamily face(font.Family);
            const TGPFont textFont(&face, static_cast<float>(font.Size), FontStyleRegular, UnitPoint);
            TGPStringFormat format;
            format.SetAlignment(quadding == 1 ? StringAlignmentCenter
                                              : quadding == 2 ? StringAlignmentFar : StringAlignmentNear);
            graphics.DrawString(TextStringToWide(value), -1, &textFont, TGPRectF{0, 0, w, h}, &format, &brush);
            break;
        }
        case fkCheckBox: {
            // Only the value "Yes" draws a mark; any other value leaves the box empty.
            if (value != "Yes") break;
            const std::string caption = CaptionOf(store, mk);
            // A one-byte caption that CheckSymbolByte maps is drawn as that symbol. Otherwise the
            // caption text is drawn, and it is empty without /CA.
            const auto symbol = caption.size() == 1 ? CheckSymbolByte(caption[0]) : std::nullopt;
            const std::u16string mark = symbol ? std::u16string(1, static_cast<char16_t>(*symbol)) : TextStringToWide(caption);
            DrawCentred(graphics, mark, kCheckFace, font.Size, TGPRectF{0, 0, w, h}, brush);
            break;
        }
        case fkRadioButton: {
            // On in any state but Off.
            const auto* state = Cast<TzpPDFNameObject>(store.ResolveFull(kid.Lookup("/AS")));
            if (!state || state->Value == "/Off") break;
            // Without /MK the caption is "_" and goes through CheckSymbolByte like any one-byte
            // caption. An /MK without /CA gives an empty caption, which falls back to kStarByte.
            const std::string caption = mk ? CaptionOf(store, mk) : std::string("_");
            const auto symbol = caption.size() == 1 ? CheckSymbolByte(caption[0]) : std::nullopt;
            const char16_t mark = static_cast<char16_t>(symbol.value_or(kStarByte));
            DrawCentred(graphics, std::u16string(1, mark), kCheckFace, font.Size, TGPRectF{0, 0, w, h}, brush);
            break;
        }
        case fkPushButton:
            // The caption is inset 3 points from the top-left, while the layout keeps the full
            // width and height.
            DrawCentred(graphics, TextStringToWide(CaptionOf(store, mk)), font.Family, font.Size, TGPRectF{3, 3, w, h},
                        brush);
            break;
        default: break;
    }
}

// Draws each shown /Widget annotation in /Annots order. A kid without /AP, or a text or choice kid
// when /NeedAppearances is true, is drawn from its data. Other kids run their chosen appearance
// stream through a content parser in widget mode. The form's /DR fonts load before any widget's.
void TzpExProPDFDocument::DrawFormFields(TzpPageRun& run, int page) {
    const TzpPDFObjectStore& store = Store();
    const TzpPDFDictObject* pageDict = PageDict(page);
    const auto* annots = pageDict ? Cast<TzpPDFArrayObject>(store.ResolveFull(pageDict->Lookup("/Annots"))) : nullptr;
    // A page without /Annots draws nothing, before any font work starts.
    if (!annots) return;
    const TzpPageGeometry geometry = GetPageGeometry(page);
    TzpFontResources& fonts = FontResources();
    const TzpFieldFontsScope fieldFonts(fonts);
    const TzpPDFDictObject* acroForm = store.ResolveDict(Catalog.AcroForm.get());
    const TzpPDFDictObject* formFonts = DRFontsOf(store, acroForm);
    fonts.LoadPageFonts(formFonts);
    const TzpPDFDictObject* pageFonts = FontsOf(store, pageDict);
    // A form that asks for its appearances to be made anew: text and choice
    // fields are drawn from their values (their streams are often empty).
    const bool remake = acroForm && pv::BooleanOf(&store, acroForm->Lookup("/NeedAppearances")).value_or(false);

    for (int index = 0; index < annots->Count(); ++index) {
        TzpPDFObject* annotation = annots->Item(index);
        const auto* widget = Cast<TzpPDFDictObject>(store.ResolveFull(annotation));
        if (!widget) continue;
        const auto* subtype = Cast<TzpPDFNameObject>(store.ResolveFull(widget->Lookup("/Subtype")));
        if (!subtype || subtype->Value != "/Widget") continue;
        if (!AnnotationShown(*widget, store, run.OptionalContent())) continue;
        // ReadWidgetField gives the one kind and value that every kid of this widget uses.
        const TzpWidgetField field = ReadWidgetField(*widget, store);
        // LoadPageFonts is called for each widget with no clearing in between; the scope object
        // empties the list when drawing ends.
        fonts.LoadPageFonts(DRFontsOf(store, widget));

        std::vector<const TzpPDFDictObject*> kids;
        // A widget with /Kids draws each kid that resolves to a dictionary. Without /Kids, the
        // widget is its own single kid.
        if (const auto* array = Cast<TzpPDFArrayObject>(store.ResolveFull(widget->Lookup("/Kids")))) {
            for (int k = 0; k < array->Count(); ++k)
                if (const auto* kid = Cast<TzpPDFDictObject>(store.ResolveFull(array->Item(k)))) kids.push_back(kid);
        } else {
            kids.push_back(widget);
        }
        for (const TzpPDFDictObject* kid : kids) {
            const auto rect = RectOf(store, *kid);
            if (!rect) continue;
            // Made before any drawing of the kid, so each continue below still restores the
            // surface state.
            const TzpWidgetStateScope state(run.Graphics());
            const auto* ap = Cast<TzpPDFDictObject>(store.ResolveFull(kid->Lookup("/AP")));
            if (!ap || (remake && (field.Kind == fkText || field.Kind == fkChoice))) {
                // Without form-field entries a kid with no usable appearance is skipped entirely,
                // even when it has /DA.
                if (FormFields() == nullptr) continue;
                TzpFieldFont font;
                // The font comes from the matched field entry first, then from the kid's /DA read
                // against the page and form fonts. With neither, a default TzpFieldFont is used.
                if (const TzpAcroFormField* entry = FieldEntryOf(FormFields(), annotation, *widget)) {
                    font = FieldFontOf(entry);
                } else if (const auto* da = Cast<TzpPDFStringObject>(store.ResolveFull(kid->Lookup("/DA")))) {
                    font = FieldFontFromDA(da->GetBytes(), pageFonts, formFonts, store);
                }
                DrawFieldWithoutAppearance(run.Graphics(), geometry.Base, *kid, store, field.Kind, field.Value, font);
                continue;
            }
            const TzpPDFStreamObject* appearance = ChooseAppearance(store, *ap, field.Kind, field.Value);
            // An appearance without a stream dictionary is skipped, since its /Matrix and
            // /Resources come from that dictionary.
            if (!appearance || !appearance->Dict) continue;

            TzpPDFContentStreamParser parser;
            // Check boxes and radio buttons turn on the parser's dingbat substitution for their
            // marks.
            if (field.Kind == fkCheckBox || field.Kind == fkRadioButton) parser.SetDingbatSubst(true);
            parser.SetWidgetRect(*rect);
            const TzpPDFDictObject& dict = *appearance->Dict;
            if (const auto* matrix = Cast<TzpPDFArrayObject>(store.ResolveFull(dict.Lookup("/Matrix")));
                matrix && matrix->Count() >= 6) {
                // Non-number entries become 0, and each entry is clamped to ±1e30 before narrowing
                // to float. Fewer than six entries leave the parser's own matrix untouched.
                std::array<float, 6> m{};
                for (int i = 0; i < 6; ++i)
                    m[static_cast<std::size_t>(i)] =
                        static_cast<float>(std::clamp(pv::NumberOf(&store, matrix->Item(i)).value_or(0), -1e30, 1e30));
                parser.SetWidgetMatrix(m);
            }
            // The parser gets the appearance's own /Resources /Font dictionary, which is null when
            // there is none.
            parser.SetStreamFonts(FontsOf(store, &dict));
            std::unique_ptr<TzpMemoryStream> data = DecodeStream(*appearance);
            parser.LoadContent(std::move(data->Data()));
            // The page and its geometry are set after the content is loaded and before the run in
            // widget mode.
            parser.SetPage(page, geometry);
            parser.RenderContent(run, TzpContentMode::cmWidget);
        }
    }
}

}  // namespace tolvane
