/*
 * Handles the standard security handler's keys. TzpBasePDFCrypt holds the values read from the
 * encryption dictionary: revision, key length, O and U keys, permission bytes and file ID.
 * TzpPDFDecrypt checks a password against them and then decrypts strings and streams.
 * CheckPassword tries the password as owner first and then as user, and a passing check stores the
 * file key, from which ObjectKey derives per-object keys. While FFileKey is empty, Decrypt leaves
 * data unchanged. TzpPDFEncryptionSettings accepts changes only while FAllowChanges is set, and
 * CheckPassword clears it for a user-only open.
 */
#include "pdf/zpPDFCrypt.h"

#include <algorithm>
#include <utility>

#include "pdf/zpMD5.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"
#include "pdf/zpRC4.h"

namespace tolvane {

namespace {

constexpr std::string_view kCannotChange = "User cannot change encryption settings";

// The first count bytes of data, filled up with zeros to count.
std::string FixedSize(std::string_view data, std::size_t count) {
    // Longer data is cut and shorter data is filled with zero bytes, so callers always get exactly
    // count bytes; the O and U values are fixed to 32 bytes this way.
    std::string out(data.substr(0, count));
    out.resize(count, '\0');
    return out;
}

std::string XorKey(std::string_view key, std::uint8_t value) {
    std::string out(key);
    for (char& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ value);
    return out;
}

// RC4 under key ^ 19, key ^ 18, ..., key ^ 0: undoes the twenty rounds with
// which revision 3 and later encrypt the O and U values.
std::string UndoTwentyRounds(std::string_view key, std::string data) {
    // RC4 is its own inverse, so applying the keys in descending order undoes encryption that
    // applied them in ascending order.
    for (int i = 19; i >= 0; --i) {
        TzpRC4 cipher(XorKey(key, static_cast<std::uint8_t>(i)));
        cipher.Apply(data);
    }
    return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// TzpPDFEncryptionSettings

void TzpPDFEncryptionSettings::CheckChangesAllowed() const {
    if (!FAllowChanges) throw Exception(std::string(kCannotChange));
}

void TzpPDFEncryptionSettings::SetEnabled(bool value) {
    CheckChangesAllowed();
    FEnabled = value;
}

void TzpPDFEncryptionSettings::SetLevel(TzpPDFEncryptionLevel value) {
    CheckChangesAllowed();
    FLevel = value;
}

void TzpPDFEncryptionSettings::SetOwnerPassword(std::string value) {
    CheckChangesAllowed();
    FOwnerPassword = std::move(value);
}

void TzpPDFEncryptionSettings::SetUserPassword(std::string value) {
    CheckChangesAllowed();
    FUserPassword = std::move(value);
}

void TzpPDFEncryptionSettings::SetUserPermissions(TzpUserPermissions value) {
    CheckChangesAllowed();
    FUserPermissions = value;
}

// ---------------------------------------------------------------------------
// TzpBasePDFCrypt

const std::string& TzpBasePDFCrypt::PadString() {
    // 32 fixed bytes, appended to short passwords and, for revision 2, the plaintext the U value
    // must decrypt to.
    static const std::string pad(
        "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
        "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
        32);
    return pad;
}

std::string TzpBasePDFCrypt::PadPassword(std::string_view password) {
    // Passwords over 32 bytes are cut, and shorter ones are filled from the start of the pad
    // string, so an empty password becomes the pad string itself.
    std::string out(password.substr(0, 32));
    out.append(PadString(), 0, 32 - out.size());
    return out;
}

void TzpBasePDFCrypt::SetLevel(TzpPDFEncryptionLevel level) {
    FLevel = level;
    switch (level) {
        // FKeyLength counts bytes, so a 40-bit key is 5 bytes.
        case TzpPDFEncryptionLevel::el40bit: FRevision = 2; FKeyLength = 5; break;
        case TzpPDFEncryptionLevel::el128bit: FRevision = 3; FKeyLength = 16; break;
        case TzpPDFEncryptionLevel::elAES128: FRevision = 4; FKeyLength = 16; break;
        case TzpPDFEncryptionLevel::elAES256: FRevision = 6; FKeyLength = 32; break;
    }
}

void TzpBasePDFCrypt::SetFileId(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // Text longer than 31 characters is read as hexadecimal digits, with whitespace skipped.
    // Shorter text is read as raw bytes and turned into digits, so a 16-byte ID gives 32 digits.
    // Either way exactly 32 digits, that is 16 bytes, must result.
    if (text.size() > 31) {
        for (const char c : text) {
            if (IsPDFWhiteSpace(static_cast<unsigned char>(c))) continue;
            if (HexDigitValue(static_cast<unsigned char>(c)) < 0) throw Exception("Invalid FileId.");
            digits.push_back(c);
        }
    } else {
        for (const char c : text) {
            const auto byte = static_cast<std::uint8_t>(c);
            digits.push_back(kHex[byte >> 4]);
            digits.push_back(kHex[byte & 0x0F]);
        }
    }
    if (digits.size() != 32) throw Exception("Invalid FileId.");
    FFileId = HexToBytes(digits);
}

void TzpBasePDFCrypt::SetFileIdBytes(std::string_view bytes) { FFileId = std::string(bytes); }

std::string TzpBasePDFCrypt::ReadKeyString(std::string_view value) {
    // Revisions 5 and 6 use 48 bytes; longer values only carry filler.
    constexpr std::size_t kMaxKeyBytes = 48;
    // Drops the first and last character, the string's delimiters; a value shorter than two
    // characters leaves nothing.
    const std::string_view inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
    if (value.front() == '<') {
        // Two digits per byte, whitespace between them allowed.
        return HexToBytes(inner.substr(0, std::min<std::size_t>(inner.size(), 1024))).substr(0, kMaxKeyBytes);
    }
    return std::string(inner.substr(0, kMaxKeyBytes));
}

void TzpBasePDFCrypt::SetOwnerKey(std::string_view value) {
    if (value.empty()) throw Exception("Invalid Owner Key.");
    FOwnerKey = ReadKeyString(value);
}

void TzpBasePDFCrypt::SetUserKey(std::string_view value) {
    if (value.empty()) throw Exception("Invalid User Key.");
    FUserKey = ReadKeyString(value);
}

void TzpBasePDFCrypt::SetPermissionBits(std::int64_t p) {
    // P is signed. A value that is negative or above 65535 sets both upper bytes to 0xFF; for
    // example, -3904 yields the bytes C0 F0 FF FF.
    const std::uint8_t high = (p < 0 || p > 65535) ? 0xFF : 0x00;
    FPermissionBytes = {static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF), high,
                        high};
}

TzpUserPermissions TzpBasePDFCrypt::PermissionsFromBits() const {
    using enum TzpUserPermissionsType;
    // Starts from all permissions and removes each one whose bit is clear. Masks 4, 8, 16 and 32
    // of the low byte count for every revision; the second byte's four masks count only from
    // revision 3.
    TzpUserPermissions set = TzpUserPermissions::All();
    const std::uint8_t low = FPermissionBytes[0];
    const std::uint8_t second = FPermissionBytes[1];
    if (!(low & 4)) set.Exclude(AllowPrint);
    if (!(low & 8)) set.Exclude(AllowModify);
    if (!(low & 16)) set.Exclude(AllowCopy);
    if (!(low & 32)) set.Exclude(AllowAnnotation);
    if (FRevision >= 3) {
        if (!(second & 1)) set.Exclude(AllowFormFill);
        if (!(second & 2)) set.Exclude(AllowAccessibility);
        if (!(second & 4)) set.Exclude(AllowDocAssembly);
        if (!(second & 8)) set.Exclude(AllowHighResPrint);
    }
    return set;
}

void TzpBasePDFCrypt::ApplyPermissions() { FPermissions = PermissionsFromBits(); }

// ---------------------------------------------------------------------------
// TzpPDFDecrypt: passwords

bool TzpPDFDecrypt::CheckPassword(TzpPDFEncryptionSettings& settings, const std::string& password) {
    // The decryptor fills the settings whatever an earlier open left in them.
    FIsOwner = false;
    // FAllowChanges starts true and is cleared only on the user path, so an owner open can change
    // the settings.
    settings.FAllowChanges = true;
    settings.FEnabled = true;
    settings.FLevel = Level();
    settings.FUserPermissions = PermissionsFromBits();

    std::string derivedUserPassword;
    // The owner password is tried first because it also recovers the user password; on success all
    // permissions are granted whatever P says.
    if (TestOwnerPassword(password, derivedUserPassword)) {
        FIsOwner = true;
        SetPermissions(TzpUserPermissions::All());
        settings.FOwnerPassword = password;
        settings.FUserPassword = std::move(derivedUserPassword);
        settings.FUserPermissions = Permissions();
        return true;
    }
    if (!TestUserPassword(password)) return false;
    ApplyPermissions();
    settings.FUserPassword = password;
    // A user password does not reveal the owner password, so a generated one fills that field.
    settings.FOwnerPassword = crypt::GeneratePassword();
    settings.FUserPermissions = Permissions();
    settings.FAllowChanges = false;
    return true;
}

// Hashes the padded password, the 32-byte O value, the four P bytes and the file ID. Four 0xFF
// bytes are added when revision 4 or later leaves metadata unencrypted. The result is cut to n
// bytes, for example 5 for 40-bit keys.
std::string TzpPDFDecrypt::ComputeFileKey(const std::string& password) const {
    const auto n = static_cast<std::size_t>(KeyLength());
    TzpMD5 md5;
    md5.Update(PadPassword(password));
    md5.Update(FixedSize(OwnerKey(), 32));
    md5.Update(PermissionBytes().data(), PermissionBytes().size());
    md5.Update(FileId());
    if (Revision() >= 4 && !FEncryptMetadata) md5.Update("\xFF\xFF\xFF\xFF");
    TzpMD5Digest digest = md5.Final();
    if (Revision() >= 3) {
        for (int i = 0; i < 50; ++i) {
            // Final left md5 reset, so each of the 50 passes hashes only the first n bytes of the
            // previous digest.
            md5.Update(digest.data(), std::min<std::size_t>(n, digest.size()));
            digest = md5.Final();
        }
    }
    return TzpMD5::ToString(digest).substr(0, n);
}

bool TzpPDFDecrypt::CheckUserKey(const std::string& fileKey) const {
    const std::string userKey = FixedSize(UserKey(), 32);
    // Revision 2 decrypts U with the file key and expects the pad string. Later revisions undo the
    // twenty rounds and compare only the first 16 bytes with the MD5 of the pad string and file
    // ID.
    if (Revision() == 2) return TzpRC4::Crypt(fileKey, userKey) == PadString();
    TzpMD5 md5;
    md5.Update(PadString());
    md5.Update(FileId());
    const std::string expected = TzpMD5::ToString(md5.Final());
    return UndoTwentyRounds(fileKey, userKey).compare(0, 16, expected) == 0;
}

bool TzpPDFDecrypt::TestUserPassword(const std::string& password) {
    if (Revision() >= 5) return TestUserPasswordAES256(password);
    std::string fileKey = ComputeFileKey(password);
    if (!CheckUserKey(fileKey)) return false;
    // The key is stored only on success, so a failed try leaves an earlier accepted key in place.
    FFileKey = std::move(fileKey);
    return true;
}

bool TzpPDFDecrypt::TestOwnerPassword(const std::string& password, std::string& derivedUserPassword) {
    derivedUserPassword.clear();
    if (Revision() >= 5) return TestOwnerPasswordAES256(password);

    // Revision 3 rehashes the first n bytes of each digest, like the file
    // key; some writers rehash all 16, which only differs for keys below 128
    // bits, so those get a second try.
    const auto n = static_cast<std::size_t>(KeyLength());
    const std::string ownerKey = FixedSize(OwnerKey(), 32);
    for (const std::size_t rehashed : {n, std::size_t{16}}) {
        // The second pass runs only when rehashing 16 bytes differs from rehashing n, that is,
        // revision 3 or later with a key under 16 bytes; otherwise the loop stops after one pass.
        if (rehashed != n && (Revision() < 3 || n >= 16)) break;
        TzpMD5Digest digest = TzpMD5::Digest(PadPassword(password));
        if (Revision() >= 3) {
            for (int i = 0; i < 50; ++i) {
                digest = TzpMD5::Digest(TzpMD5::ToString(digest).substr(0, std::min(rehashed, digest.size())));
            }
        }
        const std::string key = TzpMD5::ToString(digest).substr(0, n);
        // Decrypting O with the key from the owner password gives the padded user password. That
        // password is then checked through TestUserPassword, which also sets FFileKey.
        const std::string padded = Revision() == 2 ? TzpRC4::Crypt(key, ownerKey) : UndoTwentyRounds(key, ownerKey);
        // The user password ends where the pad string begins.
        derivedUserPassword = padded.substr(0, padded.find("\x28\xBF"));
        if (TestUserPassword(derivedUserPassword)) return true;
    }
    // Cleared so that a failed owner check hands back no candidate from the last pass.
    derivedUserPassword.clear();
    return false;
}

// ---------------------------------------------------------------------------
// TzpPDFDecrypt: data

std::string TzpPDFDecrypt::ObjectKey(std::int32_t objectNumber, std::int32_t generation, bool aes) const {
    // Only the low three bytes of the object number and the low two of the generation are hashed,
    // little-endian; for example, object 12, generation 0 gives 0C 00 00 00 00.
    const auto number = static_cast<std::uint32_t>(objectNumber);
    const auto gen = static_cast<std::uint32_t>(generation);
    TzpMD5 md5;
    md5.Update(FFileKey);
    const std::uint8_t suffix[5] = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                    static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(gen),
                                    static_cast<std::uint8_t>(gen >> 8)};
    md5.Update(suffix, sizeof suffix);
    // The extra four bytes make the AES key of an object differ from its RC4 key.
    if (aes) md5.Update("sAlT");
    // The file key length plus 5, capped at 16: a 5-byte file key gives 10 and a 16-byte key gives
    // 16.
    const std::size_t length = std::min<std::size_t>(FFileKey.size() + 5, 16);
    return TzpMD5::ToString(md5.Final()).substr(0, length);
}

void TzpPDFDecrypt::Decrypt(TzpCryptMethod method, std::string& data, std::int32_t objectNumber,
                            std::int32_t generation) const {
    if (FFileKey.empty()) return;  // no password accepted yet
    switch (method) {
        case TzpCryptMethod::None: break;
        case TzpCryptMethod::RC4: {
            TzpRC4 cipher(ObjectKey(objectNumber, generation, false));
            cipher.Apply(data);
            break;
        }
        case TzpCryptMethod::AESV2:
            data = crypt::AESDecryptData(ObjectKey(objectNumber, generation, true), data);
            break;
        // AESV3 uses the file key directly, with no per-object key.
        case TzpCryptMethod::AESV3:
            data = crypt::AESDecryptData(FFileKey, data);
            break;
    }
}

void TzpPDFDecrypt::DecryptBytes(std::string& buffer, std::int32_t objectNumber, std::int32_t generation) const {
    // Strings use FStringMethod and streams FStreamMethod; the two can differ.
    Decrypt(FStringMethod, buffer, objectNumber, generation);
}

void TzpPDFDecrypt::DecryptStreamData(TzpMemoryStream& stream, std::int32_t objectNumber,
                                      std::int32_t generation) const {
    DecryptStreamData(stream, objectNumber, generation, FStreamMethod);
}

void TzpPDFDecrypt::DecryptStreamData(TzpMemoryStream& stream, std::int32_t objectNumber, std::int32_t generation,
                                      TzpCryptMethod method) const {
    if (FFileKey.empty() || method == TzpCryptMethod::None) return;
    // The stream is decrypted as a string copy, and then all of its bytes are replaced and the
    // position is reset to 0, so readers start at the decrypted data.
    std::string data(stream.View());
    Decrypt(method, data, objectNumber, generation);
    stream.Data().assign(data.begin(), data.end());
    stream.Seek(0);
}

}  // namespace tolvane
