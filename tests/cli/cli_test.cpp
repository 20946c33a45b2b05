// The command line as a user runs it: output, messages and exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace tolvane {
namespace {

using test::CliRun;

// `tolvane ARGS`, with a line on its standard input when one is given.
CliRun Tolvane(const std::string& args, const std::string& input = "") {
    if (input.empty()) return test::Tolvane(args);
    return test::Shell("printf '%s\\n' '" + input + "' | " + TOLVANE_BINARY + " " + args);
}

std::string Fixture(const std::string& name) { return test::FixturePath(name); }

TEST(Cli, InfoReportsPagesVersionEncryptionAndBoxes) {
    const CliRun run = Tolvane("info " + Fixture("qpdf_enc_rc4_40.pdf") + " --password owner");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "Pages: 4\nPDF version: 1.4\nEncrypted: RC4 40-bit\nOwner: yes\n"
              "Page 1: 595 x 842 pt, rotate 0\nPage 2: 792 x 612 pt, rotate 0\n"
              "Page 3: 420 x 595 pt, rotate 90\nPage 4: 200.5 x 300.25 pt, rotate 0\n");
    const CliRun plain = Tolvane("info " + Fixture("qpdf_version_20.pdf"));
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.output.find("PDF version: 2.0\nEncrypted: no\nPage 1: "), std::string::npos) << plain.output;
}

TEST(Cli, ErrorsAndExitStatuses) {
    struct Case {
        std::string args;
        std::string input;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"info " + Fixture("qpdf_enc_aes_256.pdf") + " --password nope", "", 3, "tolvane: wrong password\n"},
        {"info " + Fixture("qpdf_enc_aes_256.pdf"), "", 3, "tolvane: wrong password\n"},
        {"info " + Fixture("qpdf_enc_aes_256.pdf") + " --password-file -", "user", 0, "Encrypted: AES 256-bit\nOwner: no\n"},
        {"info /nonexistent/x.pdf", "", 1, "tolvane: /nonexistent/x.pdf File Not Found\n"},
        {"info " + Fixture("README.md"), "", 1, "tolvane: Invalid PDF Header (#)\n"},
        {"info", "", 2, "tolvane: info needs a PDF file\n"},
        {"info a.pdf b.pdf", "", 2, "more than one input file"},
        {"info a.pdf --bogus", "", 2, "unknown option --bogus"},
        {"frobnicate", "", 2, "unknown command frobnicate"},
        {"info a.pdf --password", "", 2, "--password needs a value"},
    };
    for (const Case& c : cases) {
        const CliRun run = Tolvane(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
}  // namespace tolvane
