#include "pdf/zpPDFObjects.h"

#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

std::string_view TzpPDFObject::TypeName() const {
    switch (FType) {
        case TzpPDFObjectType::Boolean: return "Boolean Object";
        case TzpPDFObjectType::Integer: return "Integer Object";
        case TzpPDFObjectType::Int64: return "Int64 Object";
        case TzpPDFObjectType::Real: return "Real Object";
        case TzpPDFObjectType::String: return "String Object";
        case TzpPDFObjectType::Name: return "Name Object";
        case TzpPDFObjectType::Array: return "Array Object";
        case TzpPDFObjectType::Dictionary: return "Dictionary Object";
        case TzpPDFObjectType::Stream: return "Stream Object";
        case TzpPDFObjectType::Null: return "Null Object";
        case TzpPDFObjectType::IndirectReference: return "IndirectReference Object";
        case TzpPDFObjectType::IndirectObject: return "Indirect Object";
    }
    return "Object";
}

std::string TzpPDFStringObject::GetText() const {
    if (Value.size() < 2) return {};
    return Value.substr(1, Value.size() - 2);
}

std::u16string TzpPDFStringObject::GetWideText() const {
    if (IsHex) return HexTextToWide(GetText());
    return AnsiToWide(GetText());
}

std::string TzpPDFStringObject::GetBytes() const {
    return IsHex ? HexToBytes(GetText()) : GetText();
}

TzpPDFObjectPtr TzpPDFArrayObject::Clone() const {
    auto copy = std::make_unique<TzpPDFArrayObject>();
    copy->FItems.reserve(FItems.size());
    for (const auto& item : FItems) copy->FItems.push_back(item ? item->Clone() : nullptr);
    return copy;
}

void TzpPDFArrayObject::Add(std::int32_t value) { Add(std::make_unique<TzpPDFIntegerObject>(value)); }

TzpPDFObject* TzpPDFArrayObject::Item(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(i)].get();
}

void TzpPDFArrayObject::Insert(int i, TzpPDFObjectPtr object) {
    if (i < 0 || i > Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    FItems.insert(FItems.begin() + i, std::move(object));
}

TzpPDFObjectPtr TzpPDFArrayObject::Replace(int i, TzpPDFObjectPtr object) {
    if (i < 0 || i >= Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    std::swap(FItems[static_cast<std::size_t>(i)], object);
    return object;
}

TzpPDFObjectPtr TzpPDFDictObject::Clone() const {
    auto copy = std::make_unique<TzpPDFDictObject>();
    copy->FKeys.reserve(FKeys.size());
    copy->FValues.reserve(FValues.size());
    for (std::size_t i = 0; i < FKeys.size(); ++i) {
        copy->FKeys.emplace_back(FKeys[i].Value);
        copy->FValues.push_back(FValues[i] ? FValues[i]->Clone() : nullptr);
    }
    return copy;
}

void TzpPDFDictObject::Add(std::unique_ptr<TzpPDFNameObject> key, TzpPDFObjectPtr value) {
    Add(std::move(key->Value), std::move(value));
}

void TzpPDFDictObject::Add(std::string key, TzpPDFObjectPtr value) {
    FKeys.emplace_back(std::move(key));
    FValues.push_back(std::move(value));
}

void TzpPDFDictObject::AddName(std::string_view key, std::string_view name) {
    if (name.empty()) return;
    Add(key, std::make_unique<TzpPDFNameObject>(std::string(name)));
}

void TzpPDFDictObject::AddInteger(std::string_view key, std::int32_t value) {
    Add(key, std::make_unique<TzpPDFIntegerObject>(value));
}

void TzpPDFDictObject::AddInt64(std::string_view key, std::int64_t value) {
    Add(key, std::make_unique<TzpPDFInt64Object>(value));
}

void TzpPDFDictObject::AddReal(std::string_view key, double value) {
    Add(key, std::make_unique<TzpPDFRealObject>(value));
}

const TzpPDFNameObject* TzpPDFDictObject::Key(int i) const {
    if (i < 0 || i >= Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    return &FKeys[static_cast<std::size_t>(i)];
}

TzpPDFObject* TzpPDFDictObject::Value(int i) const {
    if (i < 0 || i >= Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    return FValues[static_cast<std::size_t>(i)].get();
}

int TzpPDFDictObject::IndexOf(std::string_view key) const {
    for (std::size_t i = 0; i < FKeys.size(); ++i)
        if (FKeys[i].Value == key) return static_cast<int>(i);
    return -1;
}

TzpPDFObject* TzpPDFDictObject::Lookup(std::string_view key) const {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : FValues[static_cast<std::size_t>(i)].get();
}

void TzpPDFDictObject::Delete(int i) {
    if (i < 0 || i >= Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    FKeys.erase(FKeys.begin() + i);
    FValues.erase(FValues.begin() + i);
}

void TzpPDFDictObject::Remove(std::string_view key) {
    const int i = IndexOf(key);
    if (i >= 0) Delete(i);
}

void TzpPDFDictObject::SetValue(std::string_view key, TzpPDFObjectPtr value) {
    const int i = IndexOf(key);
    if (i >= 0)
        FValues[static_cast<std::size_t>(i)] = std::move(value);
    else
        Add(key, std::move(value));
}

void TzpPDFDictObject::SetValue(const TzpPDFNameObject& key, TzpPDFObjectPtr value) {
    SetValue(key.Value, std::move(value));
}

void TzpPDFDictObject::SetName(std::string_view key, std::string_view name) {
    SetValue(key, std::make_unique<TzpPDFNameObject>(std::string(name)));
}

void TzpPDFDictObject::SetBoolean(std::string_view key, bool value) {
    SetValue(key, std::make_unique<TzpPDFBooleanObject>(value));
}

TzpPDFObjectPtr TzpPDFDictObject::SetValueAt(int i, TzpPDFObjectPtr value) {
    if (i < 0 || i >= Count()) throw EInvalidIndex("Index Out Of Bounds!");
    std::swap(FValues[static_cast<std::size_t>(i)], value);
    return value;
}

TzpPDFObjectPtr TzpPDFDictObject::TakeValue(int i) {
    if (i < 0 || i >= Count()) throw EListError(FormatMessage(msg::ListIndexOutOfBounds, i));
    return std::move(FValues[static_cast<std::size_t>(i)]);
}

void TzpPDFDictObject::Merge(const TzpPDFDictObject* other) {
    if (!other) return;
    for (int i = 0; i < other->Count(); ++i) {
        const TzpPDFObject* value = other->Value(i);
        SetValue(other->Key(i)->Value, value ? value->Clone() : nullptr);
    }
}

TzpPDFObjectPtr TzpPDFStreamObject::Clone() const {
    std::unique_ptr<TzpPDFDictObject> dict;
    if (Dict) dict.reset(static_cast<TzpPDFDictObject*>(Dict->Clone().release()));
    std::unique_ptr<TzpMemoryStream> data;
    if (Data) data = std::make_unique<TzpMemoryStream>(Data->Data());
    return std::make_unique<TzpPDFStreamObject>(std::move(dict), std::move(data));
}

TzpPDFIndirectReference::TzpPDFIndirectReference(const TzpPDFIndirectObject& object)
    : TzpPDFIndirectReference(object.DocumentId, object.ObjectNumber, object.Generation) {}

TzpPDFObjectPtr TzpPDFIndirectObject::Clone() const {
    auto copy = std::make_unique<TzpPDFIndirectObject>(DocumentId, ObjectNumber, Generation,
                                                       Value ? Value->Clone() : nullptr);
    copy->UseCount = UseCount;
    return copy;
}

}  // namespace tolvane
