// `tolvane convert INPUT.pdf --to TYPE [--password PW | --password-file F]
// [--dpi N] [--pages LIST] [--output BASE] [--jobs N] [--quiet]`: the conversion the
// window's Convert button runs, with the status texts as a progress line on
// standard error when that is a terminal.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

#include "app/zpConversionDriver.h"
#include "app/zpOutputExceptions.h"
#include "app/zpTextConversion.h"
#include "cli/cli_common.h"
#include "engine/zpCstDocEng.h"
#include "engine/zpDocUtils.h"
#include "platform/shell/zpOffscreenApplication.h"
#include "writers/zpPagePipeline.h"

namespace tolvane::cli {

namespace {

constexpr double kMaxDpi = 1200;

// The whole text must be a finite number from 1 to 1200. "300dpi" fails because parsing stops
// before "dpi", and "inf" or "nan" fail the finiteness test.
double ParseDpi(const std::string& text) {
    double dpi = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(dpi) || dpi < 1 || dpi > kMaxDpi)
        throw UsageError("--dpi takes a number from 1 to 1200, not " + text);
    return dpi;
}

// The whole text must be an integer from 1 to kMaxPipelineJobs. "4.5" fails because parsing stops
// at the dot, and from_chars does not accept a leading "+".
int ParseJobs(const std::string& text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxPipelineJobs)
        throw UsageError("--jobs takes a whole number from 1 to " + std::to_string(kMaxPipelineJobs) + ", not " + text);
    return jobs;
}

// One status line, rewritten in place on a terminal.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled) : FEnabled(enabled) {}
    ~ProgressLine() { Finish(); }
    // When disabled this prints nothing. Otherwise the carriage return moves back to the line's
    // start, so each status overwrites the one before it.
    void Show(const std::string& text) {
        if (!FEnabled) return;
        std::cerr << '\r' << text << "\x1b[K" << std::flush;
        FShown = true;
    }
    // Leaves the line before other messages are written.
    void Finish() {
        if (FShown) std::cerr << '\n' << std::flush;
        FShown = false;
    }

private:
    bool FEnabled;
    bool FShown = false;
};

}  // namespace

int RunConvert(const std::vector<std::string>& args, char* program) {
    TzpConversionRequest request;
    OpenOptions options;
    std::string typeName;
    // Moves i onto the option's value, so the loop does not read that value as an argument. An
    // option at the very end throws instead.
    auto value = [&args](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
        return args[++i];
    };
    // Options may come in any order. A repeated option overwrites the earlier one, including
    // --password against --password-file.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--to") typeName = value(i);
        else if (arg == "--password") options.password = value(i);
        else if (arg == "--password-file") options.password = ReadPasswordFile(value(i));
        else if (arg == "--dpi") request.Dpi = ParseDpi(value(i));
        else if (arg == "--pages") request.Pages = value(i);
        else if (arg == "--output") request.OutputBase = value(i);
        else if (arg == "--jobs") request.Jobs = ParseJobs(value(i));
        else if (arg == "--quiet") options.quiet = true;
        else if (!arg.empty() && arg[0] == '-') throw UsageError("unknown option " + arg);
        else if (request.InputFile.empty()) request.InputFile = arg;
        else throw UsageError("more than one input file");
    }
    if (request.InputFile.empty()) throw UsageError("no input file");
    if (typeName.empty()) throw UsageError("--to is missing");
    const std::optional<TzpOutputType> type = OutputTypeFromName(typeName);
    if (!type) throw UsageError("unknown output type " + typeName);
    request.Type = *type;
    // The page list is checked by building a selection and discarding it, before any file is
    // opened. Any exception becomes a usage error naming the list.
    try {
        (void)TzpPageSelection(request.Pages);
    } catch (const std::exception&) {
        throw UsageError("--pages cannot be read: " + request.Pages);
    }
    const bool text = request.Type == TzpOutputType::otText;
    // Every output type other than text must have an engine. If none is available, the message
    // from EOutputUnavailable is reported as a usage error.
    if (!text && !CreateEngine(request.Type)) throw UsageError(EOutputUnavailable(std::string(OutputTypeName(*type))).what());
    // Text extraction draws nothing: it needs none of Qt's fonts or painting.
    std::optional<TzpOffscreenApplication> gui;
    // The application object is created before the document opens. It lasts until this function
    // returns, so it covers the whole conversion.
    if (!text) gui.emplace(program);

    const std::unique_ptr<TzpPDFDocument> document = OpenDocument(request.InputFile, options);

    // Progress is shown only when not quiet and standard error is a terminal. On return or throw,
    // the destructor ends any line that was shown.
    ProgressLine progress(!options.quiet && isatty(STDERR_FILENO));
    if (text) {
        // The text path: an error in a page's content ends the conversion.
        TzpTextConversion conversion;
        conversion.OnStatus = [&progress](const std::string& status) { progress.Show(status); };
        conversion.Convert(*document, request);
        return kExitOk;
    }
    TzpConversionDriver driver;
    driver.OnStatus = [&progress](const std::string& status) { progress.Show(status); };
    // A page's warning first ends the progress line so that the warning starts on a line of its
    // own. With --quiet, page warnings are not printed.
    driver.OnPageError = [&progress, &options](int page, const std::exception& error) {
        if (options.quiet) return;
        progress.Finish();
        std::cerr << "tolvane: warning: page " << page << ": " << error.what() << '\n';
    };
    driver.Convert(*document, request);
    return kExitOk;
}

}  // namespace tolvane::cli
