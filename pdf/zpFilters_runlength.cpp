// The RunLength decoder.
#include <string>

#include "pdf/zpFilters.h"
#include "pdf/zpFilters_internal.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {
// A length byte of exactly this value ends the data; it must be the last byte and is rejected
// anywhere earlier.
constexpr std::uint8_t kEndOfData = 128;
}  // namespace

Bytes TzpRLEFilter::DecodeBytes(std::span<const std::uint8_t> data) {
    if (data.empty() || data.back() != kEndOfData) throw Exception("EndOfData Marker is wrong");
    const std::size_t cap = MaxDecodedSize();
    // The runs lie before the end marker; none may reach into it.
    const std::size_t end = data.size() - 1;
    Bytes out;
    out.reserve(filters_detail::InitialOutputSize(end, 2, cap));

    std::size_t i = 0;
    while (i < end) {
        // Lengths 0 to 127 copy the next length+1 bytes literally. Lengths 129 to 255 repeat the
        // single following byte 257-length times, so 129 gives 128 copies and 255 gives 2.
        const std::uint8_t length = data[i++];
        if (length < kEndOfData) {
            const std::size_t count = std::size_t{length} + 1;
            // Comparing with end - i keeps a literal run from consuming the end marker.
            if (count > end - i) throw Exception("Unexpected EndOfFile found");
            filters_detail::CheckDecodedSize(out.size(), count, cap);
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
        } else if (length == kEndOfData) {
            throw Exception("Premature EndOfData Marker found");
        } else {
            // A repeat length with no byte left before the marker is truncated input.
            if (i >= end) throw Exception("Unexpected EndOfFile found");
            const std::size_t count = 257 - std::size_t{length};
            // The cap is checked before inserting, so a run of repeats cannot grow out past it.
            filters_detail::CheckDecodedSize(out.size(), count, cap);
            out.insert(out.end(), count, data[i++]);
        }
    }
    return out;
}

}  // namespace tolvane
