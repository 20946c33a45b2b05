// Faces at the pixel sizes text was drawn at (a QRawFont per face and size),
// kept between text calls so that a face is not sized again nor its glyphs
// rasterised again: Qt keeps the rasterised glyphs with the sized font. A
// bitmap device context keeps a cache of its own; a writer that plays many
// pages gives every page's device context the one cache of its conversion.
//
// Sizes 1/64 pixel apart share an entry (the rasteriser's own step). Every
// entry holds its face, so a face's address names that face for as long as
// it is cached: a face that died cannot be taken for a new one at the same
// address. ReleaseUnheld lets go of the faces that only the cache still
// holds (those of a font registration that has ended), so that their font
// programs are freed then rather than when the cache goes.
//
// Meant for one thread at a time, like the Qt fonts it holds.
#pragma once

#include <QRawFont>
#include <cstddef>
#include <map>
#include <memory>

#include "platform/fonts/zpFontFace.h"

namespace tolvane {

class TzpSizedFontCache {
public:
    // More sized fonts than this and the cache starts again empty.
    static constexpr std::size_t kDefaultCapacity = 128;

    explicit TzpSizedFontCache(std::size_t capacity = kDefaultCapacity) : FCapacity(capacity) {}
    TzpSizedFontCache(const TzpSizedFontCache&) = delete;
    TzpSizedFontCache& operator=(const TzpSizedFontCache&) = delete;

    // The face at an em height of pixels.
    QRawFont At(const std::shared_ptr<const TzpFontFace>& face, double pixels);
    // Forgets the faces nobody but the cache holds, with their sizes.
    void ReleaseUnheld();
    // Sized fonts held.
    std::size_t Size() const { return FCount; }

private:
    struct TzpFaceSizes {
        std::shared_ptr<const TzpFontFace> Face;
        std::map<long long, QRawFont> Sizes;  // by em height in 1/64 pixel
    };

    std::size_t FCapacity;
    std::size_t FCount = 0;
    std::map<const TzpFontFace*, TzpFaceSizes> FFaces;
};

}  // namespace tolvane
