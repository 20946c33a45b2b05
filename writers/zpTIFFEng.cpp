/*
 * Writes the rendered pages as TIFF, either all pages into one output or each page into its own,
 * writing each page's strip out once it is encoded. TzpTIFFOutput hides whether the bytes go to a
 * file or to a buffer for the user stream, and it tracks the size written. OpenOutput writes a
 * header whose directory offset is 0. WritePage appends strips and records their sizes in FPages.
 * CloseOutput then appends the directories and patches the header to point at them. A failure in
 * these steps discards the output through DiscardOnFailure.
 */
#include "writers/zpTIFFEng.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/zpDocUtils.h"

namespace tolvane {

// Where a TIFF goes: a file written as it grows, or, for the user stream, a
// buffer handed over whole once the header can be fixed.
class TzpTIFFOutput {
public:
    TzpTIFFOutput() = default;
    // Any existing file is truncated, and a file that cannot be opened throws EFileCreateError.
    explicit TzpTIFFOutput(std::string path) : FPath(std::move(path)), FFile(std::make_unique<std::ofstream>()) {
        FFile->open(FPath, std::ios::binary | std::ios::trunc);
        if (!FFile->is_open()) throw EFileCreateError();
    }
    TzpTIFFOutput(const TzpTIFFOutput&) = delete;
    TzpTIFFOutput& operator=(const TzpTIFFOutput&) = delete;

    std::uint64_t Size() const { return FSize; }

    void Write(std::span<const std::uint8_t> bytes) {
        if (FFile) {
            // Each strip goes to the file as its page is finished.
            FFile->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Flushing makes write errors surface here as EFileCreateError.
            FFile->flush();
            if (!FFile->good()) throw EFileCreateError();
        } else {
            FBuffer.insert(FBuffer.end(), bytes.begin(), bytes.end());
        }
        // FSize counts the bytes in both modes, so offsets derived from Size() hold for either
        // target.
        FSize += bytes.size();
    }

    // Overwrites bytes already written (the header's directory offset).
    void Patch(std::uint64_t at, std::span<const std::uint8_t> bytes) {
        if (!FFile) {
            // Only bytes already written may be patched, because the buffer is not grown.
            std::copy(bytes.begin(), bytes.end(), FBuffer.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
        FFile->seekp(static_cast<std::streamoff>(at));
        FFile->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Seeking back to the end makes later writes append instead of overwriting.
        FFile->seekp(0, std::ios::end);
        if (!FFile->good()) throw EFileCreateError();
    }

    // Ends the file; the buffered TIFF is returned (empty for a file).
    Bytes Close() {
        if (FFile) {
            FFile->close();
            if (FFile->fail()) throw EFileCreateError();
        }
        return std::move(FBuffer);
    }

    void Discard() {
        if (!FFile) return;
        FFile->close();
        std::error_code ignored;
        // Removal errors are ignored, and a buffered output is simply dropped along with the
        // object.
        std::filesystem::remove(FPath, ignored);
    }

private:
    std::string FPath;
    std::unique_ptr<std::ofstream> FFile;
    Bytes FBuffer;
    std::uint64_t FSize = 0;
};

TzpTIFFEngine::TzpTIFFEngine() {
    SetFileExtension("tif");
    SetFileDescription("Tagged Image File Format");
}

// An output still open at destruction is discarded.
TzpTIFFEngine::~TzpTIFFEngine() { DiscardOutput(); }

void TzpTIFFEngine::StartDocOutput() {
    TzpCustomGraphicsEngine::StartDocOutput();
    // Leftovers of an earlier document are dropped first. Single-page runs open each file in
    // WritePage instead.
    DiscardOutput();
    if (FMultiPage) OpenOutput(0);
}

void TzpTIFFEngine::FinishDocOutput() {
    TzpCustomGraphicsEngine::FinishDocOutput();
    if (FMultiPage && FOutput) DiscardOnFailure([this] { CloseOutput(); });
}

void TzpTIFFEngine::FinishPageOutput() {
    TzpCustomGraphicsEngine::FinishPageOutput();
    TzpRasterImage picture;
    DiscardOnFailure([&] {
        picture = RenderOutputImage();
        ClearOutputMetafile();
    });
    TzpTIFFPage page;
    page.Width = static_cast<std::uint32_t>(picture.Width());
    page.Height = static_cast<std::uint32_t>(picture.Height());
    QueuePage(
        [this, picture = std::move(picture), compression = FCompression, grayscale = FGrayscale](std::size_t slot) {
            return EncodeTIFFStrip(picture, compression, grayscale, SlotCompressor(slot));
        },
        [this, page, number = CurrentPage()](Bytes&& strip) { DiscardOnFailure([&] { WritePage(page, number, strip); }); });
}

void TzpTIFFEngine::DiscardOnFailure(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        // A TIFF without its directories is no picture: it is not left behind.
        DiscardOutput();
        throw;
    }
}

void TzpTIFFEngine::WritePage(TzpTIFFPage page, int number, const Bytes& strip) {
    if (!FMultiPage) OpenOutput(number);
    // After a discard there is no output, and the page is not written.
    if (!FOutput) return;
    // The strip's end must stay within the offsets a TIFF can hold.
    TIFFOffset(FOutput->Size() + strip.size());
    page.StripBytes = static_cast<std::uint32_t>(strip.size());
    FPages.push_back(page);
    FOutput->Write(strip);
    if (!FMultiPage) CloseOutput();
}

void TzpTIFFEngine::OpenOutput(int page) {
    DiscardOutput();
    if (Preferences().OutputToUserStream) {
        FOutput = std::make_unique<TzpTIFFOutput>();
    } else {
        std::string name = FileName();
        if (!FMultiPage) name += std::to_string(page);
        if (OnNeedFileName) OnNeedFileName(*this, name, page);
        FOutput = std::make_unique<TzpTIFFOutput>(name + "." + FileExtension());
    }
    FPages.clear();
    // Strips follow from offset 8, as EncodeTIFFDirectories assumes, and the 0 offset stays until
    // CloseOutput patches it.
    FOutput->Write(TIFFHeader(0));
}

void TzpTIFFEngine::CloseOutput() {
    // No page was output (none selected): a TIFF needs one, so there is no file.
    if (FPages.empty()) {
        DiscardOutput();
        return;
    }
    // The directories start right after the last strip.
    const std::uint64_t start = FOutput->Size();
    FOutput->Write(EncodeTIFFDirectories(FPages, DocumentFields(), start));
    const Bytes header = TIFFHeader(TIFFOffset(start));
    // Only bytes 4 to 7, the first-directory offset, are rewritten.
    FOutput->Patch(4, std::span(header).subspan(4));
    const Bytes buffered = FOutput->Close();
    FOutput.reset();
    if (Preferences().OutputToUserStream) AppendToUserStream(buffered);
}

void TzpTIFFEngine::DiscardOutput() {
    if (FOutput) FOutput->Discard();
    FOutput.reset();
}

TzpTIFFDocument TzpTIFFEngine::DocumentFields() const {
    const TzpDocInfo& info = DocInfo();
    TzpTIFFDocument fields;
    fields.Compression = FCompression;
    fields.Grayscale = FGrayscale;
    fields.Description = WideToAnsi(info.Subject);
    fields.Software = WideToAnsi(info.Creator);
    fields.Artist = WideToAnsi(info.Author);
    fields.XResolution = TIFFResolution(OutputDpiX());
    fields.YResolution = TIFFResolution(OutputDpiY());
    return fields;
}

}  // namespace tolvane
