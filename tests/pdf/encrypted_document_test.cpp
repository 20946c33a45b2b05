// Encrypted files made by real producers, opened through the document.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/test_support.h"

namespace tolvane {
namespace {

// One row of the parameterized table: the fixture file, the password handed to the loader, whether
// the file should open, whether that password gives owner rights, the expected encryption level,
// and the page count (0 for a refused password).
struct EncryptedCase {
    const char* file;
    const char* password;
    bool opens;
    bool owner;
    TzpPDFEncryptionLevel level;
    int pages;
};

class EncryptedFixture : public testing::TestWithParam<EncryptedCase> {};

TEST_P(EncryptedFixture, Opens) {
    const EncryptedCase& c = GetParam();
    // The fixture bytes are loaded with a null second argument and the case's password.
    const auto doc = test::LoadPdf(test::ReadFile(test::FixturePath(c.file)), nullptr, c.password);
    // A refused password still yields a document object, but with no pages, so the decryption
    // checks below are skipped.
    if (!c.opens) {
        EXPECT_TRUE(doc->PasswordRefused());
        EXPECT_EQ(doc->PageCount(), 0);
        return;
    }
    EXPECT_FALSE(doc->PasswordRefused());
    EXPECT_TRUE(doc->IsEncrypted());
    // ASSERT rather than EXPECT, so the page loop below never walks a count that is wrong.
    ASSERT_EQ(doc->PageCount(), c.pages);
    EXPECT_EQ(doc->IsOwner(), c.owner);
    // The next line dereferences the decryptor, so a null one has to stop the test here.
    ASSERT_NE(doc->Decryptor(), nullptr);
    EXPECT_EQ(doc->Decryptor()->Level(), c.level);
    // Every page's content decrypts to operators, not noise.
    for (int page = 1; page <= doc->PageCount(); ++page) {
        // /Contents may be one stream or an array of streams; ResolveStream gives null for the
        // array form, and then only the array's first stream is checked.
        auto* contents = doc->PageDict(page)->Lookup("/Contents");
        auto* stored = doc->Store().ResolveStream(contents);
        if (!stored) {
            std::unique_ptr<TzpPDFArrayObject> owned;
            // owned holds whatever ResolveArray hands back as owned, so array stays valid for the
            // rest of this iteration.
            auto* array = doc->Store().ResolveArray(contents, owned);
            ASSERT_NE(array, nullptr) << c.file << " page " << page;
            stored = doc->Store().ResolveStream(array->Item(0));
        }
        ASSERT_NE(stored, nullptr);
        // The bytes are copied out of the decoded buffer, which is released at the end of this
        // statement.
        const std::string data(doc->DecodeStream(*stored)->View());
        // Any one of the operators cm, BT, re or m counts as readable content; on failure the
        // first 60 bytes are printed to show what came out.
        EXPECT_TRUE(data.find(" cm") != std::string::npos || data.find("BT") != std::string::npos ||
                    data.find(" re") != std::string::npos || data.find(" m") != std::string::npos)
            << c.file << " page " << page << ": " << data.substr(0, 60);
    }
}

using L = TzpPDFEncryptionLevel;
INSTANTIATE_TEST_SUITE_P(
    Producers, EncryptedFixture,
    testing::Values(EncryptedCase{"qpdf_enc_rc4_40.pdf", "user", true, false, L::el40bit, 4},
                    EncryptedCase{"qpdf_enc_rc4_40.pdf", "owner", true, true, L::el40bit, 4},
                    EncryptedCase{"qpdf_enc_rc4_40.pdf", "wrong", false, false, L::el40bit, 0},
                    EncryptedCase{"qpdf_enc_rc4_128.pdf", "user", true, false, L::el128bit, 4},
                    EncryptedCase{"qpdf_enc_rc4_128.pdf", "owner", true, true, L::el128bit, 4},
                    EncryptedCase{"qpdf_enc_empty_user.pdf", "", true, false, L::el128bit, 4},
                    EncryptedCase{"qpdf_enc_aes_128.pdf", "user", true, false, L::elAES128, 4},
                    EncryptedCase{"qpdf_enc_aes_256.pdf", "owner", true, true, L::elAES256, 4},
                    EncryptedCase{"qpdf_enc_aes_256.pdf", "", false, false, L::elAES256, 0},
                    // Objects in object streams of an encrypted file.
                    EncryptedCase{"qpdf_enc_rc4_128_objstm.pdf", "user", true, false, L::el128bit, 5},
                    EncryptedCase{"qpdf_enc_aes_256_objstm.pdf", "user", true, false, L::elAES256, 5},
                    EncryptedCase{"lo_enc_rc4_128.pdf", "user", true, false, L::el128bit, 5},
                    EncryptedCase{"gs_enc_rc4_128.pdf", "owner", true, true, L::el128bit, 4},
                    EncryptedCase{"mutool_enc_aes_128.pdf", "user", true, false, L::elAES128, 4},
                    EncryptedCase{"mutool_enc_rc4_40.pdf", "owner", true, true, L::el40bit, 4}),
    [](const testing::TestParamInfo<EncryptedCase>& info) {
        // An empty password is named "empty"; every other character that is not a letter or digit
        // becomes "_", so "qpdf_enc_rc4_40.pdf" with "user" gives "qpdf_enc_rc4_40_pdf_user".
        std::string name = std::string(info.param.file) + "_" + (*info.param.password ? info.param.password : "empty");
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// With no OnPassword handler, only the empty password is tried: the empty-user file opens with 4
// pages, while the rc4_128 file loads but shows no pages.
TEST(EncryptedDocument, WithoutHandlerTriesTheEmptyPassword) {
    TzpPDFDocument open;
    open.LoadFromData(test::MemoryStream(test::ReadFile(test::FixturePath("qpdf_enc_empty_user.pdf"))));
    EXPECT_EQ(open.PageCount(), 4);
    TzpPDFDocument closed;
    closed.LoadFromData(test::MemoryStream(test::ReadFile(test::FixturePath("qpdf_enc_rc4_128.pdf"))));
    EXPECT_TRUE(closed.IsLoaded());
    EXPECT_EQ(closed.PageCount(), 0);
}

TEST(EncryptedDocument, HandlerIsAskedUntilItGivesUp) {
    TzpPDFDocument doc;
    std::vector<int> tries;
    // attempt counts from 0: "first" is refused and "owner" succeeds. Asking stops at the first
    // password that works, so tries is {0, 1} even though doContinue would allow attempts up to 3.
    doc.OnPassword = [&](TzpCustomPDFDocument&, std::string& password, bool& doContinue, int attempt) {
        tries.push_back(attempt);
        password = attempt == 0 ? "first" : attempt == 1 ? "owner" : "";
        doContinue = attempt < 3;
    };
    doc.LoadFromData(test::MemoryStream(test::ReadFile(test::FixturePath("qpdf_enc_rc4_128.pdf"))));
    EXPECT_EQ(tries, (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.PageCount(), 4);
    EXPECT_TRUE(doc.IsOwner());
    EXPECT_EQ(doc.Encryption().UserPassword(), "user") << "the owner open derives the user password";

    TzpPDFDocument refused;
    // Both answers are wrong; doContinue is true after attempt 0 and false after attempt 1, so the
    // load gives up refused.
    refused.OnPassword = [](TzpCustomPDFDocument&, std::string& password, bool& doContinue, int attempt) {
        password = "nope";
        doContinue = attempt == 0;
    };
    refused.LoadFromData(test::MemoryStream(test::ReadFile(test::FixturePath("qpdf_enc_rc4_128.pdf"))));
    EXPECT_EQ(refused.PageCount(), 0);
    EXPECT_TRUE(refused.PasswordRefused());
}

}  // namespace
}  // namespace tolvane
