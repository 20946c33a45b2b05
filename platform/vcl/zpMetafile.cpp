/*
 * Wraps an enhanced metafile recording together with its size in pixels, and records new ones
 * through TMetafileCanvas. The canvas draws into a TzpMetafileDC sized from the metafile and, when
 * it is destroyed, hands the finished recording back while keeping the size that was asked for.
 * Saving chooses the format from the file name.
 */
#include "platform/vcl/zpMetafile.h"

#include <QString>
#include <algorithm>
#include <fstream>

#include "platform/gdi/zpEmfPlayer.h"
#include "platform/gdi/zpMetafileDC.h"
#include "platform/gdi/zpWmfWriter.h"

namespace tolvane {

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing returns the stream, whose state also carries any earlier write failure, so false
    // means the file is incomplete.
    return static_cast<bool>(out.flush());
}

bool EndsWithWmf(const std::string& path) {
    return QString::fromStdString(path).endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive);
}

}  // namespace

void TMetafile::SetRecording(TzpEnhMetafile recording) {
    FRecording = std::move(recording);
    // An empty recording keeps the old size; only Clear resets it.
    if (!FRecording.IsEmpty()) {
        FWidth = std::max(0, FRecording.WidthPixels());
        FHeight = std::max(0, FRecording.HeightPixels());
    }
}

void TMetafile::Clear() {
    FRecording = TzpEnhMetafile();
    FWidth = FHeight = 0;
}

bool TMetafile::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    try {
        SetRecording(TzpEnhMetafile::FromBytes(std::move(bytes)));
        return true;
    } catch (const EzpMetafileError&) {
        return false;
    }
}

bool TMetafile::SaveToFile(const std::string& path) const {
    if (FRecording.IsEmpty()) return false;
    if (EndsWithWmf(path)) return WriteFile(path, ConvertToPlaceableWmf(FRecording));
    return WriteFile(path, FRecording.Bytes());
}

void TMetafile::Draw(TzpDeviceContext& dc, const TzpRect& rect) const {
    if (!FRecording.IsEmpty()) PlayEnhMetafile(dc, FRecording, rect);
}

// The holder base is listed first, so Recorder exists before TCanvas binds to it. A 0 × 50
// metafile records a 1 × 50 picture.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, std::u16string description)
    : detail::TzpMetafileRecorderHolder{std::make_unique<TzpMetafileDC>(
          TzpSize{std::max(1, metafile.Width()), std::max(1, metafile.Height())}, 96, 96, std::move(description))},
      TCanvas(*Recorder),
      FMetafile(metafile) {}

TMetafileCanvas::~TMetafileCanvas() {
    // The size is read before SetRecording replaces it with the frame's size; a requested 100 × 50
    // stays 100 × 50 even if the frame rounds to 101 × 50.
    const int width = FMetafile.Width(), height = FMetafile.Height();
    FMetafile.SetRecording(Recorder->Finish());
    // The size asked for stands (the frame may round it differently).
    if (width > 0 && height > 0) {
        FMetafile.SetWidth(width);
        FMetafile.SetHeight(height);
    }
}

}  // namespace tolvane
