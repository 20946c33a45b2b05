#include "platform/gdi/zpEnhMetafile.h"

#include <cmath>
#include <utility>

#include "platform/gdi/zpEmfReader.h"

namespace tolvane {

TzpEnhMetafile TzpEnhMetafile::FromBytes(std::vector<std::uint8_t> bytes) {
    const std::size_t total = CheckEnhMetafile(bytes);
    TzpEnhMetafile metafile;
    metafile.FHeader = ReadEmfHeader(bytes);
    bytes.resize(total);
    metafile.FBytes = std::move(bytes);
    return metafile;
}

int TzpEnhMetafile::WidthPixels() const {
    const double mm100 = static_cast<double>(FHeader.Frame.right) - FHeader.Frame.left;
    return static_cast<int>(std::lround(std::fmax(0.0, mm100) * FHeader.DpiX() / 2540.0));
}

int TzpEnhMetafile::HeightPixels() const {
    const double mm100 = static_cast<double>(FHeader.Frame.bottom) - FHeader.Frame.top;
    return static_cast<int>(std::lround(std::fmax(0.0, mm100) * FHeader.DpiY() / 2540.0));
}

}  // namespace tolvane
