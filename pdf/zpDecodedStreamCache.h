// Decoded content of streams that are run many times (form XObjects drawn
// on every row, Type 3 glyph procedures), kept by stream object up to a
// byte budget; a stream beyond the budget is decoded at each use.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "base/zpPDFUtils.h"

namespace tolvane {

class TzpCustomPDFDocument;
class TzpPDFStreamObject;

class TzpDecodedStreamCache {
public:
    explicit TzpDecodedStreamCache(std::size_t maxBytes) : FMaxBytes(maxBytes) {}

    std::shared_ptr<const Bytes> Content(TzpCustomPDFDocument& document, const TzpPDFStreamObject& stream);

private:
    std::size_t FMaxBytes;
    std::size_t FBytes = 0;
    std::map<const TzpPDFStreamObject*, std::shared_ptr<const Bytes>> FContents;
};

}  // namespace tolvane
