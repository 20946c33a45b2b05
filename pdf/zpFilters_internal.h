// Helpers shared by the stream decoders; not part of the reader's interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/zpPDFUtils.h"

namespace tolvane::filters_detail {

// Raises ELimitExceeded for the decoded-size cap.
[[noreturn]] void ThrowDecodedSizeLimit(std::size_t cap);

// Raises ELimitExceeded when current + added bytes would pass the cap.
inline void CheckDecodedSize(std::size_t current, std::size_t added, std::size_t cap) {
    if (added > cap || current > cap - added) ThrowDecodedSizeLimit(cap);
}

// A first output size for inputSize bytes expected to grow by about ratio:
// never above the cap, so a hostile size cannot make it reserve much.
inline std::size_t InitialOutputSize(std::size_t inputSize, std::size_t ratio, std::size_t cap) {
    constexpr std::size_t kMinimum = 4096;
    const std::size_t guess =
        inputSize > (SIZE_MAX - kMinimum) / ratio ? SIZE_MAX : inputSize * ratio + kMinimum;
    return std::min(guess, cap);
}

// Decodes hexadecimal digits up to the first ">" (or the end of body).
Bytes DecodeHexDigits(std::span<const std::uint8_t> body, std::size_t cap);

}  // namespace tolvane::filters_detail
