// Form-field widgets, drawn after a page's content when the document has an
// interactive form: each widget annotation of the page runs its normal
// appearance stream (the on or off state of a check box or radio button),
// or, without one, is drawn plainly from the field's data: background,
// border, and the value text, caption or check symbol
// (TzpExProPDFDocument::DrawFormFields, zpFormFields.cpp).
//
// The pieces below read a widget's field data; they are exposed for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/zpAcroForm.h"
#include "platform/gdi/zpGdiTypes.h"
#include "platform/gdiplus/zpGPGraphics.h"

namespace tolvane {

class TzpPDFArrayObject;
class TzpPDFDictObject;
class TzpPDFObjectStore;

// The installed family that draws a field's font, from its base name
// (before any comma or hyphen): the Times, Helvetica, Courier and Symbol
// names to "Times New Roman", "Arial", "Courier New" and "Symbol"; any
// other name to "Arial".
std::string MapFieldFontName(std::string_view baseName);

// A colour of /MK /BG or /BC: three numbers (0 to 1) give red, green and
// blue, one number a gray; the platform colour value R + 256 G + 65536 B of
// each number times 255, rounded (and kept within 0 to 255). Any other
// length (none, or four CMYK numbers) gives 0.
TColorRef ArrayToColor(const TzpPDFArrayObject& array, const TzpPDFObjectStore& store);

// What a widget shows: the field's kind and its value text (bytes).
struct TzpWidgetField {
    std::uint8_t Kind = fkChoice;
    std::string Value;
};

// The field data of a widget annotation. A widget that is a field itself
// (it has /FT) gives its own /V, /Ff and /FT; else its /Parent's /V and
// /Ff, the kind from the nearest /FT up the /Parent chain. Names count
// without their slash, strings as their bytes. A widget's /AS replaces the
// value; a choice without a value takes the /Opt entry its /I selects.
TzpWidgetField ReadWidgetField(const TzpPDFDictObject& widget, const TzpPDFObjectStore& store);

// The font a widget drawn without appearance uses: family, size in points
// and colour.
struct TzpFieldFont {
    std::string Family = "Arial";
    int Size = 10;
    TColorRef Color = 0;
};

// The colour of a colour-operator text: "r g b rg" or "v g", each number
// times 255, rounded; black for anything else.
TColorRef ColorOfOperator(std::string_view colourOp);

// The font of a field from its entry in the form-field list (its /DA's
// font and colour operator), or the defaults without one.
TzpFieldFont FieldFontOf(const TzpAcroFormField* field);

// The font of a widget from its own /DA read against font resources (the
// page's /Font, else the form's /DR /Font): the size before Tf, the family
// of the resource's /BaseFont, mapped. Defaults where something is missing.
TzpFieldFont FieldFontFromDA(std::string_view da, const TzpPDFDictObject* pageFonts,
                             const TzpPDFDictObject* formFonts, const TzpPDFObjectStore& store);

// Draws one widget (a kid with a /Rect) without an appearance stream on
// the surface, in page points: pageBase maps the flipped user space onto
// the canvas (TzpPageGeometry::Base). Background and border from /MK, then
// by kind: the value text of a text or choice field (aligned by /Q), the
// check symbol of a check box whose value is "Yes" or of a radio button
// that is on, a push button's caption; a signature shows only its frame.
void DrawFieldWithoutAppearance(TGPGraphics& graphics, const TGPAffine& pageBase, const TzpPDFDictObject& kid,
                                const TzpPDFObjectStore& store, std::uint8_t kind, std::string_view value,
                                const TzpFieldFont& font);

}  // namespace tolvane
