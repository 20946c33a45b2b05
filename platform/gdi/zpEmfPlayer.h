// Plays an enhanced metafile into any device context: the records become the
// target's operations, with the metafile's frame mapped onto a destination
// rectangle. The target's state is saved before and restored after; the
// metafile starts from the default pen, brush, font, colours and modes.
//
// The metafile's own mapping (world transform, mapping mode, origins and
// extents) is followed by the player and handed to the target as one world
// transform, composed with the frame-to-destination mapping and the target's
// own world transform; the target's mapping mode is left alone. Clip regions
// (device units of the metafile) are mapped to the target's device units,
// within the clip the target had when playing began.
#pragma once

#include "platform/gdi/zpDeviceContext.h"
#include "platform/gdi/zpEnhMetafile.h"

namespace tolvane {

// destination is in the target's logical units. False when there is nothing
// to play: an empty metafile, or one whose frame and bounds are both empty.
bool PlayEnhMetafile(TzpDeviceContext& target, const TzpEnhMetafile& metafile, const TzpRect& destination);

}  // namespace tolvane
