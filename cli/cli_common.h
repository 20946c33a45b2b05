// What the subcommands of the command line share: exit codes, the usage
// error, and opening a document with a password.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/zpPDFDoc.h"

namespace tolvane::cli {

enum ExitCode : int { kExitOk = 0, kExitError = 1, kExitUsage = 2, kExitWrongPassword = 3 };

// A command line that cannot be run as written.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A password that opens neither as owner nor as user.
class WrongPassword : public std::runtime_error {
public:
    WrongPassword() : std::runtime_error("wrong password") {}
};

struct OpenOptions {
    std::string password;
    bool quiet = false;
};

// The first line of a file ("-": standard input), so that a password need
// not appear on the command line where other users can see it.
std::string ReadPasswordFile(const std::string& path);

// Loads the file; warnings go to standard error once each unless quiet.
// Raises WrongPassword when the password is refused.
std::unique_ptr<TzpPDFDocument> OpenDocument(const std::string& path, const OpenOptions& options);

int RunInfo(const std::vector<std::string>& args);
// program: argv[0], for the Qt application object a drawing conversion makes.
int RunConvert(const std::vector<std::string>& args, char* program);

}  // namespace tolvane::cli
