// What the metafile processor needs of the engine it works for: where the
// items go, the image list that image items index, and the switches and
// resolutions of the engine. The engine fills one for each processed
// metafile; the processor keeps references only for the time it runs.
#pragma once

#include <memory>
#include <vector>

#include "engine/zpDocItems.h"
#include "engine/zpEngineTypes.h"
#include "platform/vcl/zpGraphic.h"

namespace tolvane {

using TzpImageList = std::vector<std::unique_ptr<TGraphic>>;

struct TzpProcessorHost {
    TzpItemList& Items;    // the engine's current item list (or its text list
    TzpItemList& TextItems;  // when the engine sorts text: text items go here)
    TzpImageList& Images;  // the engine's image list; image items index it
    TzpImageSettings ImageSettings;  // copied into every image item
    bool SortText = false;  // the engine's text-sort flag
    // Each true only when the engine's ItemsToRender holds the kind and its
    // capability word has the kind's bit.
    bool TextSwitch = true;
    bool ImageSwitch = true;
    bool ShapeSwitch = true;
    int InputXRes = ScreenDPI;
    int InputYRes = ScreenDPI;
    bool CurrentPositionText = true;  // the engine's current-position text flag
};

}  // namespace tolvane
