// The command line: `tolvane info` and `tolvane convert`.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvane info FILE [--password PW | --password-file FILE] [--quiet]\n"
    "       tolvane convert FILE --to TYPE [--password PW | --password-file FILE]\n"
    "                       [--dpi N] [--pages LIST] [--output BASE] [--jobs N] [--quiet]\n"
    "       TYPE: text, emf, png, jpeg, bmp, gif, wmf, svg or tif\n"
    "       (--password-file - reads the password from standard input;\n"
    "        --jobs: pages encoded at once, by default one per core)\n"
    "       tolvane --version | --help\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane::cli;
    // The arguments after the program name; argv[0] is only handed on to RunConvert.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsage;
            // Running with no arguments at all counts as misuse, while an explicit --help
            // succeeds.
            return args.empty() ? kExitUsage : kExitOk;
        }
        if (args[0] == "--version") {
            std::cout << "tolvane " << TOLVANE_VERSION << '\n';
            return kExitOk;
        }
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "info") return RunInfo(rest);
        if (args[0] == "convert") return RunConvert(rest, argv[0]);
        throw UsageError("unknown command " + args[0]);
    } catch (const UsageError& e) {
        // Only usage errors repeat the usage text after the message.
        std::cerr << "tolvane: " << e.what() << '\n' << kUsage;
        return kExitUsage;
    } catch (const WrongPassword& e) {
        std::cerr << "tolvane: " << e.what() << '\n';
        // A refused password has its own exit code, separate from other failures.
        return kExitWrongPassword;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler has to come before the
        // general one to print its fixed message.
        std::cerr << "tolvane: out of memory\n";
        return kExitError;
    } catch (const std::exception& e) {
        // Any other standard exception prints its message and exits with the general error code.
        std::cerr << "tolvane: " << e.what() << '\n';
        return kExitError;
    }
}
