// An enhanced metafile as a picture (its size in pixels of the screen it was
// recorded for), and the canvas that records one: drawing on a
// TMetafileCanvas goes into a recorder of the metafile's size at 96 pixels
// per inch; the metafile holds the recording once the canvas is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/zpEnhMetafile.h"
#include "platform/vcl/zpCanvas.h"
#include "platform/vcl/zpGraphic.h"

namespace tolvane {

class TzpMetafileDC;

class TMetafile : public TGraphic {
public:
    TMetafile() = default;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int width) { FWidth = width < 0 ? 0 : width; }
    void SetHeight(int height) { FHeight = height < 0 ? 0 : height; }
    // Kept for callers that ask; saving follows the file name (SaveToFile).
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool enhanced) { FEnhanced = enhanced; }

    bool HasRecording() const { return !FRecording.IsEmpty(); }
    const TzpEnhMetafile& Recording() const { return FRecording; }
    // Takes a recording; the size becomes its frame's size in pixels.
    void SetRecording(TzpEnhMetafile recording);
    // Drops the recording and the size.
    void Clear();

    // The enhanced metafile's bytes (empty without a recording).
    const std::vector<std::uint8_t>& SaveToBytes() const { return FRecording.Bytes(); }
    // False (metafile unchanged) for bytes that are not an enhanced metafile.
    bool LoadFromBytes(std::vector<std::uint8_t> bytes);
    // A name ending in ".wmf" (any case) is written as a placeable Windows
    // metafile, any other as the enhanced metafile. False when the file
    // cannot be written or there is nothing to write.
    bool SaveToFile(const std::string& path) const;

    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }
    // Plays the recording with its frame mapped onto the rectangle.
    void Draw(TzpDeviceContext& dc, const TzpRect& rect) const override;

private:
    int FWidth = 0;
    int FHeight = 0;
    bool FEnhanced = true;
    TzpEnhMetafile FRecording;
};

namespace detail {
// Holds the recorder so that it exists before the canvas base is made.
struct TzpMetafileRecorderHolder {
    std::unique_ptr<TzpMetafileDC> Recorder;
};
}  // namespace detail

class TMetafileCanvas : private detail::TzpMetafileRecorderHolder, public TCanvas {
public:
    // Records for the screen (96 pixels per inch) a picture of the
    // metafile's width and height; an empty size records a 1 × 1 picture.
    explicit TMetafileCanvas(TMetafile& metafile, std::u16string description = {});
    // Ends the recording and hands it to the metafile.
    ~TMetafileCanvas() override;

private:
    TMetafile& FMetafile;
};

}  // namespace tolvane
