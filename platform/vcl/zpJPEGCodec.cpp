// libjpeg reports fatal errors through a callback that must not return; we
// leave it with longjmp. Every object with a destructor in the functions
// below is constructed before setjmp, so the jump skips none.
#include "platform/vcl/zpJPEGCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/vcl/zpBmpCodec.h"

namespace tolvane {

namespace {

// A progressive file with more scans than this is refused (hostile files
// can make libjpeg spend unbounded time on empty scans).
constexpr int kMaxScans = 1000;
// Pictures up to this many pixels are decoded from data of any size.
constexpr std::int64_t kSmallPicture = std::int64_t{1} << 22;

// Manager comes first so that the jpeg_error_mgr pointer libjpeg holds can be cast back to the
// whole struct in ErrorExit. Jump is the return point, and Message receives the formatted text.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's message, then jumps back to the setjmp of the running function, which destroys
// the codec object and reports the text.
void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings (such as data ending early) are not fatal; keep quiet.
void OutputMessage(j_common_ptr) {}

// libjpeg calls this as decoding advances. Past kMaxScans input scans it raises a scan-script
// error through ErrorExit, so the usual cleanup path runs. Compressors are not checked.
void Progress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_BAD_SCAN_SCRIPT;
            ErrorExit(cinfo);
        }
    }
}

// Starts from libjpeg's standard manager, then replaces the fatal and warning hooks; the empty
// message is what the error path reports if nothing was formatted.
void InitError(TJpegError& err) {
    jpeg_std_error(&err.Manager);
    err.Manager.error_exit = ErrorExit;
    err.Manager.output_message = OutputMessage;
    err.Message[0] = 0;
}

// Callers may pass null when they don't want the text.
void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// Reads only the header, with no decompression and no progress monitor. Every JPEG begins with the
// start-of-image marker bytes 0xFF 0xD8.
bool ReadJpegInfo(std::span<const std::uint8_t> data, TzpJpegInfo& info, std::string* error) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        SetError(error, "Not a JPEG file");
        return false;
    }
    jpeg_decompress_struct cinfo{};
    TJpegError err;
    InitError(err);
    cinfo.err = &err.Manager;
    // setjmp returns non-zero when ErrorExit jumps back; the object is destroyed there and false
    // returned.
    if (setjmp(err.Jump)) {
        SetError(error, err.Message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Creating the object after setjmp means errors raised while creating it also land in the
    // handler.
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    info.Width = static_cast<int>(cinfo.image_width);
    info.Height = static_cast<int>(cinfo.image_height);
    info.Components = cinfo.num_components;
    info.Progressive = cinfo.progressive_mode != 0;
    info.Adobe = cinfo.saw_Adobe_marker != 0;
    // The transform value is copied as libjpeg reports it, whether or not an Adobe marker was
    // seen.
    info.AdobeTransform = cinfo.Adobe_transform;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// On every failure the raster returned holds a null image.
TzpRasterImage DecodeJpeg(std::span<const std::uint8_t> data, std::string* error) {
    TzpRasterImage raster;
    QImage& image = raster.QtImage();
    // Declared before setjmp, like every object with a destructor here.
    std::vector<std::uint8_t> row;
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        SetError(error, "Not a JPEG file");
        return raster;
    }
    jpeg_decompress_struct cinfo{};
    jpeg_progress_mgr progress{};
    TJpegError err;
    InitError(err);
    cinfo.err = &err.Manager;
    if (setjmp(err.Jump)) {
        SetError(error, err.Message);
        jpeg_destroy_decompress(&cinfo);
        // Discards any partly decoded image.
        image = QImage();
        return raster;
    }
    jpeg_create_decompress(&cinfo);
    // The scan limit applies to decoding only.
    progress.progress_monitor = Progress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The product is taken in 64 bits because width times height can exceed a 32-bit int.
    const std::int64_t pixels = static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height;
    // A picture far larger than its data could describe (flat JPEG data
    // stays well below 4096 pixels per byte) is refused before decoding.
    const std::int64_t plausible = std::max<std::int64_t>(kSmallPicture, static_cast<std::int64_t>(data.size()) * 4096);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || pixels > kMaxBitmapPixels || pixels > plausible) {
        SetError(error, "JPEG image too large");
        jpeg_destroy_decompress(&cinfo);
        return raster;
    }
    // CMYK and YCCK data are both decoded to four ink components, one component to grey, and
    // anything else to RGB.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.num_components == 1)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;
    // Adobe writes CMYK inverted (0 is full ink).
    const bool inverted = cinfo.saw_Adobe_marker != 0;
    // The size is read from output_width and output_height after this call.
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const int comps = cinfo.output_components;
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        SetError(error, "Out of memory");
        jpeg_destroy_decompress(&cinfo);
        return raster;
    }
    // Holds one decoded row of comps bytes per pixel.
    row.resize(static_cast<std::size_t>(width) * comps);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // output_scanline advances during the read, so the target row is taken first.
        const int y = static_cast<int>(cinfo.output_scanline);
        // A short read stops the loop; the image keeps its full size.
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * comps;
            if (comps == 1) {
                line[x] = qRgb(p[0], p[0], p[0]);
            } else if (comps == 3) {
                line[x] = qRgb(p[0], p[1], p[2]);
            } else {
                // Ink amounts 0..255; the naive conversion without a profile.
                const int c = inverted ? 255 - p[0] : p[0];
                const int m = inverted ? 255 - p[1] : p[1];
                const int yy = inverted ? 255 - p[2] : p[2];
                const int k = inverted ? 255 - p[3] : p[3];
                line[x] = qRgb(Clamp255((255 - c) * (255 - k) / 255), Clamp255((255 - m) * (255 - k) / 255),
                               Clamp255((255 - yy) * (255 - k) / 255));
            }
        }
    }
    // finish is called only when every row was read; otherwise destroy alone releases the decoder.
    if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return raster;
}

// Fills samples with the decoder's raw interleaved output, width×components bytes per row, without
// turning CMYK into RGB and without Adobe inversion.
bool DecodeJpegSamples(std::span<const std::uint8_t> data, TzpJpegSamples& samples, std::string* error) {
    // Cleared first so every failure path leaves samples empty.
    samples = TzpJpegSamples{};
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        SetError(error, "Not a JPEG file");
        return false;
    }
    jpeg_decompress_struct cinfo{};
    jpeg_progress_mgr progress{};
    TJpegError err;
    InitError(err);
    cinfo.err = &err.Manager;
    if (setjmp(err.Jump)) {
        SetError(error, err.Message);
        jpeg_destroy_decompress(&cinfo);
        samples = TzpJpegSamples{};
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = Progress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    const std::int64_t pixels = static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height;
    const std::int64_t plausible = std::max<std::int64_t>(kSmallPicture, static_cast<std::int64_t>(data.size()) * 4096);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || pixels > kMaxBitmapPixels || pixels > plausible) {
        SetError(error, "JPEG image too large");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.num_components == 1)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    samples.Width = static_cast<int>(cinfo.output_width);
    samples.Height = static_cast<int>(cinfo.output_height);
    samples.Components = cinfo.output_components;
    const std::size_t stride = static_cast<std::size_t>(samples.Width) * static_cast<std::size_t>(samples.Components);
    samples.Bytes.assign(stride * static_cast<std::size_t>(samples.Height), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row is decoded straight into its place in Bytes.
        JSAMPROW rows[1] = {samples.Bytes.data() + static_cast<std::size_t>(cinfo.output_scanline) * stride};
        // After a short read the remaining rows stay zero from the assign, and the function still
        // returns true.
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    }
    if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Converts to RGB32 so scanlines read as QRgb. The row buffer is sized for 3 components; grey
// output uses only its first width bytes.
std::vector<std::uint8_t> EncodeJpeg(const QImage& source, int quality, bool progressive, bool grayscale) {
    std::vector<std::uint8_t> out;
    if (source.isNull()) return out;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width()) * 3);
    // jpeg_mem_dest allocates and grows this buffer; both the success and error paths free it with
    // std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo{};
    TJpegError err;
    InitError(err);
    cinfo.err = &err.Manager;
    // On any libjpeg error the result is an empty vector.
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        out.clear();
        return out;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    // These are set before jpeg_set_defaults, which chooses its defaults from in_color_space.
    cinfo.input_components = grayscale ? 1 : 3;
    cinfo.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality is clamped to 1..100; TRUE forces baseline quantization tables.
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    // Replaces the single-scan script with libjpeg's standard progressive one.
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            if (grayscale) {
                row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(qGray(line[x]));
            } else {
                row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(qRed(line[x]));
                row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(qBlue(line[x]));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied into the vector before the libjpeg buffer is freed.
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace tolvane
