// What the document publishes about its text drawing for callers: an event
// with the text, its font style and colour, and the property that asks for
// it. No drawing step consults either; the conversion driver sets the
// property.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/zpVclTypes.h"

namespace tolvane {

class TzpExProPDFDocument;

// Carries nothing yet: the event's description of the text.
class TzpTextInfo {};

using TzpOnRenderTextEvent = std::function<void(TzpExProPDFDocument& sender, const TzpTextInfo& textInfo,
                                                TFontStyles& fontStyle, std::u16string& text, TColor& textColor)>;

}  // namespace tolvane
