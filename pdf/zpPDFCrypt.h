// The standard security handler on the reading side: permissions, the
// document's published encryption settings, and the decryptor that checks a
// password against the encryption dictionary and then decrypts every string
// and stream read from the file.
//
// Revisions 2 and 3 use RC4 with MD5-derived keys; revision 4 adds crypt
// filters (RC4 or AES-128); revisions 5 and 6 use AES-256 with SHA-2 password
// hashes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane {

enum class TzpPDFEncryptionLevel : std::uint8_t {
    el40bit = 0,
    el128bit = 1,
    elAES128 = 2,
    elAES256 = 3,
};

enum class TzpUserPermissionsType : std::uint8_t {
    AllowCopy = 0,
    AllowModify = 1,
    AllowPrint = 2,
    AllowAnnotation = 3,
    AllowFormFill = 4,
    AllowAccessibility = 5,
    AllowDocAssembly = 6,
    AllowHighResPrint = 7,
};

// A set of TzpUserPermissionsType; bit i stands for the member of value i.
class TzpUserPermissions {
public:
    constexpr TzpUserPermissions() = default;
    constexpr TzpUserPermissions(std::initializer_list<TzpUserPermissionsType> members) {
        for (const auto member : members) Include(member);
    }
    static constexpr TzpUserPermissions FromBits(std::uint8_t bits) {
        TzpUserPermissions set;
        set.FBits = bits;
        return set;
    }
    static constexpr TzpUserPermissions All() { return FromBits(0xFF); }

    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool Contains(TzpUserPermissionsType member) const { return (FBits & Mask(member)) != 0; }
    constexpr void Include(TzpUserPermissionsType member) { FBits = static_cast<std::uint8_t>(FBits | Mask(member)); }
    constexpr void Exclude(TzpUserPermissionsType member) { FBits = static_cast<std::uint8_t>(FBits & ~Mask(member)); }
    constexpr bool operator==(const TzpUserPermissions&) const = default;

private:
    static constexpr std::uint8_t Mask(TzpUserPermissionsType member) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(member));
    }
    std::uint8_t FBits = 0;
};

// The document's published Encryption. After a file was opened with its user
// password, changes are no longer allowed: every setter raises Exception
// "User cannot change encryption settings" and OwnerPassword reads empty.
class TzpPDFEncryptionSettings {
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TzpPDFEncryptionLevel Level() const { return FLevel; }
    void SetLevel(TzpPDFEncryptionLevel value);
    std::string OwnerPassword() const { return FAllowChanges ? FOwnerPassword : std::string(); }
    void SetOwnerPassword(std::string value);
    const std::string& UserPassword() const { return FUserPassword; }
    void SetUserPassword(std::string value);
    TzpUserPermissions UserPermissions() const { return FUserPermissions; }
    void SetUserPermissions(TzpUserPermissions value);

    bool AllowChanges() const { return FAllowChanges; }
    // The owner password kept for the writing side, which re-encrypts with it
    // even while OwnerPassword reads empty.
    const std::string& StoredOwnerPassword() const { return FOwnerPassword; }
    // Back to the construction state (a new or cleared document).
    void Reset() { *this = TzpPDFEncryptionSettings(); }

private:
    friend class TzpPDFDecrypt;
    void CheckChangesAllowed() const;

    bool FEnabled = false;
    TzpPDFEncryptionLevel FLevel = TzpPDFEncryptionLevel::el128bit;
    std::string FOwnerPassword;
    std::string FUserPassword;
    TzpUserPermissions FUserPermissions = TzpUserPermissions::All();
    bool FAllowChanges = true;
};

// How one kind of data (strings or streams) is encrypted.
enum class TzpCryptMethod : std::uint8_t {
    None,   // the Identity crypt filter: data is stored in the clear
    RC4,
    AESV2,  // AES-128-CBC with a per-object key
    AESV3,  // AES-256-CBC with the file key
};

// What the reading and writing sides share: level, revision, key length,
// file identifier, the O and U keys and the permission bytes.
class TzpBasePDFCrypt {
public:
    TzpBasePDFCrypt() = default;
    virtual ~TzpBasePDFCrypt() = default;
    TzpBasePDFCrypt(const TzpBasePDFCrypt&) = delete;
    TzpBasePDFCrypt& operator=(const TzpBasePDFCrypt&) = delete;

    // Sets the level with its usual revision and key length: el40bit is
    // revision 2 with 5 bytes, el128bit revision 3 and elAES128 revision 4
    // with 16 bytes, elAES256 revision 6 with 32 bytes.
    void SetLevel(TzpPDFEncryptionLevel level);
    TzpPDFEncryptionLevel Level() const { return FLevel; }
    int Revision() const { return FRevision; }
    // Length of the file key in bytes.
    int KeyLength() const { return FKeyLength; }

    // Text longer than 31 bytes is read as hexadecimal digits, shorter text
    // as bytes; either way it must come to 16 bytes, else Exception
    // "Invalid FileId.".
    void SetFileId(std::string_view text);
    // The identifier's bytes as they are: real files carry identifiers of
    // other lengths than 16, hashed all the same.
    void SetFileIdBytes(std::string_view bytes);
    const std::string& FileId() const { return FFileId; }

    // value is a string object's Value with its delimiters; empty stands for a
    // missing string and raises Exception "Invalid Owner Key." or
    // "Invalid User Key.". Up to 48 bytes are kept (revisions 5 and 6 use
    // 48, the others 32).
    void SetOwnerKey(std::string_view value);
    void SetUserKey(std::string_view value);
    const std::string& OwnerKey() const { return FOwnerKey; }
    const std::string& UserKey() const { return FUserKey; }

    // The /P value: its two low bytes, then 0xFF 0xFF when it is negative or
    // above 65535 (the unsigned form of a negative 32-bit value), else 0 0.
    void SetPermissionBits(std::int64_t p);
    const std::array<std::uint8_t, 4>& PermissionBytes() const { return FPermissionBytes; }

    TzpUserPermissions Permissions() const { return FPermissions; }
    // Narrows the permission set to what the permission bytes grant; the
    // bits 256 to 2048 count from revision 3 on.
    void ApplyPermissions();
    // The set ApplyPermissions would give, without changing anything.
    TzpUserPermissions PermissionsFromBits() const;

    // The 32-byte password pad string.
    static const std::string& PadString();
    // The password's first 32 bytes filled up from the pad string.
    static std::string PadPassword(std::string_view password);

protected:
    void SetRevision(int revision) { FRevision = revision; }
    void SetKeyLength(int bytes) { FKeyLength = bytes; }
    void SetPermissions(TzpUserPermissions permissions) { FPermissions = permissions; }

private:
    static std::string ReadKeyString(std::string_view value);

    TzpPDFEncryptionLevel FLevel = TzpPDFEncryptionLevel::el128bit;
    int FRevision = 3;
    int FKeyLength = 16;
    std::string FFileId;
    std::string FOwnerKey;
    std::string FUserKey;
    TzpUserPermissions FPermissions = TzpUserPermissions::All();
    std::array<std::uint8_t, 4> FPermissionBytes{};
};

class TzpPDFDecrypt final : public TzpBasePDFCrypt {
public:
    TzpPDFDecrypt() = default;

    // Builds a decryptor from a resolved encryption dictionary and the
    // trailer's /ID array (may be none). Raises Exception "Invalid FileId.",
    // "Invalid Owner Key.", "Invalid User Key." or EInvalidPermission.
    static std::unique_ptr<TzpPDFDecrypt> FromEncryptDict(const TzpPDFDictObject& encrypt,
                                                          const TzpPDFArrayObject* id);

    // Tries Password as the owner password, then as the user password, and
    // fills settings accordingly; false for a wrong password.
    bool CheckPassword(TzpPDFEncryptionSettings& settings, const std::string& password);
    // On success the file key is set. Revisions 5 and 6 cannot derive the
    // user password and give it empty.
    bool TestOwnerPassword(const std::string& password, std::string& derivedUserPassword);
    bool TestUserPassword(const std::string& password);

    // Decrypt a string's bytes or a stream's data of the given object in
    // place; AES data loses its 16-byte IV and padding. Nothing happens
    // before a password was accepted or when the data is not encrypted.
    void DecryptBytes(std::string& buffer, std::int32_t objectNumber, std::int32_t generation) const;
    void DecryptStreamData(TzpMemoryStream& stream, std::int32_t objectNumber, std::int32_t generation) const;
    // The same with the method of a stream's own crypt filter.
    void DecryptStreamData(TzpMemoryStream& stream, std::int32_t objectNumber, std::int32_t generation,
                           TzpCryptMethod method) const;

    bool IsOwner() const { return FIsOwner; }
    const std::string& FileKey() const { return FFileKey; }
    TzpCryptMethod StreamMethod() const { return FStreamMethod; }
    TzpCryptMethod StringMethod() const { return FStringMethod; }
    // The method of the crypt filter /CF defines under name; /Identity is
    // None, and a name /CF lacks falls back to the stream method.
    TzpCryptMethod FilterMethod(std::string_view name) const;
    bool DecryptsStreams() const { return FStreamMethod != TzpCryptMethod::None; }
    bool DecryptsStrings() const { return FStringMethod != TzpCryptMethod::None; }
    // False when /Type /Metadata streams are stored in the clear.
    bool EncryptMetadata() const { return FEncryptMetadata; }

private:
    void ReadLevel(const TzpPDFDictObject& encrypt);
    void ReadCryptFilters(const TzpPDFDictObject& encrypt, int version);

    // Revisions 2 to 4.
    std::string ComputeFileKey(const std::string& password) const;
    bool CheckUserKey(const std::string& fileKey) const;
    std::string ObjectKey(std::int32_t objectNumber, std::int32_t generation, bool aes) const;
    // Revisions 5 and 6 (AES-256).
    bool TestOwnerPasswordAES256(const std::string& password);
    bool TestUserPasswordAES256(const std::string& password);
    bool TestOwnerPasswordAES256Prepared(const std::string& password);
    bool TestUserPasswordAES256Prepared(const std::string& password);
    void Decrypt(TzpCryptMethod method, std::string& data, std::int32_t objectNumber,
                 std::int32_t generation) const;

    std::string FFileKey;
    bool FIsOwner = false;
    bool FEncryptMetadata = true;
    TzpCryptMethod FStreamMethod = TzpCryptMethod::RC4;
    TzpCryptMethod FStringMethod = TzpCryptMethod::RC4;
    // The methods of the crypt filters /CF defines, by name.
    std::vector<std::pair<std::string, TzpCryptMethod>> FNamedMethods;
    std::string FOwnerEncryptedKey;  // /OE
    std::string FUserEncryptedKey;   // /UE
};

// AES helpers of the decryptor (OpenSSL underneath).
namespace crypt {
// data is a 16-byte IV followed by the CBC ciphertext. Gives the plain text
// without its PKCS#7 padding; bad padding is kept, a trailing partial block
// dropped, data shorter than 16 bytes gives empty.
std::string AESDecryptData(std::string_view key, std::string_view data);
// CBC without padding under a zero IV (unwrapping /OE and /UE); size must be
// a multiple of 16.
std::string AESDecryptNoIV(std::string_view key, std::string_view data);
// The password hash of revision 6 (SHA-256/384/512 rounds); revision 5 is
// one SHA-256.
std::string HashR6(std::string_view password, std::string_view salt, std::string_view userKey);
std::string SHA256(std::string_view data);
// The password prepared with SASLprep (RFC 4013), as revision 6 hashes it;
// text the profile refuses is given back unchanged.
std::string SaslPrep(std::string_view utf8);
// A random owner password (32 hexadecimal digits) for documents opened with
// their user password.
std::string GeneratePassword();
}  // namespace crypt

}  // namespace tolvane
