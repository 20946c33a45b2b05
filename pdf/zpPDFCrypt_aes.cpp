// AES and SHA-2 for the security handler (OpenSSL libcrypto), and the
// password checks of revisions 5 and 6.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>

#include "pdf/zpPDFCrypt.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

// AES block size in bytes, which is also the IV length and the unit that every CBC input here is
// cut to.
constexpr std::size_t kBlock = 16;
// Passwords of revisions 5 and 6 are UTF-8 of at most 127 bytes.
constexpr std::size_t kMaxPasswordBytes = 127;

// Deleter for the EVP context, so the context is freed on every exception path out of CbcCrypt.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Picks the CBC cipher from the key's byte count; any other length throws before OpenSSL is
// touched.
const EVP_CIPHER* CbcCipher(std::size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: throw Exception("AES: Invalid key length");
    }
}

const std::uint8_t* Raw(std::string_view data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

// AES-CBC without padding over whole blocks; data.size() is a multiple of 16.
std::string CbcCrypt(bool encrypt, std::string_view key, std::string_view iv, std::string_view data) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), CbcCipher(key.size()), nullptr, Raw(key), Raw(iv),
                                      encrypt ? 1 : 0) != 1) {
        throw Exception("AES: cipher setup failed");
    }
    // Padding is off, so the output is exactly as long as the input and callers strip or skip
    // padding themselves.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string out(data.size(), '\0');
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    // EVP counts in int: feed large data in pieces.
    constexpr std::size_t kChunk = std::size_t{1} << 24;
    std::size_t written = 0;
    // Each piece is 16 MiB, a multiple of 16, so no partial block is carried between pieces.
    for (std::size_t offset = 0; offset < data.size(); offset += kChunk) {
        const std::size_t piece = std::min(kChunk, data.size() - offset);
        int produced = 0;
        if (EVP_CipherUpdate(context.get(), target + written, &produced, Raw(data) + offset,
                             static_cast<int>(piece)) != 1) {
            throw Exception("AES: cipher failed");
        }
        written += static_cast<std::size_t>(produced);
    }
    std::array<std::uint8_t, kBlock> rest{};
    int produced = 0;
    // With padding off and whole blocks fed, the final call writes nothing; it fails if data had a
    // trailing partial block.
    if (EVP_CipherFinal_ex(context.get(), rest.data(), &produced) != 1) throw Exception("AES: cipher failed");
    out.resize(written);
    return out;
}

std::string Digest(const EVP_MD* method, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, method, nullptr) != 1) {
        throw Exception("SHA-2: digest failed");
    }
    return {reinterpret_cast<const char*>(digest.data()), size};
}

}  // namespace

namespace crypt {

std::string AESDecryptData(std::string_view key, std::string_view data) {
    // Data shorter than one block holds no full IV, so nothing is decrypted.
    if (data.size() < kBlock) return {};
    const std::string_view iv = data.substr(0, kBlock);
    std::string_view body = data.substr(kBlock);
    // A trailing partial block is dropped: a 16-byte IV plus a 37-byte body decrypts 32 bytes and
    // ignores the last 5.
    body = body.substr(0, body.size() - body.size() % kBlock);
    std::string plain = CbcCrypt(false, key, iv, body);
    if (!plain.empty()) {
        // The last byte n is taken as PKCS#7 padding only if it is 1 to 16, fits in the text and
        // all the last n bytes equal n; text ending 03 03 03 loses three bytes, otherwise the text
        // is kept whole.
        const auto pad = static_cast<std::uint8_t>(plain.back());
        const bool valid = pad >= 1 && pad <= kBlock && pad <= plain.size() &&
                           std::all_of(plain.end() - pad, plain.end(),
                                       [pad](char c) { return static_cast<std::uint8_t>(c) == pad; });
        if (valid) plain.resize(plain.size() - pad);
    }
    return plain;
}

std::string AESDecryptNoIV(std::string_view key, std::string_view data) {
    const std::string zeroIV(kBlock, '\0');
    // Unwrapping the 32-byte /UE or /OE gives two blocks, the 32-byte file key.
    return CbcCrypt(false, key, zeroIV, data.substr(0, data.size() - data.size() % kBlock));
}

std::string SHA256(std::string_view data) { return Digest(EVP_sha256(), data); }

std::string HashR6(std::string_view password, std::string_view salt, std::string_view userKey) {
    // userKey is empty for user checks and the 48-byte U for owner checks.
    std::string k = SHA256(std::string(password) + std::string(salt) + std::string(userKey));
    std::string sequence;
    std::string k1;
    for (int round = 1;; ++round) {
        sequence.assign(password);
        sequence += k;
        sequence += userKey;
        k1.clear();
        // 64 copies make K1's length a multiple of 16 whatever the password length, as CbcCrypt
        // needs.
        for (int i = 0; i < 64; ++i) k1 += sequence;
        // K is 32, 48 or 64 bytes, so its first 16 bytes as key and next 16 as IV always exist;
        // the 16-byte key selects AES-128.
        const std::string e = CbcCrypt(true, std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
        // The first 16 bytes as a 128-bit number modulo 3 equal their byte sum modulo 3.
        unsigned sum = 0;
        // Since 256 leaves remainder 1 modulo 3, each byte's weight drops out and the plain byte
        // sum works.
        for (std::size_t i = 0; i < kBlock; ++i) sum += static_cast<std::uint8_t>(e[i]);
        const EVP_MD* const methods[] = {EVP_sha256(), EVP_sha384(), EVP_sha512()};
        // Remainder 0 picks SHA-256, 1 SHA-384, 2 SHA-512, so K's length changes from round to
        // round.
        k = Digest(methods[sum % 3], e);
        // At least 64 rounds; at most 32 + 255.
        if (round >= 64 && static_cast<std::uint8_t>(e.back()) <= round - 32) break;
    }
    // SHA-384 and SHA-512 rounds leave K longer than 32 bytes, so the hash is cut to 32.
    return k.substr(0, 32);
}

std::string GeneratePassword() {
    // Each random byte gives two hex digits, so 16 bytes make 32 characters.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::array<unsigned char, 16> bytes{};
    // A failing random source throws instead of giving a password from uninitialised bytes.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw Exception("Random source failed");
    std::string out;
    for (const unsigned char byte : bytes) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return out;
}

}  // namespace crypt

namespace {

// Revision 5 is a single SHA-256 over password, salt and user key; revision 6 and above use the
// round hash.
std::string PasswordHash(int revision, std::string_view password, std::string_view salt, std::string_view userKey) {
    if (revision >= 6) return crypt::HashR6(password, salt, userKey);
    return crypt::SHA256(std::string(password) + std::string(salt) + std::string(userKey));
}

}  // namespace

// U and O are a 32-byte hash, an 8-byte validation salt and an 8-byte key
// salt; the key salt hash unwraps /UE or /OE into the file key.
bool TzpPDFDecrypt::TestUserPasswordAES256(const std::string& password) {
    // Revision 6 hashes the password prepared with SASLprep; writers that
    // skipped the preparation are met by the password as given.
    if (Revision() >= 6) {
        // SaslPrep gives refused text back unchanged, so the prepared form is tried only when it
        // differs, sparing a second identical check.
        const std::string prepared = crypt::SaslPrep(password);
        if (prepared != password && TestUserPasswordAES256Prepared(prepared)) return true;
    }
    return TestUserPasswordAES256Prepared(password);
}

bool TzpPDFDecrypt::TestOwnerPasswordAES256(const std::string& password) {
    if (Revision() >= 6) {
        const std::string prepared = crypt::SaslPrep(password);
        if (prepared != password && TestOwnerPasswordAES256Prepared(prepared)) return true;
    }
    return TestOwnerPasswordAES256Prepared(password);
}

bool TzpPDFDecrypt::TestUserPasswordAES256Prepared(const std::string& password) {
    // Passwords are cut to 127 bytes before hashing.
    const std::string_view utf8 = std::string_view(password).substr(0, kMaxPasswordBytes);
    const std::string_view user = UserKey();
    // Keys too short to hold hash and salts fail the check and leave the file key unchanged.
    if (user.size() < 48 || FUserEncryptedKey.size() < 32) return false;
    // The validation salt is bytes 32 to 39 of U; its hash must equal U's first 32 bytes.
    if (PasswordHash(Revision(), utf8, user.substr(32, 8), {}) != user.substr(0, 32)) return false;
    // The key salt, bytes 40 to 47, gives the hash that unwraps /UE into the file key.
    FFileKey = crypt::AESDecryptNoIV(PasswordHash(Revision(), utf8, user.substr(40, 8), {}), FUserEncryptedKey);
    return true;
}

bool TzpPDFDecrypt::TestOwnerPasswordAES256Prepared(const std::string& password) {
    const std::string_view utf8 = std::string_view(password).substr(0, kMaxPasswordBytes);
    const std::string_view owner = OwnerKey();
    const std::string_view user = UserKey();
    if (owner.size() < 48 || user.size() < 48 || FOwnerEncryptedKey.size() < 32) return false;
    // Owner hashes mix in exactly the first 48 bytes of U; any bytes beyond them are ignored.
    const std::string_view userKey = user.substr(0, 48);
    if (PasswordHash(Revision(), utf8, owner.substr(32, 8), userKey) != owner.substr(0, 32)) return false;
    // The owner key salt, bytes 40 to 47 of O, unwraps /OE into the same file key.
    FFileKey =
        crypt::AESDecryptNoIV(PasswordHash(Revision(), utf8, owner.substr(40, 8), userKey), FOwnerEncryptedKey);
    return true;
}

}  // namespace tolvane
