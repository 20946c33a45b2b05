/*
 * Holds text layout settings, with two shared read-only formats built once in function-local
 * statics. The two alignment setters reject values outside near to far, recording InvalidParameter
 * and keeping the old value, while format flags are stored unchecked.
 */
#include "platform/gdiplus/zpGPStringFormat.h"

namespace tolvane {

namespace {
bool ValidAlignment(TGPStringAlignment a) { return a >= StringAlignmentNear && a <= StringAlignmentFar; }
}  // namespace

TGPStringFormat::TGPStringFormat(std::int32_t formatFlags, std::uint16_t language)
    : FFlags(formatFlags), FLanguage(language) {}

// The copy keeps every setting, the typographic mark included, but starts with an Ok status.
std::unique_ptr<TGPStringFormat> TGPStringFormat::Clone() const { return std::make_unique<TGPStringFormat>(*this); }

const TGPStringFormat& TGPStringFormat::GenericTypographic() {
    static const TGPStringFormat format = [] {
        TGPStringFormat f(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
        // No setter reaches this mark, so only this format and its copies carry it.
        f.FTypographic = true;
        return f;
    }();
    return format;
}

const TGPStringFormat& TGPStringFormat::GenericDefault() {
    static const TGPStringFormat format;
    return format;
}

TGPStatus TGPStringFormat::SetFormatFlags(std::int32_t flags) {
    FFlags = flags;
    return Ok;
}

TGPStatus TGPStringFormat::SetAlignment(TGPStringAlignment alignment) {
    if (!ValidAlignment(alignment)) return SetStatus(InvalidParameter);
    FAlignment = alignment;
    return Ok;
}

TGPStatus TGPStringFormat::SetLineAlignment(TGPStringAlignment alignment) {
    if (!ValidAlignment(alignment)) return SetStatus(InvalidParameter);
    FLineAlignment = alignment;
    return Ok;
}

}  // namespace tolvane
