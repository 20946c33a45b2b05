// libFuzzer target for functions and shadings. The input is a dictionary
// as text, a NUL byte, then the stream data the dictionary describes (a
// sampled or calculator function's table or program, or a mesh); references
// resolve to nothing. The dictionary is loaded as a function and evaluated
// at a few points, and as a shading and painted into a small image. Neither
// may raise anything but a limit, and both must end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/zpPDFExceptions.h"
#include "pdf/zpStreamReader.h"
#include "render/content/zpPDFFunction.h"
#include "render/content/zpShading.h"

namespace {

using namespace tolvane;

void Exercise(const TzpPDFObject& object, const TzpFunctionSource& source) {
    try {
        if (const auto function = LoadPDFFunction(source, &object)) {
            double in[32] = {};
            double out[64] = {};
            const auto n = static_cast<std::size_t>(function->Inputs());
            const auto m = static_cast<std::size_t>(function->Outputs());
            for (double v : {-1.0, 0.0, 0.37, 1.0, 1e9}) {
                for (std::size_t i = 0; i < n && i < 32; ++i) in[i] = v;
                function->Evaluate({in, n < 32 ? n : 32}, {out, m < 64 ? m : 64});
            }
        }
    } catch (const ELimitExceeded&) {
    }
    try {
        if (const auto shading = LoadShading(source, &object)) {
            TzpRasterImage image(32, 32, TzpRasterFormat::rfARGB32);
            image.Fill(0);
            PaintShading(*shading, TzpAffine{4, 0, 0, 4, 0, 0}, image);
        }
    } catch (const ELimitExceeded&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* separator = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    if (separator == nullptr) return 0;
    const std::size_t dictSize = static_cast<std::size_t>(separator - data);
    TzpPDFObjectPtr object;
    try {
        TzpPDFStreamReader reader(data, dictSize, 0);
        object = reader.ReadObject();
    } catch (const Exception&) {
        return 0;
    }
    if (Cast<TzpPDFDictObject>(object.get()) == nullptr) return 0;
    const Bytes streamData(separator + 1, data + size);
    const TzpPDFStreamObject stream(std::unique_ptr<TzpPDFDictObject>(static_cast<TzpPDFDictObject*>(object.release())));
    const TzpFunctionSource source{nullptr, [&streamData](const TzpPDFStreamObject&) { return streamData; }};
    Exercise(stream, source);
    return 0;
}
