// Lenient readers of PDF values: each follows references through the store
// (when one is given) and gives nothing for a value of another kind, so a
// malformed dictionary degrades to defaults instead of ending the page or
// the document. A reference chain that loops still raises the store's
// ELimitExceeded.
//
// Without a store a reference gives nothing: the readers then see only what
// is written in place.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane::pdfvalues {

inline const TzpPDFObject* Resolve(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    if (!object) return nullptr;
    if (!store) return object->IsReference() ? nullptr : object;
    return store->ResolveFull(const_cast<TzpPDFObject*>(object));
}

inline const TzpPDFObject* Entry(const TzpPDFObjectStore* store, const TzpPDFDictObject& dict, std::string_view key) {
    return Resolve(store, dict.Lookup(key));
}

inline const TzpPDFDictObject* DictOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    return Cast<TzpPDFDictObject>(Resolve(store, object));
}

inline const TzpPDFArrayObject* ArrayOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    return Cast<TzpPDFArrayObject>(Resolve(store, object));
}

inline const TzpPDFStreamObject* StreamOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    return Cast<TzpPDFStreamObject>(Resolve(store, object));
}

// The name with its slash, empty for another kind.
inline std::string_view NameOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const auto* name = Cast<TzpPDFNameObject>(Resolve(store, object));
    return name ? std::string_view(name->Value) : std::string_view();
}

// The bytes of a string (hexadecimal digits decoded), empty for another kind.
inline std::string StringBytesOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const auto* string = Cast<TzpPDFStringObject>(Resolve(store, object));
    return string ? string->GetBytes() : std::string();
}

inline std::optional<bool> BooleanOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const auto* flag = Cast<TzpPDFBooleanObject>(Resolve(store, object));
    return flag ? std::optional<bool>(flag->Value) : std::nullopt;
}

// An integer, 64-bit integer or finite real.
inline std::optional<double> NumberOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const TzpPDFObject* value = Resolve(store, object);
    if (const auto* i = Cast<TzpPDFIntegerObject>(value)) return i->Value;
    if (const auto* l = Cast<TzpPDFInt64Object>(value)) return static_cast<double>(l->Value);
    if (const auto* r = Cast<TzpPDFRealObject>(value); r && std::isfinite(r->Value)) return r->Value;
    return std::nullopt;
}

// An integer or 64-bit integer; a real is no integer here. For counts and
// offsets of the file's structure, where a real means a damaged file.
inline std::optional<std::int64_t> IntegerOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const TzpPDFObject* value = Resolve(store, object);
    if (const auto* i = Cast<TzpPDFIntegerObject>(value)) return i->Value;
    if (const auto* l = Cast<TzpPDFInt64Object>(value)) return l->Value;
    return std::nullopt;
}

// A number cut toward zero; a real beyond 10^15 either way is no usable
// integer. For image and colour-space parameters, which writers sometimes
// put as reals.
inline std::optional<std::int64_t> TruncatedIntegerOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const TzpPDFObject* value = Resolve(store, object);
    if (const auto* r = Cast<TzpPDFRealObject>(value)) {
        if (r->Value > -1e15 && r->Value < 1e15) return static_cast<std::int64_t>(r->Value);
        return std::nullopt;
    }
    return IntegerOf(store, value);
}

// A number rounded to the nearest integer and clamped to 32 bits. For font
// dictionaries, whose widths and codes are often written as reals.
inline std::optional<std::int32_t> RoundedIntegerOf(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    const auto value = NumberOf(store, object);
    if (!value) return std::nullopt;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(std::clamp(*value, lo, hi)));
}

}  // namespace tolvane::pdfvalues
