// The field data a widget is drawn from: kind and value, colours of its
// appearance characteristics, and the font of its default appearance.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFValues.h"
#include "base/zpPDFUtils.h"
#include "platform/vcl/zpVclFont.h"
#include "render/forms/zpFormFields.h"
#include "render/text/zpTextLayout.h"

namespace tolvane {

namespace {

// Parents walked at most, so that a /Parent chain that loops ends.
constexpr int kMaxParentDepth = 64;
// The size of a field font that names none.
constexpr int kDefaultFieldSize = 10;
// Larger sizes are drawn at this one.
constexpr int kMaxFieldSize = 10000;

// Pairs a PDF base-font name with the installed family that MapFieldFontName returns for it.
struct TzpFamilyRow {
    std::string_view Name;
    std::string_view Family;
};

// MapFieldFontName compares whole names, case and all, against this table. Any name that is not
// listed becomes "Arial".
constexpr std::array kFieldFamilies = {
    TzpFamilyRow{"Times-Roman", "Times New Roman"},  TzpFamilyRow{"TimesNewRomanPS", "Times New Roman"},
    TzpFamilyRow{"TimesNewRomanPSMT", "Times New Roman"}, TzpFamilyRow{"Helvetica", "Arial"},
    TzpFamilyRow{"HelveticaNeue", "Arial"},           TzpFamilyRow{"Courier", "Courier New"},
    TzpFamilyRow{"CourierNewPS", "Courier New"},      TzpFamilyRow{"CourierNewPSMT", "Courier New"},
    TzpFamilyRow{"SymbolPS", "Symbol"},               TzpFamilyRow{"SymbolPSMT", "Symbol"},
};

// A non-finite component gives 0. Any other value is scaled by 255, rounded half to even, then
// clamped, so 0.5 gives 127.5, which rounds to 128, and 1.2 gives 306, which is kept at 255.
std::uint8_t ColorByte(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(value * 255), 0.0, 255.0));
}

namespace pv = pdfvalues;

// A /V: a string's bytes, a name without its slash; empty for anything else.
std::string ValueText(const TzpPDFObjectStore& store, TzpPDFObject* object) {
    // The object is resolved through the store first, so only what it resolves to decides between
    // a name, a string and an empty result.
    const TzpPDFObject* value = store.ResolveFull(object);
    if (const auto* name = Cast<TzpPDFNameObject>(value)) return name->GetName();
    if (const auto* text = Cast<TzpPDFStringObject>(value)) return text->GetBytes();
    return {};
}

// A missing or non-numeric /Ff, or one outside the 32-bit range, counts as no flags at all.
std::int32_t FlagsOf(const TzpPDFObjectStore& store, const TzpPDFDictObject& dict) {
    const auto value = pv::NumberOf(&store, dict.Lookup("/Ff"));
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(*value);
}

// An empty view means the dictionary has no /FT name. ReadWidgetField takes that to mean the
// widget is not a field itself.
std::string_view FieldTypeOf(const TzpPDFObjectStore& store, const TzpPDFDictObject& dict) {
    return pv::NameOf(&store, dict.Lookup("/FT"));
}

// The numbers of a colour-operator text before its operator.
std::vector<double> OperatorNumbers(std::string_view text, std::size_t count) {
    // Tokens are split on spaces, CR, LF and tabs, and runs of these count as one break.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n' && text[i] != '\t') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    std::vector<double> numbers;
    // The text needs `count` numbers plus the operator token. With fewer tokens the result is
    // empty, and the caller then uses black.
    if (tokens.size() < count + 1) return numbers;
    // The loop takes the `count` tokens just before the last one. For "0 0.5 1 rg" with count 3, k
    // runs from 0 to 2. A token that is not a number empties the whole result.
    for (std::size_t k = tokens.size() - 1 - count; k + 1 < tokens.size(); ++k) {
        const auto value = TryStrToFloatDot(tokens[k]);
        if (!value) return {};
        numbers.push_back(*value);
    }
    return numbers;
}

}  // namespace

// Only exact matches count. FieldFontFromDA cuts a style suffix off the name before calling this.
std::string MapFieldFontName(std::string_view baseName) {
    for (const TzpFamilyRow& row : kFieldFamilies)
        if (row.Name == baseName) return std::string(row.Family);
    return "Arial";
}

TColorRef ArrayToColor(const TzpPDFArrayObject& array, const TzpPDFObjectStore& store) {
    std::array<double, 3> rgb{};
    // Three entries give red, green and blue; one entry is a gray copied into all three. Entries
    // that are not numbers count as 0. For example, [0.5] gives 128 in each channel.
    if (array.Count() == 3) {
        for (int i = 0; i < 3; ++i) rgb[static_cast<std::size_t>(i)] = pv::NumberOf(&store, array.Item(i)).value_or(0);
    } else if (array.Count() == 1) {
        rgb.fill(pv::NumberOf(&store, array.Item(0)).value_or(0));
    } else {
        return 0;
    }
    return RGBColor(ColorByte(rgb[0]), ColorByte(rgb[1]), ColorByte(rgb[2]));
}

TzpWidgetField ReadWidgetField(const TzpPDFDictObject& widget, const TzpPDFObjectStore& store) {
    TzpWidgetField field;
    // A widget with its own /FT is its own field, so its /V and /Ff are read directly.
    if (!FieldTypeOf(store, widget).empty()) {
        field.Value = ValueText(store, widget.Lookup("/V"));
        field.Kind = FieldKindOf(FieldTypeOf(store, widget), FlagsOf(store, widget));
    } else if (const auto* parent = Cast<TzpPDFDictObject>(store.ResolveFull(widget.Lookup("/Parent")))) {
        field.Value = ValueText(store, parent->Lookup("/V"));
        std::string_view type;
        const TzpPDFDictObject* node = parent;
        // The walk starts at the parent and stops at the first /FT found, at a missing parent, or
        // after kMaxParentDepth steps.
        for (int depth = 0; node && type.empty() && depth < kMaxParentDepth; ++depth) {
            type = FieldTypeOf(store, *node);
            node = Cast<TzpPDFDictObject>(store.ResolveFull(node->Lookup("/Parent")));
        }
        // The flags come from the immediate parent, even when the /FT was found higher up the
        // chain.
        field.Kind = FieldKindOf(type, FlagsOf(store, *parent));
    } else {
        field.Kind = FieldKindOf({}, 0);
    }

    // Any name in /AS replaces the value, even a non-empty /V. This is how a check box's state
    // reaches the drawing code.
    if (const auto* state = Cast<TzpPDFNameObject>(store.ResolveFull(widget.Lookup("/AS"))))
        field.Value = state->GetName();
    // /I and /Opt are read only while the value is still empty.
    if (field.Value.empty()) {
        const auto* selected = Cast<TzpPDFArrayObject>(store.ResolveFull(widget.Lookup("/I")));
        const auto* options = Cast<TzpPDFArrayObject>(store.ResolveFull(widget.Lookup("/Opt")));
        // Only the first selected index counts, and it must be an integer from 0 to the option
        // count minus one.
        if (selected && options && selected->Count() > 0) {
            if (const auto* index = Cast<TzpPDFIntegerObject>(store.ResolveFull(selected->Item(0)));
                index && index->Value >= 0 && index->Value < options->Count()) {
                const TzpPDFObject* option = store.ResolveFull(options->Item(index->Value));
                // An option may be a pair of export value and shown text.
                if (const auto* pair = Cast<TzpPDFArrayObject>(option); pair && pair->Count() >= 2)
                    option = store.ResolveFull(pair->Item(1));
                // An option that is not a string leaves the value empty.
                if (const auto* text = Cast<TzpPDFStringObject>(option)) field.Value = text->GetBytes();
            }
        }
    }
    return field;
}

TColorRef ColorOfOperator(std::string_view colourOp) {
    // The operator must end the text and have a space before it. So "1 0 0 rg" never matches as
    // "g", and a bare "g" or text with trailing whitespace gives black.
    const auto ends = [&colourOp](std::string_view op) {
        return colourOp.size() > op.size() && colourOp.substr(colourOp.size() - op.size()) == op &&
               colourOp[colourOp.size() - op.size() - 1] == ' ';
    };
    if (ends("rg")) {
        const std::vector<double> n = OperatorNumbers(colourOp, 3);
        // For example, "1 0 0 rg" gives RGBColor(255, 0, 0).
        if (n.size() == 3) return RGBColor(ColorByte(n[0]), ColorByte(n[1]), ColorByte(n[2]));
    } else if (ends("g")) {
        const std::vector<double> n = OperatorNumbers(colourOp, 1);
        // For example, "0.5 g" gives a gray of 128 in each channel.
        if (n.size() == 1) return RGBColor(ColorByte(n[0]), ColorByte(n[0]), ColorByte(n[0]));
    }
    return 0;
}

// A null field, or one without FontInfo, keeps the defaults: Arial, 10 points, black.
TzpFieldFont FieldFontOf(const TzpAcroFormField* field) {
    TzpFieldFont font;
    if (field && field->FontInfo) {
        const TzpFontInfo& info = *field->FontInfo;
        if (!info.PlatformFont.Family.empty()) font.Family = MapFieldFontName(info.PlatformFont.Family);
        // Sizes are capped at kMaxFieldSize. A zero or negative size becomes kDefaultFieldSize
        // below.
        font.Size = std::min(info.PlatformFont.Size, kMaxFieldSize);
        font.Color = ColorOfOperator(info.ColourOp);
    }
    if (font.Size <= 0) font.Size = kDefaultFieldSize;
    return font;
}

TzpFieldFont FieldFontFromDA(std::string_view da, const TzpPDFDictObject* pageFonts,
                             const TzpPDFDictObject* formFonts, const TzpPDFObjectStore& store) {
    TzpFieldFont font;
    // An empty /DA, or having neither font dictionary, gives the defaults.
    if (da.empty() || (!pageFonts && !formFonts)) return font;
    // A new platform font: its size until the /DA names a font the resources have.
    const TFont platform;
    font.Size = platform.Size();
    // "/Name size Tf": the name and number before the last Tf.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < da.size()) {
        while (i < da.size() && (da[i] == ' ' || da[i] == '\r' || da[i] == '\n' || da[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < da.size() && da[i] != ' ' && da[i] != '\r' && da[i] != '\n' && da[i] != '\t') ++i;
        if (i > start) tokens.push_back(da.substr(start, i - start));
    }
    // The scan runs backwards and stops at the last "Tf" whose index is at least 2. For "/Helv 12
    // Tf 0 g" it finds k = 2, so the name is "/Helv" and the size is "12".
    for (std::size_t k = tokens.size(); k-- > 2;) {
        if (tokens[k] != "Tf") continue;
        const std::string name(tokens[k - 2]);
        const TzpPDFDictObject* fontDict = nullptr;
        // The page's fonts are tried first, then the form's /DR fonts.
        for (const TzpPDFDictObject* fonts : {pageFonts, formFonts}) {
            if (fonts && !fontDict) fontDict = Cast<TzpPDFDictObject>(store.ResolveFull(fonts->Lookup(name)));
        }
        const auto size = TryStrToFloatDot(tokens[k - 1]);
        // The size is used only when the named font resolves to a dictionary. It is rounded half
        // to even and clamped to 0 through 10000, and a size of 0 becomes 10 at the end.
        if (fontDict && size && std::isfinite(*size)) {
            font.Size = static_cast<int>(std::clamp(RoundHalfEven(*size), 0.0, double(kMaxFieldSize)));
            if (const auto* base = Cast<TzpPDFNameObject>(store.ResolveFull(fontDict->Lookup("/BaseFont")))) {
                const std::string baseName = base->GetName();
                // The base name is cut at its first comma or hyphen. So "Courier-Bold" maps to
                // "Courier New", and "Arial,Bold" maps to "Arial".
                font.Family = MapFieldFontName(baseName.substr(0, baseName.find_first_of(",-")));
            }
        }
        // Only the last Tf is considered, even when its font is not found in either dictionary.
        break;
    }
    if (font.Size <= 0) font.Size = kDefaultFieldSize;
    return font;
}

}  // namespace tolvane
