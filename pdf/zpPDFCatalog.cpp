/*
 * Reads catalog values on demand from their dictionaries. A viewer preference flag is false when
 * there is no dictionary or BooleanOf gives no value. An info entry set in code wins over the
 * dictionary string, and empty is returned when neither exists.
 */
#include "pdf/zpPDFCatalog.h"

#include "base/zpPDFUtils.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

bool TzpPDFViewerPreferences::Flag(std::string_view key) const {
    return Dict && pdfvalues::BooleanOf(nullptr, Dict->Lookup(key)).value_or(false);
}

std::u16string DecodeTextString(const TzpPDFStringObject& string) { return TextStringToWide(string.GetBytes()); }

std::u16string TzpPDFInfo::Text(std::string_view key, const std::u16string& set) const {
    if (!set.empty()) return set;
    const auto* value = Dict ? Cast<TzpPDFStringObject>(Dict->Lookup(key)) : nullptr;
    return value ? DecodeTextString(*value) : std::u16string();
}

std::string TzpPDFInfo::Raw(std::string_view key, const std::string& set) const {
    if (!set.empty()) return set;
    const auto* value = Dict ? Cast<TzpPDFStringObject>(Dict->Lookup(key)) : nullptr;
    // Dates are returned as the string's raw text, not decoded as text strings.
    return value ? value->GetText() : std::string();
}

}  // namespace tolvane
