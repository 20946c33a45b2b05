/*
 * Keeps sized fonts in a two-level map, by face address and then by size in 1/64 pixel, creating a
 * font through its face on a miss. The count across all faces triggers a complete clear when
 * capacity is reached, and ReleaseUnheld drops the faces the cache alone still owns.
 */
#include "platform/gdi/zpSizedFontCache.h"

#include <cmath>
#include <iterator>

namespace tolvane {

QRawFont TzpSizedFontCache::At(const std::shared_ptr<const TzpFontFace>& face, double pixels) {
    // Example: 12.3 pixels gives llround(787.2) = 787.
    const long long size = std::llround(pixels * 64);
    if (const auto it = FFaces.find(face.get()); it != FFaces.end())
        if (const auto sized = it->second.Sizes.find(size); sized != it->second.Sizes.end()) return sized->second;
    // Only misses count; the whole cache is emptied before the new entry goes in, so insertion
    // always succeeds.
    if (FCount >= FCapacity) {
        FFaces.clear();
        FCount = 0;
    }
    QRawFont sized = face->AtPixelSize(pixels);
    TzpFaceSizes& entry = FFaces[face.get()];
    if (!entry.Face) entry.Face = face;
    entry.Sizes.emplace(size, sized);
    ++FCount;
    return sized;
}

void TzpSizedFontCache::ReleaseUnheld() {
    for (auto it = FFaces.begin(); it != FFaces.end();) {
        // A count of 1 means the entry's own pointer is the only owner left.
        if (it->second.Face.use_count() == 1) {
            FCount -= it->second.Sizes.size();
            it = FFaces.erase(it);
        } else {
            it = std::next(it);
        }
    }
}

}  // namespace tolvane
