// The store of a document's indirect objects: insertion order, first match,
// constant-time lookup by the exact (document id, number, generation) triple.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/zpPDFObjects.h"

namespace tolvane {

// The first position of each key, in one open-addressed array: no
// allocation per object and one cache line per lookup.
class TzpObjectIndex {
public:
    // The position stored for the key, or -1.
    int Find(const TzpObjectKey& key) const;
    // Stores the position unless the key is present already.
    void InsertFirst(const TzpObjectKey& key, int position);

private:
    struct Slot {
        TzpObjectKey Key;
        int Position = -1;  // -1: empty
    };
    static std::size_t Hash(const TzpObjectKey& key);
    void Grow();

    std::vector<Slot> FSlots;
    std::size_t FUsed = 0;
};

class TzpPDFObjectStore {
public:
    // Takes ownership; none raises ENullObjectError ("Expected PDF null object").
    void Add(std::unique_ptr<TzpPDFIndirectObject> object);

    TzpPDFIndirectObject* Find(const TzpObjectKey& key) const;
    TzpPDFIndirectObject* Find(const TzpPDFIndirectReference& reference) const {
        return Find(reference.Key());
    }
    TzpPDFIndirectObject* Find(const TzpPDFIndirectObject& object) const { return Find(object.Key()); }

    // Position in insertion order of the first object with the key, or -1.
    int IndexOf(const TzpObjectKey& key) const;
    int IndexOf(std::int32_t documentId, std::int32_t number, std::int32_t generation) const {
        return IndexOf(TzpObjectKey{documentId, number, generation});
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError ("List index out of bounds (%d)") outside the list.
    TzpPDFIndirectObject* Item(int position) const;

    // Typed resolution through the store: the object itself when it has the
    // wanted kind (or is none); a reference is looked up and its value
    // resolved the same way (none when not stored); any other kind raises
    // EUnexpectedObjectError. The array form also gives none for a null and
    // wraps a name into a new one-element array, returned through `owned`.
    TzpPDFArrayObject* ResolveArray(TzpPDFObject* object, std::unique_ptr<TzpPDFArrayObject>& owned) const;
    TzpPDFDictObject* ResolveDict(TzpPDFObject* object) const;
    TzpPDFIntegerObject* ResolveInteger(TzpPDFObject* object) const;
    TzpPDFNameObject* ResolveName(TzpPDFObject* object) const;
    TzpPDFStreamObject* ResolveStream(TzpPDFObject* object) const;
    TzpPDFStringObject* ResolveString(TzpPDFObject* object) const;
    // Follows references and indirect objects to a value; none for a
    // reference that is not stored.
    TzpPDFObject* ResolveFull(TzpPDFObject* object) const;

    std::int32_t HighestNumber = 0;
    // Increments the highest object number and returns it.
    std::int32_t NextObjectNumber() { return ++HighestNumber; }

private:
    template <typename T>
    T* ResolveKind(TzpPDFObject* object) const;

    std::vector<std::unique_ptr<TzpPDFIndirectObject>> FItems;
    TzpObjectIndex FIndex;
};

}  // namespace tolvane
