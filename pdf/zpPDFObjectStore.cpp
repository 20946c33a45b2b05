#include "pdf/zpPDFObjectStore.h"

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"

namespace tolvane {

std::size_t TzpObjectIndex::Hash(const TzpObjectKey& key) {
    std::uint64_t h = static_cast<std::uint32_t>(key.DocumentId);
    h = (h * 0x9E3779B97F4A7C15ULL) ^ static_cast<std::uint32_t>(key.Number);
    h = (h * 0x9E3779B97F4A7C15ULL) ^ static_cast<std::uint32_t>(key.Generation);
    h *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

int TzpObjectIndex::Find(const TzpObjectKey& key) const {
    if (FSlots.empty()) return -1;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        const Slot& slot = FSlots[i];
        if (slot.Position < 0) return -1;
        if (slot.Key == key) return slot.Position;
    }
}

void TzpObjectIndex::InsertFirst(const TzpObjectKey& key, int position) {
    if ((FUsed + 1) * 2 > FSlots.size()) Grow();
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        Slot& slot = FSlots[i];
        if (slot.Position < 0) {
            slot = {key, position};
            ++FUsed;
            return;
        }
        if (slot.Key == key) return;
    }
}

void TzpObjectIndex::Grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    FUsed = 0;
    for (const Slot& slot : old)
        if (slot.Position >= 0) InsertFirst(slot.Key, slot.Position);
}

void TzpPDFObjectStore::Add(std::unique_ptr<TzpPDFIndirectObject> object) {
    if (!object) throw ENullObjectError("Expected PDF null object");
    FIndex.InsertFirst(object->Key(), Count());
    FItems.push_back(std::move(object));
}

TzpPDFIndirectObject* TzpPDFObjectStore::Find(const TzpObjectKey& key) const {
    const int position = FIndex.Find(key);
    return position < 0 ? nullptr : FItems[static_cast<std::size_t>(position)].get();
}

int TzpPDFObjectStore::IndexOf(const TzpObjectKey& key) const { return FIndex.Find(key); }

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
