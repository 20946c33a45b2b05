// The PDF object family: every value read from a file. Containers own what
// they hold; references to other indirect objects are values, never pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpMemoryStream.h"

namespace tolvane {

enum class TzpPDFObjectType : std::uint8_t {
    Boolean = 0,
    Integer = 1,
    Int64 = 2,
    Real = 3,
    String = 4,
    Name = 5,
    Array = 6,
    Dictionary = 7,
    Stream = 8,
    Null = 9,
    IndirectReference = 10,
    IndirectObject = 11,
};

class TzpPDFObject;
using TzpPDFObjectPtr = std::unique_ptr<TzpPDFObject>;

class TzpPDFObject {
public:
    virtual ~TzpPDFObject() = default;
    TzpPDFObject(const TzpPDFObject&) = delete;
    TzpPDFObject& operator=(const TzpPDFObject&) = delete;

    TzpPDFObjectType ObjectType() const { return FType; }
    // A new, independent deep copy owned by the caller.
    virtual TzpPDFObjectPtr Clone() const = 0;
    std::string_view TypeName() const;

    bool IsBoolean() const { return FType == TzpPDFObjectType::Boolean; }
    bool IsInteger() const { return FType == TzpPDFObjectType::Integer; }
    bool IsInt64() const { return FType == TzpPDFObjectType::Int64; }
    bool IsReal() const { return FType == TzpPDFObjectType::Real; }
    bool IsString() const { return FType == TzpPDFObjectType::String; }
    bool IsName() const { return FType == TzpPDFObjectType::Name; }
    bool IsArray() const { return FType == TzpPDFObjectType::Array; }
    bool IsDictionary() const { return FType == TzpPDFObjectType::Dictionary; }
    bool IsStream() const { return FType == TzpPDFObjectType::Stream; }
    bool IsNull() const { return FType == TzpPDFObjectType::Null; }
    bool IsReference() const { return FType == TzpPDFObjectType::IndirectReference; }
    bool IsIndirectObject() const { return FType == TzpPDFObjectType::IndirectObject; }
    // An integer, 64-bit integer or real.
    bool IsNumber() const { return IsInteger() || IsInt64() || IsReal(); }

protected:
    explicit TzpPDFObject(TzpPDFObjectType type) : FType(type) {}

private:
    const TzpPDFObjectType FType;
};

// Checked downcast: raises EInvalidCast ("Invalid class typecast") when the
// object is not of the wanted class; none stays none.
template <typename T>
T* As(TzpPDFObject* object);
template <typename T>
const T* As(const TzpPDFObject* object);
// Unchecked-kind downcast that gives none for another kind.
template <typename T>
T* Cast(TzpPDFObject* object) {
    return object && object->ObjectType() == T::Kind ? static_cast<T*>(object) : nullptr;
}
template <typename T>
const T* Cast(const TzpPDFObject* object) {
    return object && object->ObjectType() == T::Kind ? static_cast<const T*>(object) : nullptr;
}

class TzpPDFBooleanObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Boolean;
    explicit TzpPDFBooleanObject(bool value) : TzpPDFObject(Kind), Value(value) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFBooleanObject>(Value); }
    bool Value;
};

class TzpPDFIntegerObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Integer;
    explicit TzpPDFIntegerObject(std::int32_t value) : TzpPDFObject(Kind), Value(value) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFIntegerObject>(Value); }
    std::int32_t Value;
};

class TzpPDFInt64Object final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Int64;
    explicit TzpPDFInt64Object(std::int64_t value) : TzpPDFObject(Kind), Value(value) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFInt64Object>(Value); }
    std::int64_t Value;
};

class TzpPDFRealObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Real;
    explicit TzpPDFRealObject(double value) : TzpPDFObject(Kind), Value(value) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFRealObject>(Value); }
    double Value;
};

// Value holds the string with its delimiters: "(" bytes ")" for a literal
// string (escapes resolved), "<" digits ">" with IsHex for a hexadecimal one.
class TzpPDFStringObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::String;
    explicit TzpPDFStringObject(std::string value, bool isHex = false)
        : TzpPDFObject(Kind), Value(std::move(value)), IsHex(isHex) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFStringObject>(Value, IsHex); }

    // Value without its first and last byte.
    std::string GetText() const;
    // The string as UTF-16: hexadecimal digits by the hexadecimal text rules,
    // literal bytes through the ANSI code page.
    std::u16string GetWideText() const;
    // The string's bytes: literal bytes as they are, hexadecimal digits decoded.
    std::string GetBytes() const;

    std::string Value;
    bool IsHex;
};

// Value keeps the leading "/"; "#" sequences are not decoded.
class TzpPDFNameObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Name;
    explicit TzpPDFNameObject(std::string value) : TzpPDFObject(Kind), Value(std::move(value)) {}
    // Names are held by value as dictionary keys.
    TzpPDFNameObject(TzpPDFNameObject&& other) noexcept : TzpPDFObject(Kind), Value(std::move(other.Value)) {}
    TzpPDFNameObject& operator=(TzpPDFNameObject&& other) noexcept {
        Value = std::move(other.Value);
        return *this;
    }
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFNameObject>(Value); }
    // The name without its slash.
    std::string GetName() const { return Value.empty() ? std::string() : Value.substr(1); }
    std::string Value;
};

class TzpPDFNullObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Null;
    TzpPDFNullObject() : TzpPDFObject(Kind) {}
    TzpPDFObjectPtr Clone() const override { return std::make_unique<TzpPDFNullObject>(); }
};

class TzpPDFArrayObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Array;
    TzpPDFArrayObject() : TzpPDFObject(Kind) {}
    TzpPDFObjectPtr Clone() const override;

    void Add(TzpPDFObjectPtr object) { FItems.push_back(std::move(object)); }
    void Add(std::int32_t value);
    int Count() const { return static_cast<int>(FItems.size()); }
    // The element at i, or none outside 0 .. Count - 1.
    TzpPDFObject* Item(int i) const;
    void Insert(int i, TzpPDFObjectPtr object);
    // Replaces the element at i and hands the old one to the caller.
    TzpPDFObjectPtr Replace(int i, TzpPDFObjectPtr object);

private:
    std::vector<TzpPDFObjectPtr> FItems;
};

class TzpPDFDictObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Dictionary;
    TzpPDFDictObject() : TzpPDFObject(Kind) {}
    TzpPDFObjectPtr Clone() const override;

    // Appends without looking for an existing key (duplicates are kept).
    void Add(std::unique_ptr<TzpPDFNameObject> key, TzpPDFObjectPtr value);
    void Add(std::string key, TzpPDFObjectPtr value);
    void Add(std::string_view key, TzpPDFObjectPtr value) { Add(std::string(key), std::move(value)); }
    void Add(const char* key, TzpPDFObjectPtr value) { Add(std::string(key), std::move(value)); }
    void AddName(std::string_view key, std::string_view name);  // nothing for an empty name
    void AddInteger(std::string_view key, std::int32_t value);
    void AddInt64(std::string_view key, std::int64_t value);
    void AddReal(std::string_view key, double value);

    int Count() const { return static_cast<int>(FKeys.size()); }
    const TzpPDFNameObject* Key(int i) const;
    TzpPDFObject* Value(int i) const;
    // First index whose key equals the text byte for byte (slash included), or -1.
    int IndexOf(std::string_view key) const;
    TzpPDFObject* Lookup(std::string_view key) const;

    void Delete(int i);
    void Remove(std::string_view key);
    // Replaces the value of an existing key (destroying the old one) or appends.
    void SetValue(std::string_view key, TzpPDFObjectPtr value);
    void SetValue(const TzpPDFNameObject& key, TzpPDFObjectPtr value);
    void SetName(std::string_view key, std::string_view name);
    void SetBoolean(std::string_view key, bool value);
    // Replaces the value at an index and hands the old one to the caller;
    // raises EInvalidIndex ("Index Out Of Bounds!") at or beyond Count.
    TzpPDFObjectPtr SetValueAt(int i, TzpPDFObjectPtr value);
    // Hands the value at i to the caller, leaving none in its place.
    TzpPDFObjectPtr TakeValue(int i);
    // SetValue with a clone of every entry of the other dictionary.
    void Merge(const TzpPDFDictObject* other);

private:
    std::vector<TzpPDFNameObject> FKeys;
    std::vector<TzpPDFObjectPtr> FValues;
};

class TzpPDFStreamObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::Stream;
    explicit TzpPDFStreamObject(std::unique_ptr<TzpPDFDictObject> dict,
                                std::unique_ptr<TzpMemoryStream> data = nullptr)
        : TzpPDFObject(Kind), Dict(std::move(dict)), Data(std::move(data)) {}
    TzpPDFObjectPtr Clone() const override;

    std::unique_ptr<TzpPDFDictObject> Dict;
    std::unique_ptr<TzpMemoryStream> Data;  // none until read
};

// The identity of an indirect object: the exact triple, never a computed key.
struct TzpObjectKey {
    std::int32_t DocumentId = 0;
    std::int32_t Number = 0;
    std::int32_t Generation = 0;
    bool operator==(const TzpObjectKey&) const = default;
};

class TzpPDFIndirectReference final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::IndirectReference;
    TzpPDFIndirectReference(std::int32_t documentId, std::int32_t number, std::int32_t generation)
        : TzpPDFObject(Kind), DocumentId(documentId), ObjectNumber(number), Generation(generation) {}
    explicit TzpPDFIndirectReference(const class TzpPDFIndirectObject& object);
    TzpPDFObjectPtr Clone() const override {
        return std::make_unique<TzpPDFIndirectReference>(DocumentId, ObjectNumber, Generation);
    }
    TzpObjectKey Key() const { return {DocumentId, ObjectNumber, Generation}; }

    std::int32_t DocumentId;
    std::int32_t ObjectNumber;
    std::int32_t Generation;
};

class TzpPDFIndirectObject final : public TzpPDFObject {
public:
    static constexpr TzpPDFObjectType Kind = TzpPDFObjectType::IndirectObject;
    TzpPDFIndirectObject(std::int32_t documentId, std::int32_t number, std::int32_t generation,
                         TzpPDFObjectPtr value)
        : TzpPDFObject(Kind), DocumentId(documentId), ObjectNumber(number), Generation(generation),
          Value(std::move(value)) {}
    TzpPDFObjectPtr Clone() const override;
    TzpObjectKey Key() const { return {DocumentId, ObjectNumber, Generation}; }

    std::int32_t DocumentId;
    std::int32_t ObjectNumber;
    std::int32_t Generation;
    TzpPDFObjectPtr Value;
    // How often the reader handed this object out; the editing side reads it.
    int UseCount = 0;
};

}  // namespace tolvane

#include "pdf/zpPDFObjects_cast.h"
