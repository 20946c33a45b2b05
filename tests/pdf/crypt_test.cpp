// MD5, RC4, AES helpers and the standard security handler: known answers,
// the encryption dictionary rules, and real files encrypted by qpdf and
// Ghostscript (tests/fixtures/crypt_*.pdf, made by make_crypt_fixtures.sh).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdf/zpMD5.h"
#include "pdf/zpPDFCrypt.h"
#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"
#include "pdf/zpRC4.h"

namespace tolvane {
namespace {

using Level = TzpPDFEncryptionLevel;
using enum TzpUserPermissionsType;

// Writes each byte as two lowercase hex digits, high nibble first. The cast to uint8_t keeps bytes
// above 0x7F, which are negative as char, from indexing before the table: byte 0xAB gives "ab",
// and the output is always twice the input length.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out.push_back(kDigits[static_cast<std::uint8_t>(c) >> 4]);
        out.push_back(kDigits[static_cast<std::uint8_t>(c) & 0x0F]);
    }
    return out;
}

// Turns the hex vectors below into raw bytes through HexToBytes; the RC4 round trip checks that
// Hex and Unhex are inverses for these vectors.
std::string Unhex(std::string_view digits) { return HexToBytes(digits); }

// Runs action and expects an exception of type E with exactly message.
template <typename E>
void ExpectError(const std::function<void()>& action, const std::string& message) {
    // The action runs inside try, so a thrown E is compared by its exact what() text. An exception
    // of any other type is not caught here and propagates to gtest, which fails the test. Normal
    // return is recorded as a failure naming the expected message.
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& error) {
        EXPECT_EQ(error.what(), message);
    }
}

std::string ReadFixture(const std::string& name) {
    // The directory comes from the TOLVANE_FIXTURES macro. Binary mode keeps the bytes unchanged
    // so that ciphertext searches match. If the file does not open, EXPECT_TRUE records the name
    // and the iterators read nothing, so the result is an empty string.
    std::ifstream in(std::string(TOLVANE_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------------------
// MD5

TEST(MD5Test, RFC1321TestSuite) {
    // Each case pairs an input with its expected digest in lowercase hex, the same form Hex
    // produces.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // DigestString returns the 16 raw digest bytes, which Hex renders as 32 digits. The quoted
    // input is streamed into the failure message so an empty input is still visible.
    for (const auto& c : cases) EXPECT_EQ(Hex(TzpMD5::DigestString(c.input)), c.digest) << '"' << c.input << '"';
}

TEST(MD5Test, PiecewiseUpdatesAcrossBlockBoundaries) {
    // A million "a" fed in pieces of uneven sizes; Final leaves the object
    // ready for a new message.
    TzpMD5 md5;
    const std::string piece(1000, 'a');
    // Sizes straddle MD5's 64-byte block: 55 and 56 sit either side of the point where the 0x80
    // byte and the 8-byte length stop fitting in one block, and 63, 64 and 65 cross a block edge.
    // One cycle sums to 1+55+56+63+64+65+127+569 = 1000 bytes.
    const std::size_t sizes[] = {1, 55, 56, 63, 64, 65, 127, 569};
    std::size_t fed = 0;
    // The loop cycles through the sizes by index until exactly 1,000,000 bytes are fed, which
    // takes 1000 full cycles.
    for (std::size_t i = 0; fed < 1000000; ++i) {
        // min caps the last piece at what is still missing. With 1000 bytes per cycle it never
        // actually shortens a piece, and no size exceeds the 1000-byte piece, so substr stays in
        // range.
        const std::size_t size = std::min(sizes[i % std::size(sizes)], 1000000 - fed);
        md5.Update(std::string_view(piece).substr(0, size));
        fed += size;
    }
    // Final returns the digest state, and ToString turns it into the 16 raw bytes that Hex can
    // print.
    EXPECT_EQ(Hex(TzpMD5::ToString(md5.Final())), "7707d6ae4e027c70eea2a935c2296f21");
    // Reusing the same object after Final must give the plain digest of "abc", the same value as
    // in the RFC table above, so Final has to reset all buffered and counted state.
    md5.Update("abc");
    EXPECT_EQ(Hex(TzpMD5::ToString(md5.Final())), "900150983cd24fb0d6963f7d28e17f72");
}

// ---------------------------------------------------------------------------
// RC4

TEST(RC4Test, ClassicVectors) {
    // Each case is key, plaintext and expected ciphertext in hex. All keys and plaintexts are
    // ASCII so they can be passed as text.
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        // The static Crypt takes the key and the data and returns a new string of the same length.
        EXPECT_EQ(Hex(TzpRC4::Crypt(c.key, c.plain)), c.cipher) << c.key;
        // RC4 is its own inverse: running the ciphertext through the same key must give the
        // plaintext back.
        EXPECT_EQ(TzpRC4::Crypt(c.key, Unhex(c.cipher)), c.plain) << c.key;
    }
}

// Each case gives a key in hex, a byte offset into the keystream, and the 16 keystream bytes
// expected there.
TEST(RC4Test, RFC6229KeystreamOffsets) {
    const struct {
        const char* key;
        std::size_t offset;
        const char* keystream;
    } cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const auto& c : cases) {
        // The keystream continues across calls: skip to the offset in odd pieces.
        TzpRC4 cipher(Unhex(c.key));
        // Zero bytes XORed with the keystream are the keystream itself, so encrypting zeros
        // exposes it directly.
        std::string skip(c.offset, '\0');
        // Steps of 7, which divide neither 16 nor 4096, force the cipher state to carry over
        // between calls. For offset 16 the pieces are 7, 7 and 2, the last one cut by min.
        for (std::size_t at = 0; at < skip.size(); at += 7) {
            // The pointer-and-length overload of Apply works in place. The reinterpret_cast lets
            // it write into the string's buffer.
            cipher.Apply(reinterpret_cast<std::uint8_t*>(skip.data()) + at, std::min<std::size_t>(7, skip.size() - at));
        }
        std::string block(16, '\0');
        // The string overload of Apply encrypts these 16 zeros in place, turning them into the
        // keystream at c.offset.
        cipher.Apply(block);
        EXPECT_EQ(Hex(block), c.keystream) << c.key << " @" << c.offset;
    }
}

TEST(RC4Test, KeyLengthOutsideOneTo256BytesIsRefused) {
    // Both ends are covered: 0 is too short, and 257 and 1000 are over the 256-byte limit. The
    // constructor must throw with this exact message.
    for (const std::size_t size : {std::size_t{0}, std::size_t{257}, std::size_t{1000}}) {
        ExpectError<Exception>([size] { TzpRC4 cipher(std::string(size, 'k')); }, "RC4: Invalid key length");
    }
    // The limits themselves, 1 and 256 bytes, are accepted, and one byte in gives one byte out.
    EXPECT_EQ(TzpRC4::Crypt(std::string(1, 'k'), "x").size(), 1u);
    EXPECT_EQ(TzpRC4::Crypt(std::string(256, 'k'), "x").size(), 1u);
}

// ---------------------------------------------------------------------------
// AES helpers

TEST(AESTest, NISTCBCVectorsAndPaddingRules) {
    // SP 800-38A F.2.2: the last plain block ends in 0x10 without being
    // padding, so nothing may be cut; a trailing partial block is dropped.
    const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
    // AESDecryptData expects its input as a 16-byte IV followed by the ciphertext, so each call
    // below prepends iv.
    const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
    const std::string cipher = Unhex(
        "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    const std::string plain =
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    // Four blocks in give four blocks out. The last plain block happens to end in 0x10, which must
    // not be taken as a full padding block.
    EXPECT_EQ(Hex(crypt::AESDecryptData(key, iv + cipher)), plain);
    // Four trailing bytes that do not make a whole block are dropped, leaving the same 64-byte
    // plaintext.
    EXPECT_EQ(Hex(crypt::AESDecryptData(key, iv + cipher + "tail")), plain);
    // A 32-byte key selects AES-256. One block after the IV decrypts to the first 16 bytes of the
    // shared plaintext.
    EXPECT_EQ(Hex(crypt::AESDecryptData(Unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                                        iv + Unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"))),
              "6bc1bee22e409f96e93d7e117393172a");
    // Too short for an IV, or nothing after it: empty.
    EXPECT_EQ(crypt::AESDecryptData(key, "short"), "");
    // The IV alone, with no ciphertext after it, decrypts to an empty string.
    EXPECT_EQ(crypt::AESDecryptData(key, iv), "");
    // Seven bytes after the IV are less than a block, so nothing is decrypted and the result is
    // empty.
    EXPECT_EQ(crypt::AESDecryptData(key, iv + "partial"), "");
}

// Encrypts with PKCS#7 padding through OpenSSL directly.
std::string EncryptWithPadding(const std::string& key, const std::string& iv, const std::string& plain) {
    // The unique_ptr frees the OpenSSL context on every return path.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // A 32-byte key selects AES-256-CBC; any other size is treated as AES-128-CBC.
    EVP_EncryptInit_ex(context.get(), key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // PKCS#7 always adds 1 to 16 bytes, so plain size plus 16 is room enough. For example, 16
    // input bytes become 32.
    std::string out(plain.size() + 16, '\0');
    int n = 0;
    int m = 0;
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // The final call writes the padding block after the n bytes that EncryptUpdate already
    // produced.
    EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &m);
    // The string is trimmed to the n + m bytes actually written.
    out.resize(static_cast<std::size_t>(n + m));
    // The IV is prepended so the result has the layout AESDecryptData reads.
    return iv + out;
}

TEST(AESTest, PKCS7PaddingIsRemoved) {
    const std::string key(16, 'K');
    const std::string iv(16, 'I');
    // The sizes cover the padding cases: 0 bytes becomes one block of pure padding, 5 is padded to
    // 16, 16 gets a whole extra padding block, and 33 becomes 48 with 15 padding bytes. Each must
    // come back without its padding.
    for (const std::string& plain : {std::string(), std::string("Hello"), std::string(16, 'x'), std::string(33, 'y')}) {
        EXPECT_EQ(crypt::AESDecryptData(key, EncryptWithPadding(key, iv, plain)), plain) << plain.size();
    }
    const std::string key256(32, 'L');
    // The same padding removal must hold on the AES-256 path.
    EXPECT_EQ(crypt::AESDecryptData(key256, EncryptWithPadding(key256, iv, "AES-256")), "AES-256");
}

// ---------------------------------------------------------------------------
// Permissions and settings

TEST(PermissionsTest, MembersAreBitsInDeclarationOrder) {
    // The position in this array is the expected bit index: AllowCopy is bit 0 and
    // AllowHighResPrint is bit 7.
    const TzpUserPermissionsType order[] = {AllowCopy,     AllowModify,        AllowPrint,       AllowAnnotation,
                                            AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint};
    for (int bit = 0; bit < 8; ++bit) {
        // A set holding a single member must have exactly that one bit set in Bits().
        const TzpUserPermissions single{order[bit]};
        EXPECT_EQ(single.Bits(), 1 << bit);
    }
    // All() is 0xFF. Removing AllowPrint, which is bit 2 (0x04), leaves 0xFB.
    TzpUserPermissions set = TzpUserPermissions::All();
    set.Exclude(AllowPrint);
    EXPECT_EQ(set.Bits(), 0xFB);
    EXPECT_FALSE(set.Contains(AllowPrint));
    // Excluding print must not touch high-res print; the two members are independent bits.
    EXPECT_TRUE(set.Contains(AllowHighResPrint));
}

TEST(EncryptionSettingsTest, DefaultsAllowChanges) {
    // A new settings object starts disabled at the 128-bit level with every permission granted and
    // changes allowed.
    TzpPDFEncryptionSettings settings;
    EXPECT_FALSE(settings.Enabled());
    EXPECT_EQ(settings.Level(), Level::el128bit);
    EXPECT_EQ(settings.UserPermissions(), TzpUserPermissions::All());
    EXPECT_TRUE(settings.AllowChanges());
    // While AllowChanges is true, the setters store their values and the getters read them back.
    settings.SetOwnerPassword("secret");
    settings.SetLevel(Level::el40bit);
    EXPECT_EQ(settings.OwnerPassword(), "secret");
    EXPECT_EQ(settings.Level(), Level::el40bit);
}

// ---------------------------------------------------------------------------
// Encryption dictionary fields

TEST(SetFileIdTest, SixteenBytesAsTextOrHexDigits) {
    // Each case gives the text passed to SetFileId and the expected identifier in hex. A null id
    // means the call must throw "Invalid FileId.".
    const struct {
        std::string text;
        const char* id;  // nullptr: refused
    } cases[] = {
        {Unhex("00112233445566778899aabbccddeeff"), "00112233445566778899aabbccddeeff"},
        {"00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff"},  // 32 digits
        {"0011223344556677 8899aabbccddeeff", "00112233445566778899aabbccddeeff"},
        {std::string(15, 'x'), nullptr},
        {std::string(17, 'x'), nullptr},  // 34 digits once written out
        {std::string(31, 'A'), nullptr},  // shorter than 32: bytes, 62 digits
        {std::string(34, 'A'), nullptr},  // 34 digits
        {"00112233445566778899aabbccddeefg", nullptr},
        {"", nullptr},
    };
    // A fresh decryptor per case, so a stored identifier never leaks into the next case.
    for (const auto& c : cases) {
        TzpPDFDecrypt decrypt;
        if (c.id) {
            decrypt.SetFileId(c.text);
            // The identifier is compared as bytes through Hex. Uppercase hex input and input with
            // a space between the digits both come out as the same 16 bytes.
            EXPECT_EQ(Hex(decrypt.FileId()), c.id) << c.text;
        } else {
            ExpectError<Exception>([&] { decrypt.SetFileId(c.text); }, "Invalid FileId.");
        }
    }
}

TEST(SetKeyTest, HexDecodedLiteralKeptMissingRefused) {
    TzpPDFDecrypt decrypt;
    // Text in angle brackets is decoded from hex, so four digit pairs give four bytes.
    decrypt.SetOwnerKey("<28bf4e5e>");
    EXPECT_EQ(Hex(decrypt.OwnerKey()), "28bf4e5e");
    // Text in parentheses is taken byte for byte between the delimiters, so the backslash stays in
    // the key.
    decrypt.SetUserKey("(a\\b)");  // a Value holds escapes already resolved
    EXPECT_EQ(decrypt.UserKey(), "a\\b");
    // A 60-byte literal is expected to be cut to its first 48 bytes.
    decrypt.SetUserKey("(" + std::string(60, 'u') + ")");
    EXPECT_EQ(decrypt.UserKey(), std::string(48, 'u'));
    // An empty value is refused, and the message names the key that was being set.
    ExpectError<Exception>([&] { decrypt.SetOwnerKey(""); }, "Invalid Owner Key.");
    ExpectError<Exception>([&] { decrypt.SetUserKey(""); }, "Invalid User Key.");
}

TEST(SetPermissionBitsTest, SignedAndUnsignedFormsGiveTheSameBytes) {
    // Each P value, in signed or unsigned 32-bit form, is paired with the four bytes expected from
    // PermissionBytes.
    const struct {
        std::int64_t p;
        const char* bytes;
    } cases[] = {
        {-4, "fcffffff"}, {4294967292LL, "fcffffff"}, {-3904, "c0f0ffff"}, {4294963392LL, "c0f0ffff"},
        {0, "00000000"},  {65535, "ffff0000"},        {65536, "0000ffff"}, {-1, "ffffffff"},
    };
    // For example, -3904 is 0xFFFFF0C0 as 32 bits and is stored low byte first as c0 f0 ff ff. Its
    // unsigned twin 4294963392 (2^32 - 3904) gives the same bytes.
    for (const auto& c : cases) {
        TzpPDFDecrypt decrypt;
        decrypt.SetPermissionBits(c.p);
        // PermissionBytes is iterable; its bytes are copied into a string so Hex can print them.
        const auto& b = decrypt.PermissionBytes();
        EXPECT_EQ(Hex(std::string(b.begin(), b.end())), c.bytes) << c.p;
    }
}

TEST(PasswordPadTest, PadsTruncatesAndEmptyGivesThePadString) {
    // The pad string must be exactly 32 bytes. Only its first and last four bytes are checked
    // here.
    const std::string& pad = TzpBasePDFCrypt::PadString();
    ASSERT_EQ(pad.size(), 32u);
    EXPECT_EQ(Hex(pad.substr(0, 4)), "28bf4e5e");
    EXPECT_EQ(Hex(pad.substr(28)), "6453697a");
    // An empty password pads to the whole pad string. "user" keeps its 4 bytes and takes the first
    // 28 pad bytes. Forty bytes are cut to 32 with no pad at all.
    EXPECT_EQ(TzpBasePDFCrypt::PadPassword(""), pad);
    EXPECT_EQ(TzpBasePDFCrypt::PadPassword("user"), "user" + pad.substr(0, 28));
    EXPECT_EQ(TzpBasePDFCrypt::PadPassword(std::string(40, 'p')), std::string(32, 'p'));
}

// ---------------------------------------------------------------------------
// Real files: the encryption dictionary, /ID, the encrypted /Title of the
// information dictionary and the page's content stream, copied out of each
// fixture (the test checks the content bytes are in the file).

const char* const kQpdfContent = "BT /F1 24 Tf 72 720 Td (Hello, encrypted world) Tj ET\n";
// This is the plain content stream of the two revision-3 RC4 files at 40 and 56 bits; every other
// row uses kQpdfContent.
const char* const kGsContent = "q 0.1 0 0 0.1 0 0 cm\n0 g\nQ\n";

// One row per encrypted file. The leading fields mirror its encryption dictionary, the middle ones
// hold the encrypted title and content samples with their object numbers, and the fields after
// "Expected" are what the decryptor and settings must report.
struct FixtureCase {
    const char* File;
    // R, V and Length are written into the dictionary as they stand. Length is in bits, for
    // example 40, 56, 128 or 256.
    int R, V, Length;
    // P is kept as int64 so both the signed form (-4) and the unsigned form (4294967292) can be
    // written.
    std::int64_t P;
    bool HexKeys;     // /O and /U written as hexadecimal strings
    const char* CFM;  // method of the /StdCF crypt filter, "" without crypt filters
    // O, U, OE and UE are hex of the raw key bytes. OE and UE are empty in every row below
    // revision 5 and are then left out of the dictionary.
    const char* O;
    const char* U;
    const char* OE;
    const char* UE;
    const char* Id;  // first /ID element
    bool EncryptMetadata;
    const char* UserPassword;  // the owner password is "owner" throughout
    // The object number under which the title string was encrypted, combined with generation 0.
    int InfoObject;
    const char* TitleCipher;  // plain: "Crypt fixture"
    // The object number of the content stream; ContentCipher is its encrypted bytes in hex.
    int ContentObject;
    const char* ContentCipher;
    const char* ContentPlain;
    // Expected:
    int Revision;
    Level ExpectedLevel;
    // The file key size in bytes: 5, 7, 16 or 32. It is also checked against FileKey() after a
    // password opens the file.
    std::size_t KeyBytes;
    // The expected Bits() of the user permissions after opening with the user password, derived
    // from P.
    std::uint8_t UserPermissionBits;
    // The user password that the owner password must recover. The table expects it to be empty for
    // the revision 5 and 6 rows.
    const char* DerivedUserPassword;
};

// clang-format off
const FixtureCase kFixtures[] = {
    {"crypt_rc4_40.pdf", 2, 1, 40, INT64_C(-4), true, "",
     "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
     "8d4f681d936b5d30196abcf7a776f391d5f81f6df495d32aac5f1c413fd44560",
     "",
     "",
     "4bde5f07ddd61314d79534c87dc66117", true, "user",
     2, "9bab39e53ba1c7b759ca8e506e",
     6, "bf188249adf2f311eacb9f454b8b7d42c9963309653e0b3ed3a7de280bc387c9de00dcb382ccc0080f8348b2c2b1c11b"
     "ae0ed20047d0",
     kQpdfContent, 2, TzpPDFEncryptionLevel::el40bit, 5, 0xFF, "user"},
    {"crypt_rc4_40_nouser.pdf", 2, 1, 40, INT64_C(-24), true, "",
     "c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab",
     "01b8639d61ef72aeaa95a64313e307dc4242c39d37b793920e203835893bd509",
     "",
     "",
     "6e34f1ec28e17f7f5ebe612d3f672257", true, "",
     2, "b94b86bad86d672d7404a8214a",
     6, "0615490b9d43f4a4168b18084892581b2b9210bd3477a2d0d9f2818deb35238270735f3116f7c70d41abb1d371f569d4"
     "756039380268",
     kQpdfContent, 2, TzpPDFEncryptionLevel::el40bit, 5, 0xFA, ""},
    {"crypt_rc4_128.pdf", 3, 2, 128, INT64_C(-4), true, "",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "bfb773b77ce0e7f0079f63887b0fb7f90122456a91bae5134273a6db134c87c4",
     "",
     "",
     "48f5615b9b640791ed54bc614024723d", true, "user",
     2, "d853ef060cedfedc0f60bc055e",
     6, "ff9a6a10784c9bb47f6b796c79a51120f52788457f0177c42fd1c5eec947597a331d57632041024e5732f7bd0c1ab3db"
     "24139f4d3111",
     kQpdfContent, 3, TzpPDFEncryptionLevel::el128bit, 16, 0xFF, "user"},
    {"crypt_rc4_128_restricted.pdf", 3, 2, 128, INT64_C(-2108), true, "",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "6cadeb2510547057c1e42881e9db6acb0122456a91bae5134273a6db134c87c4",
     "",
     "",
     "0fd24c64834fbd155790669413799e14", true, "user",
     2, "699bf729951c6b26cd278ff591",
     6, "a0a94c1722cb7469a34346f12f29ede903071b87b3306234b2ba6ff6b268d0704cef06f70b3c1a76dfd8a033d4c4ae56"
     "8d74a569429a",
     kQpdfContent, 3, TzpPDFEncryptionLevel::el128bit, 16, 0x74, "user"},
    {"crypt_rc4_128_v4.pdf", 4, 4, 128, INT64_C(-4), true, "V2",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "9fcc5d4e857e1c907a944bb0366460fe0122456a91bae5134273a6db134c87c4",
     "",
     "",
     "3c88f566560dda3ec5071f44e5a4ca38", true, "user",
     2, "04e136bcc05025c280d4b5fe47",
     6, "09fcdf19dd2541084cd54e3331e836b5599e2626bf6bc81203371ce82e78e84a6d38c110a3c01d7f58de10f463728ee6"
     "ef742c2ff2a0",
     kQpdfContent, 4, TzpPDFEncryptionLevel::el128bit, 16, 0xFF, "user"},
    {"crypt_aes128.pdf", 4, 4, 128, INT64_C(-4), true, "AESV2",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "c1333d33d82a60cbaf4f418d1ee6a11b0122456a91bae5134273a6db134c87c4",
     "",
     "",
     "3f3768d46720a4b75a5c3ddfac38cdd7", true, "user",
     2, "035402b206e4eb6fc86cec3f1877fc567508220311314501d273e2eeabc8ecf7",
     6, "e37f3a478e308afdc4d0451d81728960f5a421ae0b756990c739b1f6381e270d1bd85cda49a399115d13f0b66fb4be6b"
     "ea61a6348f2558bbff105c4d4f8e0fbb7f8ca964033a6331e3bcaf1fa3ca5d4d",
     kQpdfContent, 4, TzpPDFEncryptionLevel::elAES128, 16, 0xFF, "user"},
    {"crypt_aes128_clearmeta.pdf", 4, 4, 128, INT64_C(-4), true, "AESV2",
     "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "397a2b0b15d267773154bfabaab23d070122456a91bae5134273a6db134c87c4",
     "",
     "",
     "dabd37bb2a595386f9dd35d96fb8b46c", false, "user",
     2, "3ca0c995d40db1d33ca3bb692302312bf50d044d8d23379992da4235bfca85a4",
     6, "e65d710ee631439c1a6d2ee6f79bf7c3bacffd65bd45a7df7688015f4dd547ae6fc207773d1eb52e711ba1c6640b8d9f"
     "9fa6f1a60084ab417bf40a2e8c556a259d172afeafdc01f94b97ca6cd4e353f0",
     kQpdfContent, 4, TzpPDFEncryptionLevel::elAES128, 16, 0xFF, "user"},
    {"crypt_aes256.pdf", 6, 5, 256, INT64_C(-4), true, "AESV3",
     "93a8f1f5702cbb1d171882a14724bc69f6f28944d0cbe7439cc7f21f8fa00e640c3ec29ae8a637057f6fbead64e5ac9d",
     "3d8545a059aa33bece93386bf2d8d934b2a5bf8cc0c74de3cdbe49002e93e82e54c8a2413951e974d48e7dfa581410e8",
     "b43eda8537b7b1f251af97ce62b36194940570fa282ce322e58cd1459cd36ec4",
     "c120a11a9ea4b48d693696f7164ef45a9676c7dd6031803e875d6502ea8e3c41",
     "4b5eb78ccfa5e55572a0b85831b2a1d4", true, "user",
     2, "d034d7859683fab1cd8699f8f32771afd2b4fb2a305abad5877af827ccba6ecb",
     6, "8731512770603b0646e96f015bad92243c1a68972e5a955c32c40b879baefba3433af9c5ba119eb47a6ea5c76bd53abf"
     "e544111177e1ade198bb67053bc811361c28100315f538f25afa5679dab974d7",
     kQpdfContent, 6, TzpPDFEncryptionLevel::elAES256, 32, 0xFF, ""},
    {"crypt_aes256_r5.pdf", 5, 5, 256, INT64_C(-4), true, "AESV3",
     "fa002250958276bb3c8e6132008761f987e88ae61fd9491af156efbfb234aa7092b7b25d61d9456f68d2f78ca7c58e06",
     "6aee83779d0bfec2e23e93e321193bbe572c02a35be8887ce3cbb9e35ee4aa3a96f91193832b94312b5746f50e5664e2",
     "995f33a547ace4ff3da321f7bae1c89426643ce5228ebfe0d4531f2b4af8dfa1",
     "cc3ef1ece4b97a7d1e2c89dad72a3a9d39a73f7267eec49e87570a77edf4afa7",
     "22e7fe5e637755cddf7aeb408ea6c7bb", true, "user",
     2, "5e6fec840b311b5d0d832ff38d415f1ca91a0f48241dbdb4e3d1692287af4b23",
     6, "5230529d7db1f91bca25e79979499df11c904fea680e2129129686a2e04aa20226f4111b3396b9a8c0217b4b21cd9dbb"
     "0dd57452e509a949fd71649c6e8f97968ffd450ab1714b2be008bb6a5032f49b",
     kQpdfContent, 5, TzpPDFEncryptionLevel::elAES256, 32, 0xFF, ""},
    {"crypt_r3_40bit.pdf", 3, 1, 40, INT64_C(4294967292), false, "",
     "cf2662e6fb01997cc7651e17056d4dfad2c78dd5f3f4109bdffb50433bb04670",
     "7452530ddbcda08902f9dfd87d81026028bf4e5e4e758a4164004e56fffa0108",
     "",
     "",
     "4f5d47275b8a3308ae98c2704c4bb919", true, "user",
     2, "56e8c28522a3d7712042b166df",
     5, "a65c9d5e1a2280d3361d705c553a71616b0dafef19310a2612030f",
     kGsContent, 3, TzpPDFEncryptionLevel::el40bit, 5, 0xFF, "user"},
    {"crypt_r3_56bit.pdf", 3, 2, 56, INT64_C(4294967292), false, "",
     "a27a7b650675b4527e798e830f0faa48e71c09d761f15aa15d51758071248e23",
     "d36999d94b20bc958fd741bf3962074928bf4e5e4e758a4164004e56fffa0108",
     "",
     "",
     "22e99c6a6da13d93d8eeaf970ddc2cfd", true, "user",
     2, "71581819d378604ad60efc3622",
     5, "73593b46df48b1d98c89461cf6f2479238b9509a032a1dd63e40e3",
     kGsContent, 3, TzpPDFEncryptionLevel::el128bit, 7, 0xFF, "user"},

};
// clang-format on

const FixtureCase& Fixture(std::string_view file) {
    // A linear search by file name, enough for the handful of rows.
    for (const auto& c : kFixtures) {
        if (file == c.File) return c;
    }
    // An unknown name throws; gtest reports the exception as a failure of the calling test.
    throw std::logic_error("no fixture " + std::string(file));
}

TzpPDFObjectPtr KeyString(const std::string& bytes, bool hex) {
    // The hex syntax writes the bytes as digits in angle brackets and passes true as the
    // constructor's second argument; the literal syntax puts the bytes between parentheses
    // unescaped. The decryptor must read the same key bytes from either syntax.
    if (hex) return std::make_unique<TzpPDFStringObject>("<" + Hex(bytes) + ">", true);
    return std::make_unique<TzpPDFStringObject>("(" + bytes + ")");
}

TzpPDFObjectPtr PermissionValue(std::int64_t p) {
    // Values inside int32 become an integer object and the rest an Int64 object. For example,
    // 4294967292 is above INT32_MAX and goes to the Int64 branch.
    if (p >= INT32_MIN && p <= INT32_MAX) return std::make_unique<TzpPDFIntegerObject>(static_cast<std::int32_t>(p));
    return std::make_unique<TzpPDFInt64Object>(p);
}

std::unique_ptr<TzpPDFDictObject> EncryptDict(const FixtureCase& c) {
    // Builds the encryption dictionary for one row in the shape the file carries.
    auto dict = std::make_unique<TzpPDFDictObject>();
    dict->AddName("/Filter", "/Standard");
    dict->AddInteger("/V", c.V);
    dict->AddInteger("/R", c.R);
    dict->AddInteger("/Length", c.Length);
    dict->Add("/P", PermissionValue(c.P));
    dict->Add("/O", KeyString(Unhex(c.O), c.HexKeys));
    dict->Add("/U", KeyString(Unhex(c.U), c.HexKeys));
    // The *c.OE test is true only for a non-empty string, so OE and UE appear only in the revision
    // 5 and 6 rows.
    if (*c.OE) dict->Add("/OE", KeyString(Unhex(c.OE), true));
    if (*c.UE) dict->Add("/UE", KeyString(Unhex(c.UE), true));
    // Crypt filters are written only when the row names a method, which is the case for V 4 and V
    // 5.
    if (*c.CFM) {
        auto filter = std::make_unique<TzpPDFDictObject>();
        filter->AddName("/AuthEvent", "/DocOpen");
        filter->AddName("/CFM", "/" + std::string(c.CFM));
        // The filter's Length is in bytes here: 32 from revision 5 on and 16 below it.
        filter->AddInteger("/Length", c.R >= 5 ? 32 : 16);
        auto filters = std::make_unique<TzpPDFDictObject>();
        filters->Add("/StdCF", std::move(filter));
        dict->Add("/CF", std::move(filters));
        // Both streams and strings name the same StdCF filter, so the two methods the test checks
        // come from a single CFM.
        dict->AddName("/StmF", "/StdCF");
        dict->AddName("/StrF", "/StdCF");
    }
    // The entry is written only when false; leaving it out keeps the default of encrypting
    // metadata.
    if (!c.EncryptMetadata) dict->SetBoolean("/EncryptMetadata", false);
    return dict;
}

std::unique_ptr<TzpPDFArrayObject> IdArray(const std::string& first) {
    auto id = std::make_unique<TzpPDFArrayObject>();
    // The same identifier is written twice in hex form, so either element holds the file's first
    // /ID value.
    id->Add(std::make_unique<TzpPDFStringObject>("<" + Hex(first) + ">", true));
    id->Add(std::make_unique<TzpPDFStringObject>("<" + Hex(first) + ">", true));
    return id;
}

std::unique_ptr<TzpPDFDecrypt> Open(const FixtureCase& c, const TzpPDFDictObject& dict) {
    // The temporary array from IdArray lives until the end of this full expression.
    // FromEncryptDict is passed a raw pointer to it.
    return TzpPDFDecrypt::FromEncryptDict(dict, IdArray(Unhex(c.Id)).get());
}

// Rebuilds the row's own dictionary. The other overload takes a dictionary that a test has
// altered.
std::unique_ptr<TzpPDFDecrypt> Open(const FixtureCase& c) { return Open(c, *EncryptDict(c)); }

void ExpectDecrypts(const TzpPDFDecrypt& decrypt, const FixtureCase& c) {
    std::string title = Unhex(c.TitleCipher);
    // DecryptBytes works in place and takes the object number and generation whose key the string
    // was encrypted under.
    decrypt.DecryptBytes(title, c.InfoObject, 0);
    EXPECT_EQ(title, "Crypt fixture");
    TzpMemoryStream stream(Unhex(c.ContentCipher));
    // The stream is moved off its start before decrypting. The test expects the whole stream to be
    // decrypted anyway and the position to end at 0.
    stream.Seek(3);
    decrypt.DecryptStreamData(stream, c.ContentObject, 0);
    EXPECT_EQ(stream.View(), c.ContentPlain);
    EXPECT_EQ(stream.Position(), 0u);
    // Below revision 5 the object number and generation are part of the key.
    std::string other = Unhex(c.TitleCipher);
    decrypt.DecryptBytes(other, c.InfoObject, 1);
    EXPECT_EQ(other == "Crypt fixture", c.Revision >= 5);
}

TzpCryptMethod ExpectedMethod(const FixtureCase& c) {
    // AESV2 and AESV3 map to their own methods. "V2" and the empty string of RC4 rows without
    // crypt filters both map to RC4.
    const std::string cfm = c.CFM;
    if (cfm == "AESV2") return TzpCryptMethod::AESV2;
    if (cfm == "AESV3") return TzpCryptMethod::AESV3;
    return TzpCryptMethod::RC4;
}

// gtest calls this overload to print a parameter, so failures show the file name instead of a byte
// dump of the struct.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.File; }

class CryptFixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(CryptFixtureTest, DictionaryGivesRevisionLevelAndMethods) {
    const FixtureCase& c = GetParam();
    // A test that fails to read the file still goes on to check the dictionary, since only the
    // find checks use the file bytes.
    const std::string file = ReadFixture(c.File);
    // The content ciphertext must appear verbatim in the file, which ties the table row to the
    // real file.
    EXPECT_NE(file.find(Unhex(c.ContentCipher)), std::string::npos) << "content bytes not in " << c.File;
    if (c.HexKeys) {
        // For hex keys, the O entry is expected in the file as "/O <digits>" with the table's
        // lowercase digits.
        EXPECT_NE(file.find("/O <" + std::string(c.O) + ">"), std::string::npos);
    }
    // Metadata written in the clear only when /EncryptMetadata is false.
    EXPECT_EQ(file.find("<?xpacket begin=\"\"") != std::string::npos, !c.EncryptMetadata);

    // Only the dictionary and /ID are read here. No password is checked, so revision, level, key
    // length and methods must all come from the dictionary.
    const auto decrypt = Open(c);
    EXPECT_EQ(decrypt->Revision(), c.Revision);
    EXPECT_EQ(decrypt->Level(), c.ExpectedLevel);
    EXPECT_EQ(decrypt->KeyLength(), static_cast<int>(c.KeyBytes));
    EXPECT_EQ(decrypt->EncryptMetadata(), c.EncryptMetadata);
    EXPECT_EQ(decrypt->StreamMethod(), ExpectedMethod(c));
    EXPECT_EQ(decrypt->StringMethod(), ExpectedMethod(c));
    // Every row has either no crypt filters or StdCF for both kinds of data, so streams and
    // strings are always decrypted.
    EXPECT_TRUE(decrypt->DecryptsStreams());
    EXPECT_TRUE(decrypt->DecryptsStrings());
}

TEST_P(CryptFixtureTest, UserPasswordOpensWithThePermissionsOfP) {
    const FixtureCase& c = GetParam();
    const auto decrypt = Open(c);
    TzpPDFEncryptionSettings settings;
    // CheckPassword fills the settings from the dictionary and from the password that matched,
    // here the user password.
    ASSERT_TRUE(decrypt->CheckPassword(settings, c.UserPassword));
    EXPECT_FALSE(decrypt->IsOwner());
    // FileKey holds the derived key, with as many bytes as the row's KeyBytes.
    EXPECT_EQ(decrypt->FileKey().size(), c.KeyBytes);
    EXPECT_TRUE(settings.Enabled());
    EXPECT_EQ(settings.Level(), c.ExpectedLevel);
    EXPECT_EQ(settings.UserPassword(), c.UserPassword);
    // The settings and the decryptor must both report the permissions derived from P, for example
    // 0xFA for the row with P -24.
    EXPECT_EQ(settings.UserPermissions().Bits(), c.UserPermissionBits);
    EXPECT_EQ(decrypt->Permissions().Bits(), c.UserPermissionBits);
    ExpectDecrypts(*decrypt, c);

    // The settings are now read-only; the generated owner password stays
    // for the writing side but does not read.
    EXPECT_FALSE(settings.AllowChanges());
    // A user open hides the owner password from OwnerPassword. StoredOwnerPassword still holds 32
    // bytes of it for writing.
    EXPECT_EQ(settings.OwnerPassword(), "");
    EXPECT_EQ(settings.StoredOwnerPassword().size(), 32u);
    // Every setter must throw while the settings are locked by a user open.
    const std::function<void()> setters[] = {
        [&] { settings.SetEnabled(false); },
        [&] { settings.SetLevel(Level::el40bit); },
        [&] { settings.SetOwnerPassword("x"); },
        [&] { settings.SetUserPassword("x"); },
        [&] { settings.SetUserPermissions(TzpUserPermissions::All()); },
    };
    for (const auto& setter : setters) ExpectError<Exception>(setter, "User cannot change encryption settings");
    // The refused SetUserPassword left the stored user password as it was.
    EXPECT_EQ(settings.UserPassword(), c.UserPassword);
    // Reset unlocks the settings and disables encryption again.
    settings.Reset();
    EXPECT_TRUE(settings.AllowChanges());
    EXPECT_FALSE(settings.Enabled());
}

TEST_P(CryptFixtureTest, OwnerPasswordOpensWithAllPermissions) {
    const FixtureCase& c = GetParam();
    const auto decrypt = Open(c);
    TzpPDFEncryptionSettings settings;
    // The owner password opens the file and marks the decryptor as owner.
    ASSERT_TRUE(decrypt->CheckPassword(settings, "owner"));
    EXPECT_TRUE(decrypt->IsOwner());
    EXPECT_EQ(decrypt->FileKey().size(), c.KeyBytes);
    EXPECT_TRUE(settings.Enabled());
    EXPECT_EQ(settings.Level(), c.ExpectedLevel);
    EXPECT_EQ(settings.OwnerPassword(), "owner");
    // The user password is recovered from O. The table expects "user" below revision 5 and "" at
    // revisions 5 and 6.
    EXPECT_EQ(settings.UserPassword(), c.DerivedUserPassword);
    // The owner gets every permission whatever P says, and the settings stay changeable.
    EXPECT_EQ(settings.UserPermissions(), TzpUserPermissions::All());
    EXPECT_TRUE(settings.AllowChanges());
    ExpectDecrypts(*decrypt, c);

    std::string derived;
    // A fresh decryptor, so nothing from the CheckPassword above carries over. TestOwnerPassword
    // returns the recovered user password through its second argument.
    EXPECT_TRUE(Open(c)->TestOwnerPassword("owner", derived));
    EXPECT_EQ(derived, c.DerivedUserPassword);
    // The user password is no owner password.
    EXPECT_FALSE(Open(c)->TestOwnerPassword(c.UserPassword, derived));
}

TEST_P(CryptFixtureTest, WrongPasswordIsRefusedAndNothingDecrypts) {
    const FixtureCase& c = GetParam();
    const auto decrypt = Open(c);
    TzpPDFEncryptionSettings settings;
    // Neither a wrong password nor the user password with one extra byte opens the file. Passwords
    // below 32 bytes are padded, so "userx" differs from "user".
    EXPECT_FALSE(decrypt->CheckPassword(settings, "wrong"));
    EXPECT_FALSE(decrypt->CheckPassword(settings, std::string(c.UserPassword) + "x"));
    EXPECT_FALSE(decrypt->IsOwner());
    // After a failed check no key is kept.
    EXPECT_TRUE(decrypt->FileKey().empty());
    // The settings are still filled from the dictionary (enabled, level, P permissions) but stay
    // changeable, unlike after a user open.
    EXPECT_TRUE(settings.Enabled());
    EXPECT_EQ(settings.Level(), c.ExpectedLevel);
    EXPECT_EQ(settings.UserPermissions().Bits(), c.UserPermissionBits);
    EXPECT_TRUE(settings.AllowChanges());
    // Without a file key DecryptBytes leaves the data untouched.
    std::string title = Unhex(c.TitleCipher);
    decrypt->DecryptBytes(title, c.InfoObject, 0);
    EXPECT_EQ(title, Unhex(c.TitleCipher));
}

// Each row of kFixtures becomes one instance of every TEST_P above.
INSTANTIATE_TEST_SUITE_P(Files, CryptFixtureTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& info) {
                             // The test name is the file name up to its first dot, for example
                             // "crypt_rc4_40.pdf" becomes "crypt_rc4_40". Such names hold only
                             // letters, digits and underscores.
                             std::string name = info.param.File;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

TEST(CryptFixtureEdgeTest, CheckPasswordRefillsSettingsLockedByAnEarlierOpen) {
    // The same settings object is passed to two separate decryptors in turn.
    const FixtureCase& c = Fixture("crypt_rc4_128.pdf");
    TzpPDFEncryptionSettings settings;
    // The user open locks the settings; the later owner open must unlock them and fill both
    // passwords, the user password coming from O.
    ASSERT_TRUE(Open(c)->CheckPassword(settings, "user"));
    ASSERT_FALSE(settings.AllowChanges());
    ASSERT_TRUE(Open(c)->CheckPassword(settings, "owner"));
    EXPECT_TRUE(settings.AllowChanges());
    EXPECT_EQ(settings.OwnerPassword(), "owner");
    EXPECT_EQ(settings.UserPassword(), "user");
}

TEST(CryptFixtureEdgeTest, AESDataShorterThanABlockDecryptsToEmpty) {
    // One AES-128 file and one AES-256 file, each opened with the user password before decrypting.
    for (const char* file : {"crypt_aes128.pdf", "crypt_aes256.pdf"}) {
        const auto decrypt = Open(Fixture(file));
        ASSERT_TRUE(decrypt->TestUserPassword("user"));
        // Sizes 0 and 5 are shorter than the IV, and 16 is an IV with nothing after it. All three
        // must decrypt to an empty string.
        for (const std::string& data : {std::string(), std::string("short"), std::string(16, 'v')}) {
            std::string buffer = data;
            decrypt->DecryptBytes(buffer, 2, 0);
            EXPECT_EQ(buffer, "") << file << " " << data.size();
        }
        // A whole block after the IV decrypts to something, never more.
        std::string buffer(37, 'w');
        decrypt->DecryptBytes(buffer, 2, 0);
        EXPECT_LE(buffer.size(), 16u);
    }
}

TEST(CryptFixtureEdgeTest, RC4KeepsTheLength) {
    // The 40-bit RC4 file, opened with the user password.
    const auto decrypt = Open(Fixture("crypt_rc4_40.pdf"));
    ASSERT_TRUE(decrypt->TestUserPassword("user"));
    std::string empty;
    // Empty data stays empty.
    decrypt->DecryptBytes(empty, 7, 0);
    EXPECT_EQ(empty, "");
    // Object numbers use their three low bytes, so 2 and 2 + 2^24 share a key.
    std::string a = "same bytes";
    std::string b = a;
    decrypt->DecryptBytes(a, 2, 0);
    // 2 + 2^24 = 16777218, whose low three bytes are 00 00 02, the same as for 2.
    decrypt->DecryptBytes(b, 2 + (1 << 24), 0);
    EXPECT_EQ(a, b);
    // RC4 is a stream cipher, so ten bytes in give ten bytes out.
    EXPECT_EQ(a.size(), 10u);
}

// ---------------------------------------------------------------------------
// Revision and key length

TEST(CryptRevisionTest, WithoutRFortyBitsMeansRevisionTwo) {
    // crypt_r3_40bit.pdf is revision 3 with a 5-byte key and opens (see the
    // file cases); the key size alone would take it for revision 2.
    const FixtureCase& c = Fixture("crypt_r3_40bit.pdf");
    // The same dictionary with /R removed; everything else is as written in the file.
    auto dict = EncryptDict(c);
    dict->Remove("/R");
    const auto decrypt = Open(c, *dict);
    // With no /R and a 40-bit length, the decryptor assumes revision 2 and a 5-byte key.
    EXPECT_EQ(decrypt->Revision(), 2);
    EXPECT_EQ(decrypt->KeyLength(), 5);
    // The keys were made by revision 3's 50 rehash rounds, so the revision 2 derivation no longer
    // matches the user password.
    EXPECT_FALSE(decrypt->TestUserPassword("user"));
}

TEST(CryptRevisionTest, WithoutRAnyOtherLengthMeansSixteenBytes) {
    // crypt_r3_56bit.pdf has a 7-byte key and opens with /R 3.
    const FixtureCase& c = Fixture("crypt_r3_56bit.pdf");
    // With /R gone, a 56-bit length is read as revision 3 with a 16-byte key instead of the file's
    // 7 bytes.
    auto dict = EncryptDict(c);
    dict->Remove("/R");
    const auto decrypt = Open(c, *dict);
    EXPECT_EQ(decrypt->Revision(), 3);
    EXPECT_EQ(decrypt->KeyLength(), 16);
    EXPECT_EQ(decrypt->Level(), Level::el128bit);
    // A 16-byte key cannot match keys written with 7, so the user password fails.
    EXPECT_FALSE(decrypt->TestUserPassword("user"));
}

// The writing side of revisions 2 and 3 (password to O and U), for the
// dictionaries no producer at hand writes.
struct WrittenKeys {
    // The O and U bytes that WriteRC4Keys produces, ready to be placed in RC4Dict.
    std::string O;
    std::string U;
};

std::string XorBytes(std::string key, int value) {
    // XORs every byte of the key with value. The 19 extra RC4 passes use this with value 1 to 19.
    for (char& ch : key) ch = static_cast<char>(ch ^ value);
    return key;
}

// ownerRehash: how many digest bytes each of the 50 owner rounds hashes
// (writers differ; the common choice is the key length).
WrittenKeys WriteRC4Keys(const std::string& user, const std::string& owner, int revision, std::size_t keyBytes,
                         std::int32_t p, const std::string& id, std::size_t ownerRehash = 0) {
    // MD5 of the padded owner password gives the key that O is encrypted with.
    std::string ownerHash = TzpMD5::DigestString(TzpBasePDFCrypt::PadPassword(owner));
    if (revision >= 3) {
        // From revision 3 the digest is hashed 50 more times. Each round hashes ownerRehash bytes
        // if it is set, else keyBytes; with keyBytes 7 and ownerRehash 16, each round hashes the
        // whole 16-byte digest.
        for (int i = 0; i < 50; ++i)
            ownerHash = TzpMD5::DigestString(ownerHash.substr(0, ownerRehash ? ownerRehash : keyBytes));
    }
    // Only the first keyBytes digest bytes form the RC4 key.
    const std::string ownerKey = ownerHash.substr(0, keyBytes);
    // O starts as the padded user password encrypted with the owner key; revision 3 adds the 19
    // passes below.
    std::string o = TzpRC4::Crypt(ownerKey, TzpBasePDFCrypt::PadPassword(user));
    if (revision >= 3) {
        for (int i = 1; i <= 19; ++i) o = TzpRC4::Crypt(XorBytes(ownerKey, i), o);
    }
    // P is cast to its 32-bit pattern and stored low byte first: -4 becomes fc ff ff ff.
    const auto bits = static_cast<std::uint32_t>(p);
    const std::string pBytes = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                                static_cast<char>(bits >> 24)};
    // The file key hash takes, in this order, the padded user password, O, the P bytes and the
    // identifier. An empty identifier adds nothing.
    std::string fileHash = TzpMD5::DigestString(TzpBasePDFCrypt::PadPassword(user) + o + pBytes + id);
    if (revision >= 3) {
        // Revision 3 rehashes the first keyBytes bytes 50 times; revision 2 keeps the single
        // digest.
        for (int i = 0; i < 50; ++i) fileHash = TzpMD5::DigestString(fileHash.substr(0, keyBytes));
    }
    const std::string fileKey = fileHash.substr(0, keyBytes);
    // Revision 2 U is the 32-byte pad string encrypted with the file key.
    if (revision == 2) return {o, TzpRC4::Crypt(fileKey, TzpBasePDFCrypt::PadString())};
    // Any revision other than 2 takes this path: the pad string and identifier are hashed, the
    // 16-byte digest is encrypted, then 19 passes follow with the key XORed by 1 to 19.
    std::string u = TzpRC4::Crypt(fileKey, TzpMD5::DigestString(TzpBasePDFCrypt::PadString() + id));
    for (int i = 1; i <= 19; ++i) u = TzpRC4::Crypt(XorBytes(fileKey, i), u);
    // Sixteen filler bytes bring U to 32 bytes. The tests that open with these keys rely on only
    // the first 16 being compared.
    return {o, u + std::string(16, '\x5A')};
}

std::unique_ptr<TzpPDFDictObject> RC4Dict(const WrittenKeys& keys, std::int32_t length, int revision) {
    // A bare RC4 dictionary with no /V and no crypt filters.
    auto dict = std::make_unique<TzpPDFDictObject>();
    dict->AddName("/Filter", "/Standard");
    dict->AddInteger("/Length", length);
    // A revision of 0 leaves /R out, so the decryptor has to infer it from /Length.
    if (revision > 0) dict->AddInteger("/R", revision);
    // P is always -4, so callers must pass -4 to WriteRC4Keys for the file key to match.
    dict->AddInteger("/P", -4);
    dict->Add("/O", KeyString(keys.O, true));
    dict->Add("/U", KeyString(keys.U, true));
    return dict;
}

TEST(CryptRevisionTest, Length56WithoutRIsRevisionThreeWithSixteenBytes) {
    const std::string id = Unhex("000102030405060708090a0b0c0d0e0f");
    // The keys are written for revision 3 with a 16-byte key, while the dictionary says 56 bits
    // and has no /R.
    const auto dict = RC4Dict(WriteRC4Keys("user", "owner", 3, 16, -4, id), 56, 0);
    const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*dict, IdArray(id).get());
    EXPECT_EQ(decrypt->Level(), Level::el128bit);
    EXPECT_EQ(decrypt->KeyLength(), 16);
    // The decryptor's 16-byte choice matches how the keys were written, so both passwords open the
    // file.
    EXPECT_TRUE(decrypt->TestUserPassword("user"));
    std::string derived;
    EXPECT_TRUE(decrypt->TestOwnerPassword("owner", derived));
    EXPECT_EQ(derived, "user");
}

TEST(CryptRevisionTest, RevisionThreeKeyLengthIsClampedToFiveToSixteenBytes) {
    const struct {
        std::int32_t length;
        int bytes;
    } cases[] = {{40, 5},    {48, 6}, {60, 7}, {120, 15}, {128, 16}, {136, 16},
                 {4096, 16}, {0, 5},  {-8, 5}, {32, 5},   {16, 16},  {5, 5}};
    // One set of keys, written for 16 bytes with an empty identifier, serves every case; the null
    // /ID below matches that empty identifier.
    const WrittenKeys keys = WriteRC4Keys("user", "owner", 3, 16, -4, "");
    for (const auto& c : cases) {
        const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*RC4Dict(keys, c.length, 3), nullptr);
        EXPECT_EQ(decrypt->KeyLength(), c.bytes) << c.length;
        EXPECT_EQ(decrypt->Revision(), 3);
        // Only a 5-byte key reports the 40-bit level. Six to 16 bytes all report 128-bit.
        EXPECT_EQ(decrypt->Level(), c.bytes == 5 ? Level::el40bit : Level::el128bit) << c.length;
        // Keys written for 16 bytes open wherever the length comes to 16.
        EXPECT_EQ(decrypt->TestUserPassword("user"), c.bytes == 16) << c.length;
    }
}

TEST(CryptRevisionTest, ShortKeysOpenWhicheverWayTheOwnerRoundsWereHashed) {
    for (const std::size_t rehash : {std::size_t{7}, std::size_t{16}}) {
        // The owner rounds hash either the 7 key bytes or the full 16-byte digest. A 7-byte key
        // with /R 3 must open either way.
        const auto dict = RC4Dict(WriteRC4Keys("user", "owner", 3, 7, -4, "", rehash), 56, 3);
        const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*dict, nullptr);
        std::string derived;
        EXPECT_TRUE(decrypt->TestOwnerPassword("owner", derived)) << rehash;
        EXPECT_EQ(derived, "user");
        // The file key keeps the 7 bytes the 56-bit length implies.
        EXPECT_EQ(decrypt->FileKey().size(), 7u);
        EXPECT_FALSE(decrypt->TestOwnerPassword("user", derived));
        // A failed owner check clears the output argument instead of leaving the previous "user".
        EXPECT_EQ(derived, "");
    }
}

TEST(CryptRevisionTest, UnknownRevisionFallsBackToTheKeySize) {
    // The keys are written for revision 2 with a 5-byte key, matching the 40-bit length.
    const WrittenKeys keys = WriteRC4Keys("user", "owner", 2, 5, -4, "");
    for (const int revision : {1, 7, 99}) {
        const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*RC4Dict(keys, 40, revision), nullptr);
        // Revisions 1, 7 and 99 are not recognised, and the 40-bit length leads back to revision
        // 2, so the user password opens.
        EXPECT_EQ(decrypt->Revision(), 2) << revision;
        EXPECT_TRUE(decrypt->TestUserPassword("user")) << revision;
    }
}

TEST(CryptRevisionTest, PermissionBitsAbove32CountFromRevisionThree) {
    const FixtureCase& c = Fixture("crypt_rc4_128_restricted.pdf");  // P -2108
    auto dict = EncryptDict(c);
    const auto r3 = Open(c, *dict);
    // -2108 is 0xFFFFF7C4. From revision 3, bits 0x100, 0x200 and 0x400 grant form fill,
    // accessibility and assembly, and the clear 0x800 bit withholds high-res print; in the low
    // byte only print (0x04) is granted.
    EXPECT_EQ(r3->PermissionsFromBits(),
              (TzpUserPermissions{AllowPrint, AllowFormFill, AllowAccessibility, AllowDocAssembly}));
    // The same dictionary relabelled as revision 2, where the test expects high-res print to be
    // granted as well.
    dict->SetValue("/R", std::make_unique<TzpPDFIntegerObject>(2));
    const auto r2 = Open(c, *dict);
    EXPECT_EQ(r2->PermissionsFromBits(),
              (TzpUserPermissions{AllowPrint, AllowFormFill, AllowAccessibility, AllowDocAssembly, AllowHighResPrint}));
}

// ---------------------------------------------------------------------------
// Identifier, keys and P in the dictionary

TEST(EncryptDictTest, WithoutIdTheIdentifierIsNotHashed) {
    const WrittenKeys keys = WriteRC4Keys("user", "owner", 3, 16, -4, "");
    // The keys were hashed with an empty identifier; passing nullptr for /ID matches that.
    const auto dict = RC4Dict(keys, 128, 0);
    const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*dict, nullptr);
    EXPECT_TRUE(decrypt->FileId().empty());
    TzpPDFEncryptionSettings settings;
    // The owner check also recovers "user" without an identifier.
    ASSERT_TRUE(decrypt->CheckPassword(settings, "owner"));
    EXPECT_EQ(settings.UserPassword(), "user");
    // An empty /ID array counts as none; a present one is hashed.
    const TzpPDFArrayObject empty;
    // An empty array counts as no identifier, so the password still fits. Sixteen 'i' bytes are
    // hashed in and break it.
    EXPECT_TRUE(TzpPDFDecrypt::FromEncryptDict(*dict, &empty)->TestUserPassword("user"));
    EXPECT_FALSE(TzpPDFDecrypt::FromEncryptDict(*dict, IdArray(std::string(16, 'i')).get())->TestUserPassword("user"));
}

TEST(EncryptDictTest, IdAsLiteralStringOpensLikeHex) {
    const FixtureCase& c = Fixture("crypt_rc4_128.pdf");
    TzpPDFArrayObject id;
    // The identifier is written raw between parentheses. It must give the same bytes as the hex
    // form and open the file.
    id.Add(std::make_unique<TzpPDFStringObject>("(" + Unhex(c.Id) + ")"));
    EXPECT_TRUE(TzpPDFDecrypt::FromEncryptDict(*EncryptDict(c), &id)->TestUserPassword("user"));
}

TEST(EncryptDictTest, PAsUnsignedOrInt64OpensLikeSigned) {
    const FixtureCase& c = Fixture("crypt_rc4_128.pdf");  // P -4
    for (const std::int64_t p : {INT64_C(4294967292), INT64_C(-4)}) {
        auto dict = EncryptDict(c);
        // SetValue replaces /P with an Int64 object. Both the unsigned and the signed spelling of
        // -4 must open the file.
        dict->SetValue("/P", std::make_unique<TzpPDFInt64Object>(p));
        EXPECT_TRUE(Open(c, *dict)->TestUserPassword("user")) << p;
    }
}

TEST(EncryptDictTest, MalformedEntriesRaiseTheirErrors) {
    const FixtureCase& c = Fixture("crypt_rc4_128.pdf");
    // Each case removes an entry (null value) or replaces it with an object of the wrong type, and
    // names the message expected.
    const struct {
        const char* key;
        std::function<TzpPDFObjectPtr()> value;  // none: entry removed
        const char* message;
        bool permission;  // EInvalidPermission rather than a plain Exception
    } cases[] = {
        {"/O", nullptr, "Invalid Owner Key.", false},
        {"/O", [] { return std::make_unique<TzpPDFNameObject>("/O"); }, "Invalid Owner Key.", false},
        {"/U", nullptr, "Invalid User Key.", false},
        {"/U", [] { return std::make_unique<TzpPDFIntegerObject>(1); }, "Invalid User Key.", false},
        {"/P", nullptr, "Invalid permission in encryption dictionary", true},
        {"/P", [] { return std::make_unique<TzpPDFRealObject>(-4.0); }, "Invalid permission in encryption dictionary",
         true},
        {"/P", [] { return std::make_unique<TzpPDFStringObject>("(-4)"); },
         "Invalid permission in encryption dictionary", true},
    };
    // A fresh dictionary per case, so only one entry is ever broken.
    for (const auto& e : cases) {
        auto dict = EncryptDict(c);
        if (e.value)
            dict->SetValue(e.key, e.value());
        else
            dict->Remove(e.key);
        // The lambda drops the returned decryptor; only whether and what it throws matters.
        const auto open = [&] { Open(c, *dict); };
        // P errors are expected as EInvalidPermission; key errors only as the general Exception.
        if (e.permission)
            ExpectError<EInvalidPermission>(open, e.message);
        else
            ExpectError<Exception>(open, e.message);
    }
}

TEST(EncryptDictTest, IdThatIsNoStringIsRefusedExceptWhereItIsNotHashed) {
    // Builds an /ID array whose one element can be any object type.
    const auto idOf = [](TzpPDFObjectPtr first) {
        auto id = std::make_unique<TzpPDFArrayObject>();
        id->Add(std::move(first));
        return id;
    };
    const FixtureCase& rc4 = Fixture("crypt_rc4_128.pdf");
    const auto integer = idOf(std::make_unique<TzpPDFIntegerObject>(7));
    // An integer where a string is expected is refused with "Invalid FileId.".
    ExpectError<Exception>([&] { TzpPDFDecrypt::FromEncryptDict(*EncryptDict(rc4), integer.get()); },
                           "Invalid FileId.");
    // An identifier of another length is hashed as it is (here it is not the
    // file's own, so the password no longer fits).
    const auto decrypt15 = TzpPDFDecrypt::FromEncryptDict(*EncryptDict(rc4), IdArray(std::string(15, 'i')).get());
    // A 15-byte identifier is kept as given, not refused.
    EXPECT_EQ(decrypt15->FileId(), std::string(15, 'i'));
    EXPECT_FALSE(decrypt15->TestUserPassword("user"));
    // Revisions 5 and 6 do not use the identifier at all.
    const FixtureCase& aes = Fixture("crypt_aes256.pdf");
    // The AES-256 row ignores /ID, so even a 5-byte "short" identifier lets the user password
    // through.
    const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*EncryptDict(aes), IdArray("short").get());
    EXPECT_TRUE(decrypt->TestUserPassword("user"));
}

TEST(EncryptDictTest, KeysOfTheWrongSizeAreHandled) {
    // Bytes past the 32 of O and U are ignored below revision 5.
    const FixtureCase& rc4 = Fixture("crypt_rc4_128.pdf");
    auto longer = EncryptDict(rc4);
    // Eleven extra bytes after O (hex form) and after U (literal form); both passwords still open
    // below revision 5.
    longer->SetValue("/O", KeyString(Unhex(rc4.O) + "extra bytes", true));
    longer->SetValue("/U", KeyString(Unhex(rc4.U) + "extra bytes", false));
    EXPECT_TRUE(Open(rc4, *longer)->TestUserPassword("user"));
    std::string derived;
    EXPECT_TRUE(Open(rc4, *longer)->TestOwnerPassword("owner", derived));

    // Short keys refuse every password without failing.
    auto shorter = EncryptDict(rc4);
    // O cut to 10 bytes and U written as "()". That is a present, empty literal, unlike the empty
    // text SetUserKey refused above, so opening does not throw and both checks simply return
    // false.
    shorter->SetValue("/O", KeyString(Unhex(rc4.O).substr(0, 10), true));
    shorter->SetValue("/U", KeyString("", false));
    TzpPDFEncryptionSettings settings;
    EXPECT_FALSE(Open(rc4, *shorter)->CheckPassword(settings, "user"));
    EXPECT_FALSE(Open(rc4, *shorter)->CheckPassword(settings, "owner"));

    const FixtureCase& aes = Fixture("crypt_aes256.pdf");
    const struct {
        const char* key;
        bool userOpens;
        bool ownerOpens;  // the owner check reads O, OE and U
    } cases[] = {{"/U", false, false}, {"/UE", false, true}, {"/O", true, false}, {"/OE", true, false}};
    for (const auto& e : cases) {
        auto dict = EncryptDict(aes);
        // Cast reads the existing string object, and its bytes are cut to their first 20.
        const auto* value = Cast<TzpPDFStringObject>(dict->Lookup(e.key));
        dict->SetValue(e.key, KeyString(value->GetBytes().substr(0, 20), true));
        EXPECT_EQ(Open(aes, *dict)->TestUserPassword("user"), e.userOpens) << e.key;
        EXPECT_EQ(Open(aes, *dict)->TestOwnerPassword("owner", derived), e.ownerOpens) << e.key;
    }
}

std::string Sha256(const std::string& data) {
    // A one-shot SHA-256 through OpenSSL's EVP_Digest, giving 32 raw bytes.
    std::string out(32, '\0');
    EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), nullptr, EVP_sha256(), nullptr);
    return out;
}

TEST(EncryptDictTest, Revision5PasswordsAreCutAt127Bytes) {
    // U and UE written for a 127-byte password (revision 5: one SHA-256).
    const std::string password(127, 'p');
    // Revision 5 U is a 32-byte hash followed by an 8-byte validation salt and an 8-byte key salt,
    // 48 bytes in all.
    const std::string validationSalt = "vsalt-01";
    const std::string keySalt = "ksalt-02";
    const std::string fileKey = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // At revision 5 the key that wraps the file key is SHA-256 of the password followed by the key
    // salt.
    const std::string wrapKey = Sha256(password + keySalt);
    const std::string zeroIV(16, '\0');
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(wrapKey.data()),
                       reinterpret_cast<const unsigned char*>(zeroIV.data()));
    // With no padding, the 32-byte file key encrypts to exactly two blocks, so UE is 32 bytes
    // under a zero IV.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string ue(32, '\0');
    int n = 0;
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(ue.data()), &n,
                      reinterpret_cast<const unsigned char*>(fileKey.data()), 32);

    auto dict = std::make_unique<TzpPDFDictObject>();
    dict->AddInteger("/V", 5);
    dict->AddInteger("/R", 5);
    dict->AddInteger("/P", -4);
    // U is the validation hash followed by both salts. Only the user check can pass, since O and
    // OE are filler.
    dict->Add("/U", KeyString(Sha256(password + validationSalt) + validationSalt + keySalt, true));
    dict->Add("/O", KeyString(std::string(48, 'o'), true));
    dict->Add("/UE", KeyString(ue, true));
    dict->Add("/OE", KeyString(std::string(32, 'e'), true));
    // 127 bytes opens. A longer password cut to 127 is the same and opens. 126 bytes fails, and
    // 126 bytes plus "q" cut at 127 ends in 'q' instead of 'p', so it fails too.
    const struct {
        std::string password;
        bool opens;
    } cases[] = {
        {password, true},
        {password + "tail past the limit", true},
        {password.substr(0, 126), false},
        {password.substr(0, 126) + "q" + "tail", false},
    };
    for (const auto& c : cases) {
        const auto decrypt = TzpPDFDecrypt::FromEncryptDict(*dict, nullptr);
        EXPECT_EQ(decrypt->Revision(), 5);
        EXPECT_EQ(decrypt->TestUserPassword(c.password), c.opens) << c.password.size();
        if (c.opens) {
            // The file key unwrapped from UE must equal the one encrypted into it.
            EXPECT_EQ(decrypt->FileKey(), fileKey);
        }
    }
}

// ---------------------------------------------------------------------------
// Crypt filters

TEST(CryptFilterTest, IdentityAndUnknownFiltersLeaveDataInTheClear) {
    const FixtureCase& c = Fixture("crypt_aes128.pdf");
    // Replaces the stream and string filter names with the given ones. When cfm is set, it also
    // adds an /Other filter using that method to the existing /CF dictionary.
    const auto filtersWith = [&](const char* stmF, const char* strF, const char* cfm) {
        auto dict = EncryptDict(c);
        dict->Remove("/StmF");
        dict->Remove("/StrF");
        dict->AddName("/StmF", stmF);
        dict->AddName("/StrF", strF);
        if (cfm) {
            // Cast gives a pointer into dict's own /CF, so the filter added below is in place
            // before Open reads the dictionary.
            auto* filters = Cast<TzpPDFDictObject>(dict->Lookup("/CF"));
            auto filter = std::make_unique<TzpPDFDictObject>();
            filter->AddName("/CFM", cfm);
            filters->Add("/Other", std::move(filter));
        }
        return Open(c, *dict);
    };
    // Identity on streams leaves them unencrypted while strings still use StdCF with AESV2.
    const auto identityStreams = filtersWith("/Identity", "/StdCF", nullptr);
    EXPECT_FALSE(identityStreams->DecryptsStreams());
    EXPECT_TRUE(identityStreams->DecryptsStrings());
    ASSERT_TRUE(identityStreams->TestUserPassword("user"));
    // The stream is plain text and must come back unchanged, even though the password opened.
    TzpMemoryStream stream(std::string_view("plain stream"));
    identityStreams->DecryptStreamData(stream, c.ContentObject, 0);
    EXPECT_EQ(stream.View(), "plain stream");
    std::string title = Unhex(c.TitleCipher);
    identityStreams->DecryptBytes(title, c.InfoObject, 0);
    EXPECT_EQ(title, "Crypt fixture");

    // A StrF naming a filter that /CF does not define turns string decryption off; streams keep
    // StdCF.
    const auto undefined = filtersWith("/StdCF", "/Missing", nullptr);
    EXPECT_TRUE(undefined->DecryptsStreams());
    EXPECT_FALSE(undefined->DecryptsStrings());

    // A filter whose method is /None does not decrypt streams.
    const auto none = filtersWith("/Other", "/StdCF", "/None");
    EXPECT_FALSE(none->DecryptsStreams());
    // /V2 maps to RC4 for streams while strings stay on AESV2, so the two methods are chosen
    // separately.
    const auto rc4 = filtersWith("/Other", "/StdCF", "/V2");
    EXPECT_EQ(rc4->StreamMethod(), TzpCryptMethod::RC4);
    EXPECT_EQ(rc4->StringMethod(), TzpCryptMethod::AESV2);

    // Without /StmF and /StrF both default to Identity.
    auto bare = EncryptDict(c);
    bare->Remove("/StmF");
    bare->Remove("/StrF");
    const auto identity = Open(c, *bare);
    // With both names gone, neither streams nor strings are decrypted, yet the password check
    // still works.
    EXPECT_FALSE(identity->DecryptsStreams());
    EXPECT_FALSE(identity->DecryptsStrings());
    EXPECT_TRUE(identity->TestUserPassword("user"));
}

}  // namespace
}  // namespace tolvane
