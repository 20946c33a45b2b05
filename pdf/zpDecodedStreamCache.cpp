/*
 * Hands out a stream's decoded bytes, shared, and remembers them by the stream object's address
 * while their total stays within the byte budget.
 */
#include "pdf/zpDecodedStreamCache.h"

#include "pdf/zpCstPDFDoc.h"

namespace tolvane {

std::shared_ptr<const Bytes> TzpDecodedStreamCache::Content(TzpCustomPDFDocument& document,
                                                            const TzpPDFStreamObject& stream) {
    if (const auto it = FContents.find(&stream); it != FContents.end()) return it->second;
    auto content = std::make_shared<const Bytes>(std::move(document.DecodeStream(stream)->Data()));
    // Content that would pass the budget is still returned, just not kept, and FBytes only ever
    // grows.
    if (FBytes + content->size() <= FMaxBytes) {
        FBytes += content->size();
        FContents.emplace(&stream, content);
    }
    return content;
}

}  // namespace tolvane
