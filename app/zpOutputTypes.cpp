#include "app/zpOutputTypes.h"

#include "engine/zpCstDocEng.h"
#include "base/zpPDFUtils.h"
#include "writers/zpBMPEng.h"
#include "writers/zpGIFEng.h"
#include "writers/zpJPEGEng.h"
#include "writers/zpMetafileEng.h"
#include "writers/zpPNGEng.h"
#include "writers/zpSVGEng.h"
#include "writers/zpTIFFEng.h"

namespace tolvane {

std::string_view OutputTypeName(TzpOutputType type)
{
    return kOutputTypeNames[static_cast<std::size_t>(type)];
}

std::optional<TzpOutputType> OutputTypeFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kOutputTypeNames.size(); ++i) {
        if (SameTextAscii(name, kOutputTypeNames[i])) return static_cast<TzpOutputType>(i);
    }
    return std::nullopt;
}

std::string OutputExtension(TzpOutputType type)
{
    switch (type) {
    case TzpOutputType::otText: return ".txt";
    case TzpOutputType::otEMF: return ".emf";
    case TzpOutputType::otPNG: return ".png";
    case TzpOutputType::otJPEG: return ".jpg";
    case TzpOutputType::otBMP: return ".bmp";
    case TzpOutputType::otGIF: return ".gif";
    case TzpOutputType::otWMF: return ".wmf";
    case TzpOutputType::otSVG: return ".svg";
    case TzpOutputType::otTIF: return ".tif";
    }
    return {};
}

std::unique_ptr<TzpCustomDocumentEngine> CreateEngine(TzpOutputType type)
{
    switch (type) {
    case TzpOutputType::otEMF: return std::make_unique<TzpEMFEngine>();
    case TzpOutputType::otWMF: return std::make_unique<TzpWMFEngine>();
    case TzpOutputType::otPNG: return std::make_unique<TzpPNGEngine>();
    case TzpOutputType::otBMP: return std::make_unique<TzpBMPEngine>();
    case TzpOutputType::otJPEG: return std::make_unique<TzpJPEGEngine>();
    case TzpOutputType::otGIF: return std::make_unique<TzpGIFEngine>();
    case TzpOutputType::otSVG: return std::make_unique<TzpSVGEngine>();
    case TzpOutputType::otTIF: return std::make_unique<TzpTIFFEngine>();
    default: return nullptr;
    }
}

}  // namespace tolvane
