#include "app/zpTextConversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "app/zpOutputExceptions.h"
#include "engine/zpDocUtils.h"
#include "render/zpPDFDoc.h"
#include "base/zpPDFExceptions.h"
#include "render/text/zpTextExtraction.h"

namespace tolvane {

namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\". " + std::strerror(error);
}

// A file written under a temporary name beside its final name and renamed
// by Commit; removed when destroyed uncommitted.
class TzpReplacingFile {
public:
    explicit TzpReplacingFile(std::string finalName) : FFinalName(std::move(finalName)) {
        std::random_device device;
        for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(device()));
            FTempName = FFinalName + suffix;
            FHandle = ::open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FHandle < 0 && errno != EEXIST) break;
        }
        if (FHandle < 0) throw Exception(SystemError("Cannot create file", FFinalName, errno));
    }
    ~TzpReplacingFile() {
        if (FHandle >= 0) ::close(FHandle);
        if (!FCommitted) ::unlink(FTempName.c_str());
    }
    TzpReplacingFile(const TzpReplacingFile&) = delete;
    TzpReplacingFile& operator=(const TzpReplacingFile&) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(FHandle, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw Exception(SystemError("Cannot write file", FFinalName, written < 0 ? errno : ENOSPC));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void Commit() {
        const int handle = FHandle;
        FHandle = -1;
        if (::close(handle) != 0) throw Exception(SystemError("Cannot write file", FFinalName, errno));
        if (::rename(FTempName.c_str(), FFinalName.c_str()) != 0)
            throw Exception(SystemError("Cannot create file", FFinalName, errno));
        FCommitted = true;
    }

private:
    std::string FFinalName;
    std::string FTempName;
    int FHandle = -1;
    bool FCommitted = false;
};

}  // namespace

std::string TzpTextConversion::Convert(TzpPDFDocument& document, const TzpConversionRequest& request) {
    TzpConversionRequest textRequest = request;
    textRequest.Type = TzpOutputType::otText;
    const std::string fileName = OutputFileName(textRequest);
    const TzpPageSelection selection(request.Pages);
    const int total = document.PageCount();

    TzpReplacingFile file(fileName);
    TzpTextExtractor extractor(document);
    std::string buffer;
    for (int page = 1; page <= total; ++page) {
        // The temporary file goes with `file`; the final name is never made.
        if (request.Stop.stop_requested()) throw EConversionStopped();
        if (OnGauge) OnGauge(page, total);
        if (OnStatus) OnStatus("Extracting page " + std::to_string(page) + " of " + std::to_string(total));
        if (!selection.Selects(page)) continue;
        buffer.clear();
        for (const TzpTextLine& line : extractor.ExtractPageText(page)) {
            buffer += line.Text;
            buffer += '\n';
        }
        file.Write(buffer);
    }
    file.Commit();
    if (OnStatus) OnStatus("Ready");
    if (OnGauge) OnGauge(0, total);
    return fileName;
}

}  // namespace tolvane
