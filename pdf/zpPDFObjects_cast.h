// Checked downcasts of the object family.
#pragma once

#include "base/zpPDFExceptions.h"

namespace tolvane {

// Checks the object's kind against T::Kind before the static downcast, so a mismatch raises
// EInvalidCast; a null object gives null.
template <typename T>
T* As(TzpPDFObject* object) {
    if (!object) return nullptr;
    if (object->ObjectType() != T::Kind) throw EInvalidCast(std::string(msg::InvalidCast));
    return static_cast<T*>(object);
}

// The same check for const objects.
template <typename T>
const T* As(const TzpPDFObject* object) {
    if (!object) return nullptr;
    if (object->ObjectType() != T::Kind) throw EInvalidCast(std::string(msg::InvalidCast));
    return static_cast<const T*>(object);
}

}  // namespace tolvane
