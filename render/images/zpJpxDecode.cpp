/*
 * Decodes JPEG 2000 data held in memory with OpenJPEG and repacks it as interleaved 8-bit samples.
 * OpenJPEG reads the span through the Read, Skip and Seek callbacks, which share one TSource
 * cursor. OpenJPEG's first error message is caught in a string, and Fail puts it into the thrown
 * EUnsupportedImageError. DecodeJpx picks the JP2 or bare-codestream codec, reads the header and
 * checks the size and component limits before the full decode. It then splits the components into
 * colour and alpha, scales each to bytes through TComponentReader and converts sYCC to RGB. The
 * codec, stream and image are held by unique_ptrs, so a throw after each is made releases it.
 */
#include "render/images/zpJpxDecode.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"

namespace tolvane {

namespace {

// Checked against image->numcomps after the header is read and before the data is decoded.
constexpr int kMaxJpxComponents = 32;

// The data OpenJPEG reads from.
struct TSource {
    std::span<const std::uint8_t> Data;
    // The next byte to hand to OpenJPEG; all three callbacks keep it within 0..Data.size().
    std::size_t Position = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* source = static_cast<TSource*>(user);
    const std::size_t left = source->Data.size() - source->Position;
    // (OPJ_SIZE_T)-1 is how an OpenJPEG read callback reports the end of the data. A short final
    // read returns what is left: with 10 bytes left and 64 asked, it returns 10, and the next call
    // returns -1.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(size, left);
    std::memcpy(buffer, source->Data.data() + source->Position, n);
    source->Position += n;
    return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T offset, void* user) {
    auto* source = static_cast<TSource*>(user);
    const auto size = static_cast<OPJ_OFF_T>(source->Data.size());
    // The target is clamped to the data, so a skip past either end stops there, and the distance
    // actually moved is returned: at position 90 of 100 bytes, a skip of 50 moves and returns 10.
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(static_cast<OPJ_OFF_T>(source->Position) + offset, 0, size);
    const OPJ_OFF_T moved = target - static_cast<OPJ_OFF_T>(source->Position);
    source->Position = static_cast<std::size_t>(target);
    return moved;
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* user) {
    auto* source = static_cast<TSource*>(user);
    // An offset equal to the size is accepted and leaves nothing to read; a negative offset or one
    // past the end fails.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > source->Data.size()) return OPJ_FALSE;
    source->Position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// The first error OpenJPEG reports; warnings and notes are dropped.
void OnError(const char* message, void* data) {
    auto* text = static_cast<std::string*>(data);
    if (text->empty() && message) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    }
}
// Takes OpenJPEG's warning and info messages and drops them.
void Quiet(const char*, void*) {}

struct TCodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

[[noreturn]] void Fail(const std::string& error, const char* fallback) {
    throw EUnsupportedImageError("JPEG 2000 data: " + (error.empty() ? std::string(fallback) : error));
}

// A component's sample at a pixel of the full grid, scaled to a byte.
class TComponentReader {
public:
    explicit TComponentReader(const opj_image_comp_t& comp) : FComp(comp) {
        // Precision is clamped to 1..31 so the shifts below fit in 64 bits. Signed samples are
        // lifted by half their range: at 8 bits signed, -128..127 becomes 0..255.
        const int prec = std::clamp<int>(static_cast<int>(comp.prec), 1, 31);
        FOffset = comp.sgnd ? std::int64_t{1} << (prec - 1) : 0;
        FMax = (std::int64_t{1} << prec) - 1;
    }
    std::uint8_t At(int x, int y) const {
        // Maps a pixel of the full image grid to the component's own, possibly subsampled, grid,
        // clamped to its last column and row: with dx 2, x 5 reads column 2.
        const std::uint32_t cx = std::min<std::uint32_t>(static_cast<std::uint32_t>(x) / std::max<std::uint32_t>(FComp.dx, 1),
                                                         FComp.w - 1);
        const std::uint32_t cy = std::min<std::uint32_t>(static_cast<std::uint32_t>(y) / std::max<std::uint32_t>(FComp.dy, 1),
                                                         FComp.h - 1);
        const std::int64_t v = std::clamp<std::int64_t>(FComp.data[static_cast<std::size_t>(cy) * FComp.w + cx] + FOffset, 0, FMax);
        // Rounds to the nearest byte: at 12 bits FMax is 4095, and a value of 2048 gives (522240 +
        // 2047) / 4095 = 128.
        return static_cast<std::uint8_t>((v * 255 + FMax / 2) / FMax);
    }

private:
    // A reference into the image's component array, so the image must outlive the reader.
    const opj_image_comp_t& FComp;
    std::int64_t FOffset = 0;
    std::int64_t FMax = 255;
};

// Rounds, then clamps to 0..255 the results of the sYCC formulas, which can fall outside that
// range.
std::uint8_t ClampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

TzpJpxImage DecodeJpx(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    // Data that begins with the JP2 signature box is read as a JP2 file; anything else is read as
    // a bare J2K codestream.
    const bool jp2 = data.size() >= sizeof kJp2Signature && std::equal(std::begin(kJp2Signature), std::end(kJp2Signature), data.begin());
    std::string error;
    const std::unique_ptr<opj_codec_t, TCodecFree> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) Fail(error, "no decoder");
    // The handler is set before set-up so a set-up failure already has OpenJPEG's reason.
    opj_set_error_handler(codec.get(), OnError, &error);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) Fail(error, "decoder set-up failed");

    TSource source{data};
    // OPJ_TRUE makes the stream an input stream.
    const std::unique_ptr<opj_stream_t, TStreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) Fail(error, "no stream");
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), data.size());
    opj_stream_set_read_function(stream.get(), Read);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        // The header image is not yet owned by a unique_ptr here, so it is destroyed by hand.
        opj_image_destroy(raw);
        Fail(error, "damaged header");
    }
    const std::unique_ptr<opj_image_t, TImageFree> image(raw);
    // The bounds are unsigned 32-bit values, so their differences are taken in 64 bits.
    const std::int64_t width = std::int64_t{image->x1} - image->x0, height = std::int64_t{image->y1} - image->y0;
    if (width <= 0 || height <= 0 || image->numcomps == 0) Fail(error, "empty image");
    // The limits are checked after only the header has been read, before opj_decode allocates the
    // component grids.
    if (width * height > kMaxImagePixels) throw ELimitExceeded(LimitMessage("image pixels", kMaxImagePixels));
    if (image->numcomps > kMaxJpxComponents)
        throw ELimitExceeded(LimitMessage("JPEG 2000 components", kMaxJpxComponents));
    // Every component's own grid is decoded: its size counts against the limit too.
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx == 0 || comp.dy == 0) Fail(error, "component without a sampling step");
    }
    // Both the decode and the end of decompression must succeed.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        Fail(error, "damaged data");

    TzpJpxImage result;
    result.Width = static_cast<int>(width);
    result.Height = static_cast<int>(height);
    std::vector<int> colour;
    int alpha = -1;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Each component must hold decoded data; At reads through it and uses w and h as bounds.
        if (!comp.data || comp.w == 0 || comp.h == 0) Fail(error, "component without data");
        // Only the first component flagged as alpha becomes the alpha channel; any further flagged
        // component is kept as colour.
        if (comp.alpha && alpha < 0)
            alpha = static_cast<int>(c);
        else
            colour.push_back(static_cast<int>(c));
    }
    switch (image->color_space) {
        case OPJ_CLRSPC_GRAY: result.Color = TzpJpxColor::Gray; break;
        case OPJ_CLRSPC_SRGB:
        case OPJ_CLRSPC_SYCC: result.Color = TzpJpxColor::RGB; break;
        case OPJ_CLRSPC_CMYK: result.Color = TzpJpxColor::CMYK; break;
        // Any other colour space leaves Color at Unknown, and the caller chooses by Components.
        default: break;
    }
    // Without a channel definition a fourth component after RGB, or a
    // second after gray, is the alpha channel.
    if (alpha < 0 && ((result.Color == TzpJpxColor::RGB && colour.size() == 4) ||
                      (result.Color == TzpJpxColor::Gray && colour.size() == 2))) {
        // RGB data with four unflagged components gives component 3 as alpha and Components 3.
        alpha = colour.back();
        colour.pop_back();
    }
    result.Components = static_cast<int>(colour.size());
    if (image->icc_profile_buf && image->icc_profile_len > 0)
        result.IccProfile.assign(image->icc_profile_buf, image->icc_profile_buf + image->icc_profile_len);

    // Bounded by the kMaxImagePixels check, so the products below do not overflow.
    const auto pixels = static_cast<std::size_t>(width * height);
    const auto n = static_cast<std::size_t>(result.Components);
    result.Samples.resize(pixels * n);
    std::vector<TComponentReader> readers;
    for (const int c : colour) readers.emplace_back(image->comps[c]);
    for (int y = 0; y < result.Height; ++y) {
        std::uint8_t* out = result.Samples.data() + static_cast<std::size_t>(y) * result.Width * n;
        for (int x = 0; x < result.Width; ++x)
            for (std::size_t c = 0; c < n; ++c) *out++ = readers[c].At(x, y);
    }
    // Full-range YCbCr to RGB, applied only with exactly three colour components. Subsampled
    // chroma has already been spread over the full grid by At. Y 128 with Cb and Cr 128 gives grey
    // 128, 128, 128.
    if (image->color_space == OPJ_CLRSPC_SYCC && n == 3) {
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = &result.Samples[3 * i];
            const double yy = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
            p[0] = ClampByte(yy + 1.402 * cr);
            p[1] = ClampByte(yy - 0.344136 * cb - 0.714136 * cr);
            p[2] = ClampByte(yy + 1.772 * cb);
        }
    }
    if (alpha >= 0) {
        // The alpha channel is scaled to bytes in the same way as the colour components.
        const TComponentReader reader(image->comps[alpha]);
        result.Alpha.resize(pixels);
        for (int y = 0; y < result.Height; ++y)
            for (int x = 0; x < result.Width; ++x)
                result.Alpha[static_cast<std::size_t>(y) * result.Width + x] = reader.At(x, y);
    }
    return result;
}

}  // namespace tolvane
