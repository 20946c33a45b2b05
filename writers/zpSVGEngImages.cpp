// Images: every image item's picture goes to a JPEG or PNG file beside the
// page file, written once for each image-list entry and settings, and an
// image element names it.
#include <cmath>
#include <filesystem>

#include "platform/vcl/zpBitmap.h"
#include "platform/vcl/zpJPEGImage.h"
#include "writers/zpPNGEncoder.h"
#include "writers/zpSVGEng.h"

namespace tolvane {

namespace {

bool SameImage(const TzpSVGImageSettings& written, const TzpImageItem& item) {
    const TzpImageSettings& s = item.ImageSettings;
    // Format, JPEG quality (only for JPEG), pixel format, transparency and size rounded to whole
    // pixels must all agree; widths of 99.6 and 100.4 both round to 100 and share a file.
    if (written.OutputImageFormat != s.OutputImageFormat) return false;
    if (s.OutputImageFormat == TzpOutputImageFormat::ifJPEG && written.JPEGQuality != s.JPEGQuality) return false;
    // The file holds the picture at the item's size, so the sizes decide.
    return written.ImagePixelFormat == s.ImagePixelFormat && written.Transparent == s.Transparent &&
           std::lround(written.ImageWidth) == std::lround(item.Width) &&
           std::lround(written.ImageHeight) == std::lround(item.Height);
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

Bytes EncodeJPEGFile(const TBitmap& bitmap, int quality) {
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(quality);
    jpeg.Assign(bitmap);
    return jpeg.SaveToBytes();
}

// White is the transparent colour of the image files.
Bytes EncodePNGFile(const TBitmap& bitmap) {
    const TzpRasterImage picture = bitmap.Raster().Converted(TzpRasterFormat::rfRGB32);
    const TzpPixelBuffer buffer = PixelBufferOf(picture);
    TzpPNGEncodeSettings settings;
    // White pixels (0xFFFFFF) come out transparent, so white areas of the picture show what lies
    // under the image element.
    settings.Transparency.Enabled = true;
    settings.Transparency.TransColor = 0xFFFFFF;
    return EncodePNG(buffer, settings, {});
}

}  // namespace

void TzpSVGEngine::SaveImage(const std::string& path, const Bytes& bytes) {
    SaveOutputFile(path, bytes);
    FImageFiles.push_back(path);
}

const TzpSVGImageSettings* TzpSVGEngine::ImageFileFor(const TzpImageItem& item) {
    const std::size_t index = static_cast<std::size_t>(item.ImageIndex);
    // Slots grow on demand up to the image index; RenderImageItem has already turned away negative
    // indices.
    if (FWrittenImages.size() <= index) FWrittenImages.resize(index + 1);
    std::vector<TzpSVGImageSettings>& written = FWrittenImages[index];
    // An earlier file of this slot written with matching settings is reused and no new file is
    // written.
    for (const TzpSVGImageSettings& record : written)
        if (SameImage(record, item)) return &record;

    const TBitmap bitmap = PrepareImageBitmap(item);
    // An empty bitmap gives no file and, in RenderImageItem, no element.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return nullptr;
    TzpSVGImageSettings record;
    static_cast<TzpImageSettings&>(record) = item.ImageSettings;
    record.DispWidth = item.Destination.Right - item.Destination.Left;
    record.DispHeight = item.Destination.Bottom - item.Destination.Top;
    record.ImageWidth = item.Width;
    record.ImageHeight = item.Height;
    // FImageCounter numbers the files of the engine, so each written file gets a new name, such as
    // "out_3_I.png".
    const std::string base = FileName() + "_" + std::to_string(FImageCounter++) + "_I";
    const bool png = item.ImageSettings.OutputImageFormat == TzpOutputImageFormat::ifPNG;
    const std::string path = base + (png ? ".png" : ".jpg");
    SaveImage(path, png ? EncodePNGFile(bitmap) : EncodeJPEGFile(bitmap, item.ImageSettings.JPEGQuality));
    // Only the base name is kept because the image element refers to the file relative to the page
    // file beside it.
    record.FileName = BaseName(path);
    written.push_back(std::move(record));
    // RenderImageItem uses this pointer at once, before another record can be added to the slot.
    return &written.back();
}

void TzpSVGEngine::RenderImageItem(const TzpImageItem& item) {
    if (item.ImageIndex < 0 || ImageAt(item.ImageIndex) == nullptr) return;
    const TzpSVGImageSettings* file = ImageFileFor(item);
    if (file == nullptr) return;
    const TzpImageSettings& s = item.ImageSettings;
    const TzpRectD& d = item.Destination;
    // The pen width pushes frame and background out by w on every side of the destination.
    const double w = item.Pen.Width();
    if (s.DrawFrame) {
        const TzpPointD corners[4] = {{d.Left - w, d.Top - w}, {d.Left - w, d.Bottom + w}, {d.Right + w, d.Top - w},
                                      {d.Right + w, d.Bottom + w}};
        const struct {
            bool Drawn;
            TzpPointD From, To;
        } sides[4] = {{item.Frame.DrawLeft, corners[0], corners[1]},
                      {item.Frame.DrawRight, corners[2], corners[3]},
                      {item.Frame.DrawTop, corners[0], corners[2]},
                      {item.Frame.DrawBottom, corners[1], corners[3]}};
        for (const auto& side : sides) {
            if (!side.Drawn) continue;
            TzpShapeItem line;
            line.Pen = item.Pen;
            line.Points = {side.From, side.To};
            // WriteShape clears the rotation after each element, so it is set again for every
            // side; all sides turn about the frame's outer top-left corner.
            FRotation = s.RotationAngle;
            FRotationX = d.Left - w;
            FRotationY = d.Top - w;
            DrawLine(line);
        }
    }
    // The background is written before the image element, so the picture paints on top of it.
    if (item.Brush.Style() != TBrushStyle::bsClear) {
        FRotation = s.RotationAngle;
        FRotationX = d.Left - w;
        FRotationY = d.Top - w;
        WriteRect({d.Left - w, d.Top - w}, {d.Right + w, d.Bottom + w}, nullptr, &item.Brush);
    }
    std::string text = "<image" + SVGAttr("x", SVGNumber(item.X)) + SVGAttr("y", SVGNumber(item.Y));
    // Same angle and centre as the frame and background, so all three turn together.
    if (s.RotationAngle != 0)
        text += SVGAttr("transform", "rotate(" + std::to_string(360 - s.RotationAngle) + " " +
                                         SVGNumber(d.Left - w) + " " + SVGNumber(d.Top - w) + ")");
    // preserveAspectRatio none stretches the file's pixels to exactly the item's width and height.
    text += SVGAttr("width", SVGNumber(item.Width)) + SVGAttr("height", SVGNumber(item.Height)) +
            SVGAttr("preserveAspectRatio", "none") + SVGAttr("xlink:href", SVGEscape(file->FileName)) + " />\r\n";
    Write(text);
}

void TzpSVGEngine::DrawBitmap(const TBitmap& bitmap, double top, double left) {
    // Each call writes a new file at quality 100; these files are not matched against earlier ones
    // for reuse.
    const std::string path = FileName() + "_" + std::to_string(FImageCounter) + "_S.jpg";
    SaveImage(path, EncodeJPEGFile(bitmap, 100));
    ++FImageCounter;
    Write("<image" + SVGAttr("x", SVGNumber(left)) + SVGAttr("y", SVGNumber(top)) +
          SVGAttr("width", SVGNumber(bitmap.Width())) + SVGAttr("height", SVGNumber(bitmap.Height())) +
          SVGAttr("xlink:href", SVGEscape(BaseName(path))) + " />\r\n");
}

}  // namespace tolvane
