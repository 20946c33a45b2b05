/*
 * Opens a PDF for the command line. A password is read from the first line of a file or of
 * standard input. The document is then loaded with two handlers: one prints each distinct warning
 * once to standard error, and the other offers the given password a single time. A refused
 * password becomes WrongPassword.
 */
#include <fstream>
#include <iostream>
#include <unordered_set>

#include "cli/cli_common.h"

namespace tolvane::cli {

std::string ReadPasswordFile(const std::string& path) {
    std::string line;
    if (path == "-") {
        std::getline(std::cin, line);
    } else {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot read password file " + path);
        std::getline(in, line);
    }
    // A trailing carriage return is dropped, so a password file saved with CRLF line endings still
    // matches.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::unique_ptr<TzpPDFDocument> OpenDocument(const std::string& path, const OpenOptions& options) {
    auto document = std::make_unique<TzpPDFDocument>();
    auto seen = std::make_shared<std::unordered_set<std::string>>();
    if (!options.quiet) {
        document->OnWarning = [seen](TzpCustomPDFDocument&, const std::string& warning) {
            if (seen->insert(warning).second) std::cerr << "tolvane: warning: " << warning << '\n';
        };
    }
    // The typed password is offered once; a refusal ends the prompt.
    document->OnPassword = [&options](TzpCustomPDFDocument&, std::string& password, bool& doContinue, int tries) {
        if (tries > 0) {
            doContinue = false;
            return;
        }
        password = options.password;
    };
    document->LoadFromFile(path);
    if (document->PasswordRefused()) throw WrongPassword();
    return document;
}

}  // namespace tolvane::cli
