#include "pdf/zpPDFCatalog.h"

#include "base/zpPDFUtils.h"

namespace tolvane {

bool TzpPDFViewerPreferences::Flag(std::string_view key) const {
    const auto* value = Dict ? Cast<TzpPDFBooleanObject>(Dict->Lookup(key)) : nullptr;
    return value && value->Value;
}

std::u16string DecodeTextString(const TzpPDFStringObject& string) {
    const std::string bytes = string.GetBytes();
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::u16string out;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                static_cast<unsigned char>(bytes[i + 1])));
        return out;
    }
    return AnsiToWide(bytes);
}

std::u16string TzpPDFInfo::Text(std::string_view key, const std::u16string& set) const {
    if (!set.empty()) return set;
    const auto* value = Dict ? Cast<TzpPDFStringObject>(Dict->Lookup(key)) : nullptr;
    return value ? DecodeTextString(*value) : std::u16string();
}

std::string TzpPDFInfo::Raw(std::string_view key, const std::string& set) const {
    if (!set.empty()) return set;
    const auto* value = Dict ? Cast<TzpPDFStringObject>(Dict->Lookup(key)) : nullptr;
    return value ? value->GetText() : std::string();
}

}  // namespace tolvane
