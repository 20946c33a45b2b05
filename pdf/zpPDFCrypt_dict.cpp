// Reading the encryption dictionary into a decryptor: file identifier, O, U
// and P, then revision, key length and crypt filters.
#include <algorithm>
#include <optional>

#include "pdf/zpPDFCrypt.h"
#include "pdf/zpPDFValues.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

// The encryption dictionary is read as written: a reference in it is not
// followed (the readers get no store).
namespace pv = pdfvalues;

std::optional<std::int64_t> IntegerEntry(const TzpPDFDictObject& dict, std::string_view key) {
    return pv::IntegerOf(nullptr, dict.Lookup(key));
}

// The string's Value with delimiters, empty when the entry is no string.
std::string StringValue(const TzpPDFDictObject& dict, std::string_view key) {
    const auto* string = Cast<TzpPDFStringObject>(dict.Lookup(key));
    return string ? string->Value : std::string();
}

// The name with its slash, empty when the entry is no name.
std::string_view NameEntry(const TzpPDFDictObject& dict, std::string_view key) {
    return pv::NameOf(nullptr, dict.Lookup(key));
}

// A key size in bits (or in bytes when 16 or less, as some writers put it in
// crypt filters) as a byte count in 5 .. 16.
int KeyBytesFromLength(std::int64_t length) {
    const std::int64_t bits = (length > 0 && length <= 16) ? length * 8 : length;
    return static_cast<int>(std::clamp<std::int64_t>(bits / 8, 5, 16));
}

// The method of the crypt filter called name (StmF or StrF). A name the /CF
// dictionary does not define, like /Identity, leaves the data in the clear.
TzpCryptMethod MethodOfFilter(const TzpPDFDictObject* filters, std::string_view name, int revision) {
    if (name.size() < 2 || name == "/Identity" || !filters) return TzpCryptMethod::None;
    const auto* filter = Cast<TzpPDFDictObject>(filters->Lookup(name));
    if (!filter) return TzpCryptMethod::None;
    const std::string_view method = NameEntry(*filter, "/CFM");
    if (method == "/V2") return TzpCryptMethod::RC4;
    if (method == "/AESV2") return TzpCryptMethod::AESV2;
    // AES-256 needs the 32-byte key of revisions 5 and 6.
    if (method == "/AESV3") return revision >= 5 ? TzpCryptMethod::AESV3 : TzpCryptMethod::AESV2;
    return TzpCryptMethod::None;
}

}  // namespace

std::unique_ptr<TzpPDFDecrypt> TzpPDFDecrypt::FromEncryptDict(const TzpPDFDictObject& encrypt,
                                                              const TzpPDFArrayObject* id) {
    auto decrypt = std::make_unique<TzpPDFDecrypt>();
    decrypt->ReadLevel(encrypt);

    // Revisions 5 and 6 do not hash the file identifier.
    if (decrypt->Revision() < 5 && id && id->Count() > 0) {
        const auto* first = Cast<TzpPDFStringObject>(id->Item(0));
        if (!first) throw Exception("Invalid FileId.");
        decrypt->SetFileIdBytes(first->GetBytes());
    }
    decrypt->SetOwnerKey(StringValue(encrypt, "/O"));
    decrypt->SetUserKey(StringValue(encrypt, "/U"));
    const std::optional<std::int64_t> p = IntegerEntry(encrypt, "/P");
    if (!p) throw EInvalidPermission("Invalid permission in encryption dictionary");
    decrypt->SetPermissionBits(*p);

    if (decrypt->Revision() >= 5) {
        decrypt->FOwnerEncryptedKey = pv::StringBytesOf(nullptr, encrypt.Lookup("/OE")).substr(0, 32);
        decrypt->FUserEncryptedKey = pv::StringBytesOf(nullptr, encrypt.Lookup("/UE")).substr(0, 32);
    }
    return decrypt;
}

TzpCryptMethod TzpPDFDecrypt::FilterMethod(std::string_view name) const {
    if (name == "/Identity") return TzpCryptMethod::None;
    for (const auto& [filter, method] : FNamedMethods)
        if (filter == name) return method;
    return FStreamMethod;
}

void TzpPDFDecrypt::ReadLevel(const TzpPDFDictObject& encrypt) {
    const std::int64_t length = IntegerEntry(encrypt, "/Length").value_or(40);
    const std::optional<std::int64_t> revision = IntegerEntry(encrypt, "/R");
    const int version = static_cast<int>(std::clamp<std::int64_t>(IntegerEntry(encrypt, "/V").value_or(0), 0, 99));
    if (const auto flag = pv::BooleanOf(nullptr, encrypt.Lookup("/EncryptMetadata"))) FEncryptMetadata = *flag;

    if (!revision || *revision < 2 || *revision > 6) {
        // Without a known revision the key size decides: 40 bits is
        // revision 2, anything else revision 3 with a 16-byte key.
        SetLevel(length == 40 ? TzpPDFEncryptionLevel::el40bit : TzpPDFEncryptionLevel::el128bit);
        return;
    }
    switch (*revision) {
        case 2:
            SetLevel(TzpPDFEncryptionLevel::el40bit);
            break;
        case 3: {
            const int bytes = KeyBytesFromLength(length);
            SetLevel(bytes == 5 ? TzpPDFEncryptionLevel::el40bit : TzpPDFEncryptionLevel::el128bit);
            SetRevision(3);
            SetKeyLength(bytes);
            break;
        }
        case 4:
            ReadCryptFilters(encrypt, version);
            break;
        default:
            SetLevel(TzpPDFEncryptionLevel::elAES256);
            SetRevision(static_cast<int>(*revision));
            ReadCryptFilters(encrypt, version);
            break;
    }
}

void TzpPDFDecrypt::ReadCryptFilters(const TzpPDFDictObject& encrypt, int version) {
    const int revision = Revision() >= 5 ? Revision() : 4;
    const auto* filters = Cast<TzpPDFDictObject>(encrypt.Lookup("/CF"));
    if (version >= 4) {
        if (filters)
            for (int i = 0; i < filters->Count(); ++i)
                if (const auto* name = filters->Key(i); name && name->Value != "/Identity")
                    FNamedMethods.emplace_back(name->Value, MethodOfFilter(filters, name->Value, revision));
        FStreamMethod = MethodOfFilter(filters, NameEntry(encrypt, "/StmF"), revision);
        FStringMethod = MethodOfFilter(filters, NameEntry(encrypt, "/StrF"), revision);
    } else {
        FStreamMethod = FStringMethod = revision >= 5 ? TzpCryptMethod::AESV3 : TzpCryptMethod::RC4;
    }
    if (revision >= 5) return;  // SetLevel(elAES256) chose the 32-byte key

    const bool aes = FStreamMethod == TzpCryptMethod::AESV2 || FStringMethod == TzpCryptMethod::AESV2;
    int bytes = 16;
    if (!aes) {
        // The key size of the filter in use, else of the dictionary, else 128 bits.
        std::optional<std::int64_t> length;
        for (const char* key : {"/StmF", "/StrF"}) {
            const std::string_view name = NameEntry(encrypt, key);
            const auto* filter = filters && name.size() > 1 ? Cast<TzpPDFDictObject>(filters->Lookup(name)) : nullptr;
            if (filter && !length) length = IntegerEntry(*filter, "/Length");
        }
        if (!length) length = IntegerEntry(encrypt, "/Length");
        bytes = KeyBytesFromLength(length.value_or(128));
    }
    SetLevel(aes ? TzpPDFEncryptionLevel::elAES128
                 : (bytes == 5 ? TzpPDFEncryptionLevel::el40bit : TzpPDFEncryptionLevel::el128bit));
    SetRevision(4);
    SetKeyLength(bytes);
}

}  // namespace tolvane
