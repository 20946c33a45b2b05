// Layout settings of drawn text: format flags, horizontal alignment and line
// (vertical) alignment. The generic typographic format lays text out without
// the padding of one sixth of an em that other formats add at the line ends.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdiplus/zpGPTypes.h"

namespace tolvane {

class TGPStringFormat : public TGdiplusBase {
public:
    explicit TGPStringFormat(std::int32_t formatFlags = 0, std::uint16_t language = 0);

    std::unique_ptr<TGPStringFormat> Clone() const;

    // Made on first use and kept for the life of the program; never changed.
    static const TGPStringFormat& GenericTypographic();
    static const TGPStringFormat& GenericDefault();

    TGPStatus SetFormatFlags(std::int32_t flags);
    std::int32_t GetFormatFlags() const { return FFlags; }
    TGPStatus SetAlignment(TGPStringAlignment alignment);
    TGPStringAlignment GetAlignment() const { return FAlignment; }
    TGPStatus SetLineAlignment(TGPStringAlignment alignment);
    TGPStringAlignment GetLineAlignment() const { return FLineAlignment; }
    std::uint16_t GetLanguage() const { return FLanguage; }
    // True for the generic typographic format and its clones: no end padding.
    bool IsTypographic() const { return FTypographic; }

private:
    std::int32_t FFlags;
    std::uint16_t FLanguage;
    TGPStringAlignment FAlignment = StringAlignmentNear;
    TGPStringAlignment FLineAlignment = StringAlignmentNear;
    bool FTypographic = false;
};

}  // namespace tolvane
