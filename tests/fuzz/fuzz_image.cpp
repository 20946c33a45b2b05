// libFuzzer target for the image decoder. The input is an image dictionary
// as text, a NUL byte, then the image's stored data; the dictionary's
// references resolve to nothing. The same bytes are also read as an inline
// image (dictionary, ID, data, EI). Decoding must never raise, and a
// graphic must be no larger than the pixel limit allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpStreamReader.h"
#include "render/images/zpPDFImage.h"

namespace {

using namespace tolvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckItem(const TzpPDFImageItem& item) {
    if (item.Kind != TzpImageKind::ikDecoded) return;
    Check(!item.Bitmap.IsNull());
    Check(static_cast<std::int64_t>(item.Bitmap.Width()) * item.Bitmap.Height() <= kMaxImagePixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const TzpImageContext context;
    const auto* separator = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    if (separator != nullptr) {
        const std::size_t dictSize = static_cast<std::size_t>(separator - data);
        TzpPDFObjectPtr object;
        try {
            TzpPDFStreamReader reader(data, dictSize, 0);
            object = reader.ReadObject();
        } catch (const Exception&) {
        }
        if (const auto* dict = Cast<TzpPDFDictObject>(object.get()))
            CheckItem(DecodeImageDict(*dict, bytes.subspan(dictSize + 1), context));
    }
    if (const auto image = ReadInlineImage(bytes, context)) {
        Check(image->DataStart <= image->DataEnd && image->DataEnd <= image->End && image->End <= size);
        CheckItem(DecodeInlineImage(*image->Dict, bytes.subspan(image->DataStart, image->DataEnd - image->DataStart),
                                    context));
    }
    return 0;
}
