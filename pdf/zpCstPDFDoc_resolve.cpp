// Resolution of objects through the store and, while loading, the file.
#include "pdf/zpCstPDFDoc.h"
#include "pdf/zpFilters.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

// Objects one deep copy may create.
constexpr int kMaxDeepCopyObjects = 1'000'000;

// Raised when a value is neither the kind the caller needs nor an indirect reference that could
// lead to it.
[[noreturn]] void ThrowUnexpected() { throw EUnexpectedObjectError(std::string(msg::UnexpectedObject)); }

// Raised once a resolver has followed kMaxReferenceChain references without reaching a
// non-reference value.
[[noreturn]] void ThrowChain() { throw ELimitExceeded(LimitMessage("reference chain", kMaxReferenceChain)); }

// Objects in a value, its nested values included.
std::int64_t ObjectCount(const TzpPDFObject* object) {
    // Walks with an explicit stack rather than recursion, so deeply nested input cannot exhaust
    // the call stack. Null entries are skipped uncounted. References are counted as one object and
    // not followed. Example: the array [1 <</A 2>>] counts the array, 1, the dictionary and 2,
    // giving 4. A stream counts itself plus its dictionary.
    std::int64_t count = 0;
    std::vector<const TzpPDFObject*> pending{object};
    while (!pending.empty()) {
        const TzpPDFObject* current = pending.back();
        pending.pop_back();
        if (!current) continue;
        ++count;
        switch (current->ObjectType()) {
            case TzpPDFObjectType::Array: {
                const auto& array = *static_cast<const TzpPDFArrayObject*>(current);
                for (int i = 0; i < array.Count(); ++i) pending.push_back(array.Item(i));
                break;
            }
            case TzpPDFObjectType::Dictionary: {
                const auto& dict = *static_cast<const TzpPDFDictObject*>(current);
                for (int i = 0; i < dict.Count(); ++i) pending.push_back(dict.Value(i));
                break;
            }
            case TzpPDFObjectType::Stream: pending.push_back(static_cast<const TzpPDFStreamObject*>(current)->Dict.get()); break;
            case TzpPDFObjectType::IndirectObject:
                pending.push_back(static_cast<const TzpPDFIndirectObject*>(current)->Value.get());
                break;
            default: break;
        }
    }
    return count;
}

}  // namespace

// Looks up by document id, number and generation only and never reads the file. Each hit counts as
// one more use of the stored object.
TzpPDFIndirectObject* TzpCustomPDFDocument::FindStored(std::int32_t number, std::int32_t generation) {
    TzpPDFIndirectObject* stored = FStore->Find(TzpObjectKey{FDocumentId, number, generation});
    if (stored) ++stored->UseCount;
    return stored;
}

// Reads by object number alone, so the reference's generation plays no part in the read. If the
// store already holds an object under the key the read object carries, that stored object is
// returned and the fresh copy is dropped without raising its UseCount. Returns null when the read
// fails.
TzpPDFIndirectObject* TzpCustomPDFDocument::LoadIntoStore(const TzpPDFIndirectReference& reference) {
    std::unique_ptr<TzpPDFIndirectObject> read = ReadObjectByNumber(reference.ObjectNumber);
    if (!read) return nullptr;
    if (TzpPDFIndirectObject* existing = FStore->Find(read->Key())) return existing;
    ++read->UseCount;
    TzpPDFIndirectObject* stored = read.get();
    FStore->Add(std::move(read));
    return stored;
}

// Follows references until a value of T::Kind appears. The result either points into the store or
// owns the value through owner. Null input or a failed read gives an empty result. A non-reference
// of another kind throws.
template <typename T>
TzpResolved<T> TzpCustomPDFDocument::ResolveContainer(TzpPDFObject* object, bool keep) {
    TzpPDFObjectPtr owner;
    for (int hops = 0; object; ++hops) {
        if (object->ObjectType() == T::Kind) return {static_cast<T*>(object), std::move(owner)};
        if (!object->IsReference()) ThrowUnexpected();
        // hops counts references already followed, so with a limit of N the (N+1)th reference
        // throws.
        if (hops >= kMaxReferenceChain) ThrowChain();
        const auto& ref = *static_cast<TzpPDFIndirectReference*>(object);
        if (TzpPDFIndirectObject* stored = FindStored(ref.ObjectNumber, ref.Generation)) {
            object = stored->Value.get();
            continue;
        }
        // Read from the file: kept in the store when asked, else owned by the result.
        std::unique_ptr<TzpPDFIndirectObject> read = ReadObjectByNumber(ref.ObjectNumber);
        if (!read) return {};
        ++read->UseCount;
        // With keep set, a value read from the file enters the store unless its key is already
        // there. In that case, or without keep, the result owns the value instead.
        if (keep && !FStore->Find(read->Key())) {
            object = read->Value.get();
            FStore->Add(std::move(read));
        } else {
            // Replacing owner frees the value a previous hop owned. This is harmless because
            // object has moved on to the new value.
            owner = std::move(read->Value);
            object = owner.get();
        }
    }
    return {};
}

TzpResolved<TzpPDFDictObject> TzpCustomPDFDocument::ResolveDict(TzpPDFObject* object, bool keep) {
    return ResolveContainer<TzpPDFDictObject>(object, keep);
}

TzpResolved<TzpPDFArrayObject> TzpCustomPDFDocument::ResolveArray(TzpPDFObject* object, bool keep) {
    return ResolveContainer<TzpPDFArrayObject>(object, keep);
}

// A null or direct string is returned without ownership and stays owned by the caller's tree. A
// reference yields a copy from ResolveValue that the result owns.
TzpResolved<TzpPDFStringObject> TzpCustomPDFDocument::ResolveString(TzpPDFObject* object) {
    if (!object || object->IsString()) return TzpResolved<TzpPDFStringObject>(static_cast<TzpPDFStringObject*>(object));
    if (!object->IsReference()) ThrowUnexpected();
    TzpPDFObjectPtr value = ResolveValue(*static_cast<TzpPDFIndirectReference*>(object));
    if (!value) return {};
    if (!value->IsString()) ThrowUnexpected();
    auto* string = static_cast<TzpPDFStringObject*>(value.get());
    return {string, std::move(value)};
}

// Same path as ResolveString, for names.
TzpResolved<TzpPDFNameObject> TzpCustomPDFDocument::ResolveName(TzpPDFObject* object) {
    if (!object || object->IsName()) return TzpResolved<TzpPDFNameObject>(static_cast<TzpPDFNameObject*>(object));
    if (!object->IsReference()) ThrowUnexpected();
    TzpPDFObjectPtr value = ResolveValue(*static_cast<TzpPDFIndirectReference*>(object));
    if (!value) return {};
    if (!value->IsName()) ThrowUnexpected();
    auto* name = static_cast<TzpPDFNameObject*>(value.get());
    return {name, std::move(value)};
}

// Follows the chain by object number. Store lookups always use generation 0, whatever generation
// the reference names. Each hop tries the store before the file. The value returned is always
// owned by the caller: a value read from the file is moved out, and a stored value is cloned so
// the store keeps its own.
TzpPDFObjectPtr TzpCustomPDFDocument::ResolveValue(const TzpPDFIndirectReference& reference) {
    std::int32_t number = reference.ObjectNumber;
    for (int hops = 0; hops < kMaxReferenceChain; ++hops) {
        const TzpPDFObject* value = nullptr;
        std::unique_ptr<TzpPDFIndirectObject> read;
        if (TzpPDFIndirectObject* stored = FindStored(number, 0)) {
            value = stored->Value.get();
        } else {
            read = ReadObjectByNumber(number);
            if (!read) return nullptr;
            value = read->Value.get();
        }
        if (const auto* next = Cast<TzpPDFIndirectReference>(value)) {
            number = next->ObjectNumber;
            continue;
        }
        // Only the final non-reference value reaches here. A read object from an earlier hop was
        // freed when its loop iteration ended.
        if (read) return std::move(read->Value);
        return value ? value->Clone() : nullptr;
    }
    ThrowChain();
}

// Each deep copy starts with a fresh object budget and an empty chain of objects being copied.
TzpPDFObjectPtr TzpCustomPDFDocument::ResolveDeep(const TzpPDFObject* object) {
    int budget = kMaxDeepCopyObjects;
    std::unordered_set<std::int32_t> path;
    return ResolveDeepAt(object, 0, budget, path);
}

// Copies recursively, replacing every reference with a copy of its target. Each visited node costs
// one unit of budget, references and indirect objects included. Depth grows by one per level.
// Streams and scalar kinds fall to the default case and are cloned without being walked into.
TzpPDFObjectPtr TzpCustomPDFDocument::ResolveDeepAt(const TzpPDFObject* object, int depth, int& budget,
                                                    std::unordered_set<std::int32_t>& path) {
    if (!object) return nullptr;
    if (depth > kMaxNestingDepth) throw ELimitExceeded(LimitMessage("object nesting depth", kMaxNestingDepth));
    if (--budget < 0) throw ELimitExceeded(LimitMessage("objects in one deep copy", kMaxDeepCopyObjects));
    switch (object->ObjectType()) {
        case TzpPDFObjectType::Array: {
            const auto& array = *static_cast<const TzpPDFArrayObject*>(object);
            auto copy = std::make_unique<TzpPDFArrayObject>();
            for (int i = 0; i < array.Count(); ++i) copy->Add(ResolveDeepAt(array.Item(i), depth + 1, budget, path));
            return copy;
        }
        case TzpPDFObjectType::Dictionary: {
            const auto& dict = *static_cast<const TzpPDFDictObject*>(object);
            auto copy = std::make_unique<TzpPDFDictObject>();
            for (int i = 0; i < dict.Count(); ++i)
                copy->Add(dict.Key(i)->Value, ResolveDeepAt(dict.Value(i), depth + 1, budget, path));
            return copy;
        }
        case TzpPDFObjectType::IndirectReference: {
            const auto& ref = *static_cast<const TzpPDFIndirectReference*>(object);
            // A reference back to an object being copied would never end.
            if (!path.insert(ref.ObjectNumber).second)
                throw ELimitExceeded("Limit exceeded: object " + std::to_string(ref.ObjectNumber) + " refers to itself");
            TzpPDFObjectPtr result;
            // An unresolvable reference yields null, which the enclosing array or dictionary
            // receives as its item.
            if (TzpPDFIndirectObject* stored = FindStored(ref.ObjectNumber, 0)) {
                result = ResolveDeepAt(stored->Value.get(), depth + 1, budget, path);
            } else if (auto read = ReadObjectByNumber(ref.ObjectNumber)) {
                result = ResolveDeepAt(read->Value.get(), depth + 1, budget, path);
            }
            // Removed after copying so that later siblings may refer to the same object again.
            path.erase(ref.ObjectNumber);
            return result;
        }
        case TzpPDFObjectType::IndirectObject:
            return ResolveDeepAt(static_cast<const TzpPDFIndirectObject*>(object)->Value.get(), depth + 1, budget, path);
        default: return object->Clone();
    }
}

void TzpCustomPDFDocument::ChargeCopies(const TzpPDFObject* object) {
    // FCopiesLeft is shared by every call and is charged before the check. Once it is negative it
    // stays negative, so each later call throws as well.
    FCopiesLeft -= ObjectCount(object);
    if (FCopiesLeft < 0)
        throw ELimitExceeded(LimitMessage("objects copied while reading the catalog", kMaxCatalogCopies));
}

// Charges the whole nested size of object (see ObjectCount) before cloning it. Null costs nothing.
TzpPDFObjectPtr TzpCustomPDFDocument::BudgetedCopy(const TzpPDFObject* object) {
    if (!object) return nullptr;
    ChargeCopies(object);
    return object->Clone();
}

// Reads every object referenced from object, and from objects it stores in turn, into the store.
// The walk uses an explicit stack. Running restores FPreloading to its previous value on every
// exit, exceptions included. While the flag is set, ReadIndirectObjectAt leaves stream
// dictionaries to this loop instead of walking them itself.
void TzpCustomPDFDocument::PreloadReferences(TzpPDFObject* object) {
    if (!object) return;
    struct Running {
        bool& flag;
        bool previous;
        ~Running() { flag = previous; }
    } running{FPreloading, FPreloading};
    FPreloading = true;

    std::vector<TzpPDFObject*> pending{object};
    // Numbers below 1 are warned about and skipped. An already stored target only counts one more
    // use. A stored stream is walked through its dictionary alone.
    auto visitReference = [&](const TzpPDFIndirectReference& ref) {
        if (ref.ObjectNumber < 1) {
            Warning(FormatMessage("Invalid Object number in PDF (%d)", ref.ObjectNumber));
            return;
        }
        if (FindStored(ref.ObjectNumber, ref.Generation)) return;
        std::unique_ptr<TzpPDFIndirectObject> read = ReadObjectByNumber(ref.ObjectNumber);
        // An object filed under another number or generation than the
        // reference names is walked once only.
        if (!read || FStore->Find(read->Key())) return;
        ++read->UseCount;
        TzpPDFObject* value = read->Value.get();
        FStore->Add(std::move(read));
        if (auto* stream = Cast<TzpPDFStreamObject>(value))
            pending.push_back(stream->Dict.get());
        else if (value)
            pending.push_back(value);
    };

    while (!pending.empty()) {
        TzpPDFObject* current = pending.back();
        pending.pop_back();
        switch (current->ObjectType()) {
            case TzpPDFObjectType::Array: {
                auto& array = *static_cast<TzpPDFArrayObject*>(current);
                for (int i = 0; i < array.Count(); ++i) {
                    TzpPDFObject* item = array.Item(i);
                    if (!item) continue;
                    // Inside arrays, streams are only warned about and not walked; scalars are
                    // ignored.
                    if (item->IsReference())
                        visitReference(*static_cast<TzpPDFIndirectReference*>(item));
                    else if (item->IsStream())
                        Warning("Stream Object found inside Array!");
                    else if (item->IsArray() || item->IsDictionary())
                        pending.push_back(item);
                }
                break;
            }
            case TzpPDFObjectType::Dictionary: {
                auto& dict = *static_cast<TzpPDFDictObject*>(current);
                for (int i = 0; i < dict.Count(); ++i) {
                    TzpPDFObject* value = dict.Value(i);
                    if (!value) continue;
                    const std::string& key = dict.Key(i)->Value;
                    // A /Dest or /D given as a name or string is replaced by a budgeted copy of
                    // the named destination array, charged against FCopiesLeft. Example: /Dest
                    // (chap1) becomes a copy of the array filed under chap1, and that copy is then
                    // walked like any array.
                    if ((key == "/Dest" || key == "/D") && (value->IsString() || value->IsName())) {
                        const std::string name = value->IsName() ? static_cast<TzpPDFNameObject*>(value)->GetName()
                                                                 : static_cast<TzpPDFStringObject*>(value)->GetBytes();
                        if (const TzpPDFArrayObject* dest = FindNamedDest(name)) {
                            dict.SetValueAt(i, BudgetedCopy(dest));
                            // Read again because SetValueAt put a new object in slot i.
                            value = dict.Value(i);
                        }
                    }
                    if (value->IsReference())
                        visitReference(*static_cast<TzpPDFIndirectReference*>(value));
                    else if (value->IsArray() || value->IsDictionary())
                        pending.push_back(value);
                    else if (auto* stream = Cast<TzpPDFStreamObject>(value))
                        pending.push_back(stream->Dict.get());
                }
                break;
            }
            case TzpPDFObjectType::Stream:
                pending.push_back(static_cast<TzpPDFStreamObject*>(current)->Dict.get());
                break;
            case TzpPDFObjectType::IndirectReference:  // the object given is itself a reference
                visitReference(*static_cast<TzpPDFIndirectReference*>(current));
                break;
            case TzpPDFObjectType::IndirectObject:
                // A null value is not pushed, so nothing on the stack is null when it is popped.
                if (TzpPDFObject* value = static_cast<TzpPDFIndirectObject*>(current)->Value.get())
                    pending.push_back(value);
                break;
            default: break;
        }
    }
}

std::unique_ptr<TzpMemoryStream> TzpCustomPDFDocument::DecodeStream(const TzpPDFStreamObject& stream) {
    // A stream without data decodes to an empty memory stream.
    if (!stream.Data) return std::make_unique<TzpMemoryStream>();
    std::unique_ptr<TzpPDFArrayObject> owned;
    // owned keeps alive a filter array that was resolved but not stored, until decoding is done.
    // Output is capped at MaxStreamSize.
    TzpPDFArrayObject* filters = FStore->ResolveArray(stream.Dict->Lookup("/Filter"), owned);
    return DecodeStreamData(*stream.Data, filters, MaxStreamSize);
}

}  // namespace tolvane
