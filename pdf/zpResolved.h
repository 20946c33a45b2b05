// The result of resolving an object through the document: a borrowed view
// of a stored object, or an object read from the file that the result keeps
// alive for as long as the caller holds it.
#pragma once

#include <memory>

#include "pdf/zpPDFObjects.h"

namespace tolvane {

template <typename T>
class TzpResolved {
public:
    TzpResolved() = default;
    explicit TzpResolved(T* borrowed) : FObject(borrowed) {}
    TzpResolved(T* object, TzpPDFObjectPtr owner) : FObject(object), FOwner(std::move(owner)) {}

    T* get() const { return FObject; }
    T* operator->() const { return FObject; }
    T& operator*() const { return *FObject; }
    explicit operator bool() const { return FObject != nullptr; }
    // Whether the caller holds the only copy (it was read, not taken from the store).
    bool Owned() const { return FOwner != nullptr; }

private:
    T* FObject = nullptr;
    TzpPDFObjectPtr FOwner;
};

}  // namespace tolvane
