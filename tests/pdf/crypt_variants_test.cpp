// Encryption variants that real files use beyond the common cases: file
// identifiers of other lengths, crypt filters for embedded files only,
// per-stream crypt filters, an empty owner password and SASLprep.
#include <gtest/gtest.h>

#include <string>

#include "pdf/zpMD5.h"
#include "pdf/zpPDFCrypt.h"
#include "pdf/zpRC4.h"
#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::PdfBuilder;

// Builds small encrypted PDFs in memory and checks that loading decrypts them in uncommon setups,
// and tests SaslPrep on its own. Rc4Writer derives the O and U entries, the file key and
// per-object RC4 keys from its id, user and owner fields. EncryptedFile puts those outputs into a
// one-page file whose contents stream (object 4) and Info title (object 5) are encrypted with keys
// built from their object numbers. ContentsOf reads the decoded page content back for comparison.
// The revision-6 tests read fixture files instead of building them, and Hex gives the lowercase
// hex text used for hex strings and the ID array.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// Each key byte is XORed with the round number i. O() and U() run one RC4 pass with the plain key
// and then rounds 1 to 19 with XORed keys, which makes 20 passes. For example, with i=1 a key byte
// 0x10 becomes 0x11.
std::string XorKey(std::string key, int i) {
    for (char& c : key) c = static_cast<char>(c ^ i);
    return key;
}

// RC4 revision 3 with a 128-bit key, written by the published algorithms
// (owner key from the owner password as given, even when it is empty).
struct Rc4Writer {
    // The file identifier is hashed into the file key and into U exactly as given, whatever its
    // length, including when it is empty.
    std::string id;
    std::string user;
    std::string owner;
    // The permission flags are written into the dictionary in decimal and into the file key as
    // four little-endian bytes. The value -4 is 0xFFFFFFFC, which gives the bytes FC FF FF FF.
    std::int32_t p = -4;

    // The owner hash is the MD5 of the padded owner password, hashed again 50 more times. Its 16
    // bytes key an RC4 pass over the padded user password, followed by 19 more passes with the key
    // XORed by 1 to 19.
    std::string O() const {
        std::string hash = TzpMD5::DigestString(TzpBasePDFCrypt::PadPassword(owner));
        for (int i = 0; i < 50; ++i) hash = TzpMD5::DigestString(hash);
        std::string o = TzpRC4::Crypt(hash, TzpBasePDFCrypt::PadPassword(user));
        for (int i = 1; i <= 19; ++i) o = TzpRC4::Crypt(XorKey(hash, i), o);
        return o;
    }
    std::string FileKey() const {
        // The signed flags are reinterpreted as unsigned, so the shifts below take the bytes out
        // lowest first without sign extension.
        const auto u = static_cast<std::uint32_t>(p);
        const std::string pBytes{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                                 static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
        // The inputs are hashed in this order: padded user password, O, the flag bytes, then the
        // identifier. Because O() is recomputed here, changing the owner password also changes the
        // file key.
        std::string hash = TzpMD5::DigestString(TzpBasePDFCrypt::PadPassword(user) + O() + pBytes + id);
        for (int i = 0; i < 50; ++i) hash = TzpMD5::DigestString(hash);
        return hash;
    }
    std::string U() const {
        // The MD5 of the padding string followed by the identifier is encrypted 20 times in the
        // same way as O, keyed from the file key. Only 16 bytes are computed, and zeros fill the
        // rest of the 32-byte U entry.
        std::string u = TzpRC4::Crypt(FileKey(), TzpMD5::DigestString(TzpBasePDFCrypt::PadString() + id));
        for (int i = 1; i <= 19; ++i) u = TzpRC4::Crypt(XorKey(FileKey(), i), u);
        return u + std::string(16, '\0');
    }
    std::string Encrypt(int number, std::string_view data) const {
        // The per-object key material is the file key, then the object number as three
        // little-endian bytes, then generation 0 as two bytes. Only the low byte of number is
        // written, which holds for the object numbers used here (4 and 5). The full 16-byte MD5
        // digest keys RC4.
        const std::string material = FileKey() + std::string{static_cast<char>(number), 0, 0} + std::string(2, '\0');
        return TzpRC4::Crypt(TzpMD5::DigestString(material), data);
    }
    // The extra text is placed before the closing >> so that a caller can add entries to the V 2
    // dictionary.
    std::string EncryptDict(const std::string& more = "") const {
        return "<< /Filter /Standard /V 2 /R 3 /Length 128 /P " + std::to_string(p) + " /O <" + Hex(O()) +
               "> /U <" + Hex(U()) + "> " + more + " >>";
    }
};

// This is the plain page content; the tests compare each decoded contents stream with it byte for
// byte.
constexpr std::string_view kContent = "0 0 m 5 5 l S";

// One page whose content is object 4; the page's /Title-like string in
// object 5 is encrypted as the writer says.
std::string EncryptedFile(const Rc4Writer& w, const std::string& contentsEntries, bool encryptContents,
                          const std::string& encryptMore = "") {
    // contentsEntries goes into the stream dictionary, for example /Filter /Crypt. encryptContents
    // chooses whether the stream data is RC4-encrypted or left clear.
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
    b.Stream(4, contentsEntries, encryptContents ? w.Encrypt(4, kContent) : std::string(kContent));
    b.Object(5, "<< /Title <" + Hex(w.Encrypt(5, "Secret title")) + "> >>");
    b.Object(6, w.EncryptDict(encryptMore));
    // Both ID entries carry the writer's id, because the first one is what the file key hashes.
    return b.Build("/Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [<" + Hex(w.id) + "> <" + Hex(w.id) + ">]");
}

std::string ContentsOf(TzpPDFDocument& doc) {
    // ResolveDeep follows /Contents from page 1's dictionary. A value that is not a stream gives
    // marker text, so a failure shows up in the comparison.
    const TzpPDFObjectPtr contents = doc.ResolveDeep(doc.PageDict(1)->Lookup("/Contents"));
    const auto* stream = Cast<TzpPDFStreamObject>(contents.get());
    return stream ? std::string(doc.DecodeStream(*stream)->View()) : "<no stream>";
}

TEST(CryptVariants, FileIdentifiersOfAnyLengthAreHashedAsTheyAre) {
    // The identifiers are 5, 20, 16 and 0 bytes long. The empty user password must open each of
    // them without being asked.
    for (const std::string& id : {std::string("short"), std::string(20, '\x7F'), std::string(16, 'i'), std::string()}) {
        const Rc4Writer w{id, "", "owner"};
        const auto doc = test::LoadPdf(EncryptedFile(w, "", true));
        // Hex(id) names the failing identifier, since some of the identifiers are not printable.
        ASSERT_FALSE(doc->PasswordRefused()) << Hex(id);
        ASSERT_EQ(doc->PageCount(), 1);
        EXPECT_EQ(ContentsOf(*doc), kContent) << Hex(id);
        EXPECT_EQ(doc->Info().Title(), u"Secret title");
    }
}

TEST(CryptVariants, AnEmptyOwnerPasswordOpensAsOwner) {
    // The owner password is empty and the user password is "user". Loading with "" must pass the
    // owner check and give owner rights. "user" opens with user rights, and any other password is
    // refused.
    const Rc4Writer w{std::string(16, 'a'), "user", ""};
    const std::string file = EncryptedFile(w, "", true);
    const auto asOwner = test::LoadPdf(file, nullptr, "");
    ASSERT_EQ(asOwner->PageCount(), 1);
    EXPECT_TRUE(asOwner->IsOwner());
    EXPECT_EQ(ContentsOf(*asOwner), kContent);
    const auto asUser = test::LoadPdf(file, nullptr, "user");
    EXPECT_FALSE(asUser->IsOwner());
    EXPECT_EQ(ContentsOf(*asUser), kContent);
    EXPECT_TRUE(test::LoadPdf(file, nullptr, "wrong")->PasswordRefused());
}

TEST(CryptVariants, IdentityCryptFilterOfAStreamLeavesItInTheClear) {
    const Rc4Writer w{std::string(16, 'b'), "", "owner"};
    // These are three forms of a Crypt filter: one with no parameters, one with /Name /Identity,
    // and one with parameters but no /Name. The stream is written unencrypted, so each case passes
    // only if the reader applies no RC4 decryption to it.
    for (const std::string& entries : {std::string("/Filter /Crypt"), std::string("/Filter [/Crypt] /DecodeParms [<< /Name /Identity >>]"),
                                      std::string("/Filter /Crypt /DecodeParms << /Type /CryptFilterDecodeParms >>")}) {
        const auto doc = test::LoadPdf(EncryptedFile(w, entries, false));
        ASSERT_EQ(doc->PageCount(), 1) << entries;
        EXPECT_EQ(ContentsOf(*doc), kContent) << entries;
    }
}

// A stream's own crypt filter named in /DecodeParms uses that filter's
// method from /CF, not the document's stream method.
TEST(CryptVariants, NamedCryptFilterOfAStreamUsesItsOwnMethod) {
    const Rc4Writer w{std::string(16, 'e'), "", "owner"};
    // This V 4 dictionary defines two filters: StdCF uses RC4 (V2) with 16-byte keys, and Clear
    // uses no method. StdCF is the document default for both streams and strings.
    const std::string encrypt = "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O <" + Hex(w.O()) + "> /U <" +
                                Hex(w.U()) + "> /CF << /StdCF << /CFM /V2 /Length 16 >> /Clear << /CFM /None >> >>"
                                " /StmF /StdCF /StrF /StdCF >>";
    // entries goes into the stream dictionary, and encrypted says whether the data is written
    // RC4-encrypted. /Clear means clear data, while /StdCF, an empty entry and a name not listed
    // in /CF all expect the document's stream method.
    const struct {
        std::string entries;
        bool encrypted;
    } cases[] = {
        {"/Filter /Crypt /DecodeParms << /Name /Clear >>", false},
        {"/Filter [/Crypt] /DecodeParms [<< /Name /StdCF >>]", true},
        {"/Filter /Crypt /DecodeParms << /Name /NotInCF >>", true},
        {"", true},
    };
    for (const auto& c : cases) {
        PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
        b.Stream(4, c.entries, c.encrypted ? w.Encrypt(4, kContent) : std::string(kContent));
        b.Object(5, "<< /Title <" + Hex(w.Encrypt(5, "Secret title")) + "> >>");
        b.Object(6, encrypt);
        const auto doc = test::LoadPdf(
            b.Build("/Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [<" + Hex(w.id) + "> <" + Hex(w.id) + ">]"));
        ASSERT_EQ(doc->PageCount(), 1) << c.entries;
        EXPECT_EQ(ContentsOf(*doc), kContent) << c.entries;
        // The title string is encrypted under StdCF through /StrF in every case, whatever the
        // stream's own filter is.
        EXPECT_EQ(doc->Info().Title(), u"Secret title");
    }
}

TEST(CryptVariants, EmbeddedFilesOnlyOpenWithoutThePassword) {
    // Strings and streams are Identity; only embedded files use StdCF, whose
    // user password nobody gave.
    Rc4Writer w{std::string(16, 'c'), "user", "owner"};
    PdfBuilder b = test::OnePageBuilder("/MediaBox [0 0 10 10] /Contents 4 0 R");
    b.Stream(4, "", std::string(kContent));
    b.Object(5, "<< /Title (Clear title) >>");
    // /AuthEvent /EFOpen on StdCF moves its password check to the moment an embedded file is
    // opened. Since /StmF and /StrF are Identity, the content and title are written in the clear.
    b.Object(6, "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O <" + Hex(w.O()) + "> /U <" + Hex(w.U()) +
                    "> /CF << /StdCF << /CFM /AESV2 /AuthEvent /EFOpen /Length 16 >> >> /StmF /Identity"
                    " /StrF /Identity /EFF /StdCF >>");
    const std::string file = b.Build("/Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [<" + Hex(w.id) + "> <" + Hex(w.id) + ">]");
    std::vector<std::string> warnings;
    const auto doc = test::LoadPdf(file, &warnings);
    EXPECT_FALSE(doc->PasswordRefused());
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(ContentsOf(*doc), kContent);
    EXPECT_EQ(doc->Info().Title(), u"Clear title");
    // At least one warning is expected, even though the page and the clear title load without the
    // password.
    EXPECT_FALSE(warnings.empty());
}

TEST(CryptVariants, StreamsAndStringsEncryptedStillNeedThePassword) {
    const Rc4Writer w{std::string(16, 'd'), "user", "owner"};
    // The same passwords are used, but the default V 2 dictionary encrypts both the stream and the
    // string. Loading with no password must therefore be refused.
    EXPECT_TRUE(test::LoadPdf(EncryptedFile(w, "", true))->PasswordRefused());
}

TEST(SaslPrep, MapsAndNormalisesAsRfc4013Says) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"user", "user"},
        {"I\xC2\xAD" "X", "IX"},          // soft hyphen mapped to nothing
        {"\xE2\x85\xA8", "IX"},           // Roman numeral nine, NFKC
        {"a\xC2\xA0" "b", "a b"},         // no-break space to space
        {"\xC2\xAA", "a"},                // feminine ordinal, NFKC
        {"a\x07" "b", "a\x07" "b"},       // prohibited: left as given
    };
    // The last case expects prohibited input to be returned unchanged rather than rejected or
    // emptied.
    for (const auto& c : cases) EXPECT_EQ(crypt::SaslPrep(c.in), c.out) << c.in;
}

TEST(SaslPrep, Revision6PasswordsArePrepared) {
    // User password "IX"; the Roman numeral nine prepares to it.
    const std::string file = test::ReadFile(test::FixturePath("crypt_variants/qpdf_aes256_user_IX.pdf"));
    // Three spellings that SaslPrep maps to the same user password, plus the owner password; each
    // must open all four pages.
    for (const char* password : {"IX", "\xE2\x85\xA8", "I\xC2\xAD" "X", "owner"}) {
        const auto doc = test::LoadPdf(file, nullptr, password);
        EXPECT_FALSE(doc->PasswordRefused()) << password;
        EXPECT_EQ(doc->PageCount(), 4) << password;
    }
    // Case is not folded, so the lowercase spelling is refused.
    EXPECT_TRUE(test::LoadPdf(file, nullptr, "ix")->PasswordRefused());
}

TEST(CryptVariants, Revision6WithAnEmptyOwnerPassword) {
    const std::string file = test::ReadFile(test::FixturePath("crypt_variants/qpdf_aes256_empty_owner.pdf"));
    // An empty string opens the file as owner in revision 6 as well, matching the RC4 case earlier
    // in this file.
    const auto doc = test::LoadPdf(file, nullptr, "");
    EXPECT_FALSE(doc->PasswordRefused());
    EXPECT_TRUE(doc->IsOwner());
    EXPECT_EQ(doc->PageCount(), 4);
}

}  // namespace
}  // namespace tolvane
