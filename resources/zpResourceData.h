// The built-in resources as stored in the program: the zlib stream of each,
// as base64 text. The data is generated (zpResourceData.cpp); read it through
// zpResources.h.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tolvane::resource_data {

struct TzpResourceBlob {
    std::string_view Name;       // upper case, e.g. "ADOBEJAPAN1"
    std::string_view Base64;     // the zlib stream
    std::size_t CompressedSize;  // bytes of the zlib stream
    std::size_t Size;            // bytes of the text it inflates to
};

std::span<const TzpResourceBlob> Resources();

}  // namespace tolvane::resource_data
