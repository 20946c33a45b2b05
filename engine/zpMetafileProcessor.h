// The metafile processor: replays an enhanced metafile record by record and
// turns what it draws into document items in the engine's item lists. It
// keeps its own model of the device-context state the records change
// (mapping, world transform, objects, colours, alignment, current position,
// clip, saved states) and never draws.
//
// Coordinates reach the items in page pixels: a logical point goes through
// the world transform and the mapping mode to the metafile's device pixels,
// which are scaled by ScreenDPI / InputXRes (InputYRes) and offset. Records
// whose positions are logical (drawing, text, images) are mapped that way;
// region data (clip and fill regions), which is in device pixels, is only
// scaled and offset.
#pragma once

#include <cstdint>
#include <span>

#include "engine/zpProcessorHost.h"
#include "platform/gdi/zpEnhMetafile.h"
#include "platform/gdi/zpTextMeasurer.h"
#include "platform/vcl/zpMetafile.h"

namespace tolvane {

class TzpMetafileProcessor {
public:
    // Text is measured (alignment other than top-left, current-position
    // text without advances) with the installed fonts.
    explicit TzpMetafileProcessor(const TzpProcessorHost& host);
    // The same with a measurer of one's own; it must outlive the processor.
    TzpMetafileProcessor(const TzpProcessorHost& host, const TzpTextMeasurer& measurer);

    // Appends the items of the metafile's recording to the host's lists; a
    // metafile without a recording gives nothing.
    void Process(const TMetafile& metafile, double offsetY, double offsetX);
    // The same for an enhanced metafile held apart from a TMetafile (its
    // picture size from its frame).
    void Process(const TzpEnhMetafile& metafile, double offsetY, double offsetX);
    // The same for the bytes of an enhanced metafile; bytes that are not a
    // sound record chain give nothing. False in that case.
    bool ProcessBytes(std::span<const std::uint8_t> bytes, double offsetY, double offsetX);

    // The most items one metafile may add; further drawing records are
    // dropped, so hostile input cannot exhaust memory.
    static constexpr std::size_t kMaxItems = std::size_t{1} << 22;

private:
    void Run(std::span<const std::uint8_t> bytes, const TzpEmfHeader& header, int width, int height, double offsetY,
             double offsetX);

    const TzpProcessorHost& FHost;
    const TzpTextMeasurer* FMeasurer = nullptr;  // null: the installed fonts
};

}  // namespace tolvane
