/*
 * Reads three things from an interactive form's PDF values: a field's kind, its text, and the font
 * its default appearance names. FieldKindOf maps the /FT name and /Ff bits to a TzpFieldKind.
 * DecodeFieldText turns the bytes of a string token, delimiters included, into UTF-16.
 * FontInfoFromDA splits a /DA string into tokens and keeps the last colour operator and the last
 * Tf operator. It then resolves the named font through the form's font dictionary and the object
 * store.
 */
#include "pdf/zpAcroForm.h"

#include <algorithm>
#include <cmath>

#include "pdf/zpPDFObjectStore.h"
#include "base/zpPDFUtils.h"
#include "pdf/zpStreamReader.h"

namespace tolvane {

// Builds a new indirect reference from the source's numbers, so each copy owns its own FontRef; a
// null FontRef stays null.
TzpFontInfo::TzpFontInfo(const TzpFontInfo& other)
    : ResourceName(other.ResourceName),
      FontRef(other.FontRef ? std::make_unique<TzpPDFIndirectReference>(other.FontRef->DocumentId,
                                                                         other.FontRef->ObjectNumber,
                                                                         other.FontRef->Generation)
                            : nullptr),
      PlatformFont(other.PlatformFont),
      Size(other.Size),
      ColourOp(other.ColourOp) {}

TzpFontInfo& TzpFontInfo::operator=(const TzpFontInfo& other) {
    if (this != &other) {
        // The whole copy is built before any member changes, so a copy that throws leaves this
        // object as it was.
        TzpFontInfo copy(other);
        ResourceName = std::move(copy.ResourceName);
        FontRef = std::move(copy.FontRef);
        PlatformFont = copy.PlatformFont;
        Size = copy.Size;
        ColourOp = std::move(copy.ColourOp);
    }
    return *this;
}

// For /Btn, bit 17 (65536) wins over bit 16 (32768), and a flags value of -1 gives a check box.
// Any /FT name other than the four tested, including an empty one, gives fkChoice.
std::uint8_t FieldKindOf(std::string_view fieldType, std::int32_t flags) {
    if (fieldType == "/Btn") {
        if (flags == -1) return fkCheckBox;
        if (flags & 65536) return fkPushButton;
        if (flags & 32768) return fkRadioButton;
        return fkCheckBox;
    }
    if (fieldType == "/Tx") return fkText;
    if (fieldType == "/Sig") return fkSignature;
    return fkChoice;
}

// The bytes are unescaped and their delimiters stripped. A leading FE FF pair marks big-endian
// UTF-16, and the pair is dropped. For example, (FE FF 00 41) becomes 00 41, which gives U+0041.
std::u16string DecodeFieldText(std::string_view bytes) {
    if (bytes.empty() || bytes == "()" || bytes == "<>") return {};
    std::string text = UnescapeLiteral(bytes);
    if (!text.empty() && (text.front() == '(' || text.front() == '<')) {
        text.erase(0, 1);
        if (!text.empty()) text.pop_back();
    }
    bool utf16 = false;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE && static_cast<unsigned char>(text[1]) == 0xFF) {
        text.erase(0, 2);
        utf16 = true;
    }
    // Text that begins with the characters FEFF, as in <FEFF0041> after its delimiters are
    // stripped, goes to HexTextToWide.
    if (text.size() >= 4 && SameTextAscii(std::string_view(text).substr(0, 4), "FEFF")) return HexTextToWide(text);
    // Text is read as byte pairs when it had the mark, or when its first byte is a control byte or
    // a space.
    if (utf16 || (!text.empty() && static_cast<unsigned char>(text[0]) <= 32)) {
        std::u16string out;
        std::size_t i = 0;
        while (i + 1 < text.size()) {
            // A '.' byte met where a pair would start is skipped by itself, which moves the
            // pairing on by one byte. A last unpaired byte is dropped, because the loop needs i +
            // 1 in range.
            if (text[i] == '.') {
                ++i;
                continue;
            }
            out.push_back(static_cast<char16_t>((static_cast<unsigned char>(text[i]) << 8) |
                                                static_cast<unsigned char>(text[i + 1])));
            i += 2;
        }
        return out;
    }
    return AnsiToWide(text);
}

namespace {

// Splits a content string into tokens separated by spaces, CR or LF.
std::vector<std::string_view> SplitTokens(std::string_view text) {
    // Runs of separators give no empty tokens. Tabs are not separators.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// The index of the last token equal to the operator, or -1.
int LastOperator(const std::vector<std::string_view>& tokens, std::string_view op) {
    // Searches from the end, so when /DA repeats an operator, the last one is the one used.
    for (int i = static_cast<int>(tokens.size()) - 1; i >= 0; --i)
        if (tokens[static_cast<std::size_t>(i)] == op) return i;
    return -1;
}

}  // namespace

std::unique_ptr<TzpFontInfo> FontInfoFromDA(std::string_view da, const TzpPDFDictObject* fonts,
                                            const TzpPDFObjectStore& store) {
    // Null only for an empty string or a missing font dictionary. Past this point, an info is
    // always returned, even with no Tf.
    if (da.empty() || !fonts) return nullptr;
    auto info = std::make_unique<TzpFontInfo>();
    const std::vector<std::string_view> tokens = SplitTokens(da);

    // The "rg" test comes before the " g" test. For example, "0 0 1 rg /Helv 12 Tf" gives "0 0 1
    // rg", and "0.5 g /Helv 0 Tf" gives "0.5 g". Too few operands leave ColourOp empty.
    if (da.find("rg") != std::string_view::npos) {
        const int at = LastOperator(tokens, "rg");
        if (at >= 3)
            info->ColourOp = std::string(tokens[at - 3]) + " " + std::string(tokens[at - 2]) + " " +
                             std::string(tokens[at - 1]) + " rg";
    } else if (da.find(" g") != std::string_view::npos) {
        const int at = LastOperator(tokens, "g");
        if (at >= 1) info->ColourOp = std::string(tokens[at - 1]) + " g";
    }

    const int tf = LastOperator(tokens, "Tf");
    // Tf needs two operands before it; otherwise only the colour is kept.
    if (tf < 2) return info;
    const std::string_view size = tokens[static_cast<std::size_t>(tf - 1)];
    const std::string_view resource = tokens[static_cast<std::size_t>(tf - 2)];
    // The resource keeps its slash, as in /Helv. A name missing from the dictionary leaves
    // ResourceName and FontRef unset.
    const int index = fonts->IndexOf(resource);
    if (index < 0) return info;

    info->ResourceName = std::string(resource);
    const auto* ref = As<TzpPDFIndirectReference>(fonts->Value(index));
    // A font entry that is not an indirect reference raises, rather than being skipped.
    if (!ref) throw EInvalidCast(std::string(msg::InvalidCast));
    info->FontRef = std::make_unique<TzpPDFIndirectReference>(ref->DocumentId, ref->ObjectNumber, ref->Generation);
    info->Size = StrToFloatDot(size);
    // A hostile size (1e300, nan) must not overflow the whole-point size.
    const double points = std::isfinite(info->Size) ? std::clamp(info->Size, -32767.0, 32767.0) : 0.0;
    // Rounds to the nearest whole point: 10.6 gives 11 and 10.4 gives 10.
    info->PlatformFont.Size = static_cast<int>(std::lround(points));
    if (const auto* font = store.ResolveDict(const_cast<TzpPDFIndirectReference*>(ref))) {
        if (const auto* base = Cast<TzpPDFNameObject>(store.ResolveFull(font->Lookup("/BaseFont")))) {
            const std::string name = base->GetName();
            // The family is the base font name up to its first comma or hyphen. Bold and Italic
            // are set when those words appear anywhere in the name, so ",BoldItalic" sets both,
            // while "Oblique" sets neither.
            info->PlatformFont.Family = name.substr(0, name.find_first_of(",-"));
            info->PlatformFont.Bold = name.find("Bold") != std::string::npos;
            info->PlatformFont.Italic = name.find("Italic") != std::string::npos;
        }
    }
    return info;
}

}  // namespace tolvane
