// The interactive-form field list kept while a document loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/zpPDFObjects.h"

namespace tolvane {

class TzpPDFObjectStore;

// Family, size and style of a font named by a default-appearance string.
struct TzpPlatformFont {
    std::string Family;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
};

// A font description taken from a field's /DA.
class TzpFontInfo {
public:
    TzpFontInfo() = default;
    TzpFontInfo(const TzpFontInfo& other);
    TzpFontInfo& operator=(const TzpFontInfo& other);

    std::string ResourceName;  // with its slash, as written in /DA
    std::unique_ptr<TzpPDFIndirectReference> FontRef;
    TzpPlatformFont PlatformFont;
    double Size = 0;
    std::string ColourOp;  // e.g. "0 0 1 rg"
};

enum TzpFieldKind : std::uint8_t {
    fkPushButton = 0, fkRadioButton = 1, fkCheckBox = 2, fkText = 3, fkChoice = 4, fkSignature = 5
};

class TzpAcroFormField {
public:
    explicit TzpAcroFormField(TzpPDFObjectStore* store) : Store(store) {}

    TzpPDFObjectStore* Store;
    TzpPDFIndirectObject* FieldObject = nullptr;  // owned by the store
    std::u16string FullName;
    std::string Value;
    bool HasValue = false;
    std::string DefaultValue;
    std::uint8_t Kind = fkChoice;
    std::unique_ptr<TzpFontInfo> FontInfo;
    bool ReadOnly = false;
    std::int32_t AnnotFlags = 0;
    bool Multiline = false;
    std::int32_t MaxLen = 0;
    std::vector<std::string> States;
    std::int32_t Flags = 0;
    std::uint8_t Quadding = 0;
};

// The kind of a field from its /FT name and /Ff flags.
std::uint8_t FieldKindOf(std::string_view fieldType, std::int32_t flags);
// A field name (the string's bytes with delimiters) as UTF-16 text.
std::u16string DecodeFieldText(std::string_view bytes);
// The font description of a default-appearance string, or none.
std::unique_ptr<TzpFontInfo> FontInfoFromDA(std::string_view da, const TzpPDFDictObject* fonts,
                                            const TzpPDFObjectStore& store);

}  // namespace tolvane
