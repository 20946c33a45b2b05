// libFuzzer target for JBIG2 image data through our jbig2dec wrapper. The
// first two bytes give the size of the /JBIG2Globals part, the next two the
// image's width and height in 8-pixel steps; the rest is the globals and then
// the page's data. The samples must fill whole rows of the declared size;
// EUnsupportedImageError (damaged data) and ELimitExceeded are the only
// exceptions allowed. Seeds: tests/fuzz/seeds-jbig2 (the fixture's stream).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/zpPDFExceptions.h"
#include "render/images/zpJbig2Decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvane;
    if (size < 4) return 0;
    const std::size_t globalsSize = std::min<std::size_t>((std::size_t{data[0]} << 8 | data[1]), size - 4);
    const int width = 8 * (data[2] + 1), height = 8 * (data[3] + 1);
    const std::span<const std::uint8_t> rest(data + 4, size - 4);
    try {
        const Bytes samples = DecodeJbig2(rest.subspan(globalsSize), rest.first(globalsSize), width, height);
        if (samples.size() != static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height)) std::abort();
    } catch (const EUnsupportedImageError&) {
    } catch (const ELimitExceeded&) {
    }
    return 0;
}
