#include "pdf/zpPDFObjectStore.h"

#include "pdf/zpPDFExceptions.h"
#include "pdf/zpPDFLimits.h"

namespace tolvane {

void TzpPDFObjectStore::Add(std::unique_ptr<TzpPDFIndirectObject> object) {
    if (!object) throw ENullObjectError("Expected PDF null object");
    FIndex.try_emplace(object->Key(), Count());
    FItems.push_back(std::move(object));
}

TzpPDFIndirectObject* TzpPDFObjectStore::Find(const TzpObjectKey& key) const {
    const auto it = FIndex.find(key);
    return it == FIndex.end() ? nullptr : FItems[static_cast<std::size_t>(it->second)].get();
}

int TzpPDFObjectStore::IndexOf(const TzpObjectKey& key) const {
    const auto it = FIndex.find(key);
    return it == FIndex.end() ? -1 : it->second;
}

TzpPDFIndirectObject* TzpPDFObjectStore::Item(int position) const {
    if (position < 0 || position >= Count())
        throw EListError(FormatMessage(msg::ListIndexOutOfBounds, position));
    return FItems[static_cast<std::size_t>(position)].get();
}

template <typename T>
T* TzpPDFObjectStore::ResolveKind(TzpPDFObject* object) const {
    // A reference whose stored value is again a reference is followed, but a
    // loop of references must end.
    for (int hops = 0; object; ++hops) {
        if (object->ObjectType() == T::Kind) return static_cast<T*>(object);
        if (!object->IsReference()) throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
        if (hops >= kMaxReferenceChain) throw ELimitExceeded(LimitMessage("reference chain", kMaxReferenceChain));
        TzpPDFIndirectObject* stored = Find(*static_cast<TzpPDFIndirectReference*>(object));
        if (!stored) return nullptr;
        object = stored->Value.get();
    }
    return nullptr;
}

TzpPDFDictObject* TzpPDFObjectStore::ResolveDict(TzpPDFObject* object) const {
    return ResolveKind<TzpPDFDictObject>(object);
}
TzpPDFIntegerObject* TzpPDFObjectStore::ResolveInteger(TzpPDFObject* object) const {
    return ResolveKind<TzpPDFIntegerObject>(object);
}
TzpPDFNameObject* TzpPDFObjectStore::ResolveName(TzpPDFObject* object) const {
    return ResolveKind<TzpPDFNameObject>(object);
}
TzpPDFStreamObject* TzpPDFObjectStore::ResolveStream(TzpPDFObject* object) const {
    return ResolveKind<TzpPDFStreamObject>(object);
}
TzpPDFStringObject* TzpPDFObjectStore::ResolveString(TzpPDFObject* object) const {
    return ResolveKind<TzpPDFStringObject>(object);
}

TzpPDFArrayObject* TzpPDFObjectStore::ResolveArray(TzpPDFObject* object,
                                                   std::unique_ptr<TzpPDFArrayObject>& owned) const {
    for (int hops = 0; object; ++hops) {
        switch (object->ObjectType()) {
            case TzpPDFObjectType::Array: return static_cast<TzpPDFArrayObject*>(object);
            case TzpPDFObjectType::Null: return nullptr;
            case TzpPDFObjectType::Name:
                owned = std::make_unique<TzpPDFArrayObject>();
                owned->Add(object->Clone());
                return owned.get();
            case TzpPDFObjectType::IndirectReference: {
                if (hops >= kMaxReferenceChain)
                    throw ELimitExceeded(LimitMessage("reference chain", kMaxReferenceChain));
                TzpPDFIndirectObject* stored = Find(*static_cast<TzpPDFIndirectReference*>(object));
                if (!stored) return nullptr;
                object = stored->Value.get();
                break;
            }
            default: throw EUnexpectedObjectError(std::string(msg::UnexpectedObject));
        }
    }
    return nullptr;
}

TzpPDFObject* TzpPDFObjectStore::ResolveFull(TzpPDFObject* object) const {
    for (int hops = 0; object; ++hops) {
        if (hops > kMaxReferenceChain) throw ELimitExceeded(LimitMessage("reference chain", kMaxReferenceChain));
        if (object->IsIndirectObject()) {
            object = static_cast<TzpPDFIndirectObject*>(object)->Value.get();
        } else if (object->IsReference()) {
            TzpPDFIndirectObject* stored = Find(*static_cast<TzpPDFIndirectReference*>(object));
            if (!stored) return nullptr;
            object = stored->Value.get();
        } else {
            return object;
        }
    }
    return nullptr;
}

}  // namespace tolvane
