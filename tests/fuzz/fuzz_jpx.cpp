// libFuzzer target for JPEG 2000 image data through our OpenJPEG wrapper:
// the input is the data (a JP2 file or a bare codestream). A decoded image
// must hold width × height × components samples (and as many alpha bytes
// when it has an alpha channel); EUnsupportedImageError (damaged data) and
// ELimitExceeded are the only exceptions allowed. Seeds: tests/fuzz/seeds-jpx
// (the fixtures' .jp2 files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/zpPDFExceptions.h"
#include "render/images/zpJpxDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvane;
    try {
        const TzpJpxImage image = DecodeJpx(std::span<const std::uint8_t>(data, size));
        const std::size_t pixels = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
        if (image.Width <= 0 || image.Height <= 0 || image.Components < 0) std::abort();
        if (image.Samples.size() != pixels * static_cast<std::size_t>(image.Components)) std::abort();
        if (!image.Alpha.empty() && image.Alpha.size() != pixels) std::abort();
    } catch (const EUnsupportedImageError&) {
    } catch (const ELimitExceeded&) {
    }
    return 0;
}
