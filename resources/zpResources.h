// The built-in text resources of the font and encoding code.
//
//   ZPPDFGLYPH     the Adobe Glyph List without its comment lines: lines
//                  "name;HHHH", some with several blank-separated values, in
//                  strictly increasing byte order of name (binary search)
//   ADOBEIDENTITY  CMap lines "<hhhh> <hhhh> cid" of a character collection:
//   ADOBEJAPAN1    a range of Unicode (UCS-2) codes and the CID of its first
//   ADOBEKOREA1    code, in ascending order without overlaps. Identity maps
//   ADOBECNS1      every code to itself in 256 blocks of 256.
//   ADOBEGB1
//
// Each resource is stored as a zlib stream of its text, whose lines are joined
// with CR LF; the last line has no line break. Names are matched without regard
// to case, so the collection "AdobeJapan1" finds ADOBEJAPAN1.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFUtils.h"

namespace tolvane {

// Raised for a name that is none of the built-in resources.
class EResourceNotFound : public Exception {
public:
    explicit EResourceNotFound(const std::string& message) : Exception(message) {}
};

inline constexpr std::array<std::string_view, 6> kResourceNames = {
    "ZPPDFGLYPH", "ADOBEIDENTITY", "ADOBEJAPAN1", "ADOBEKOREA1", "ADOBECNS1", "ADOBEGB1",
};

bool HasResource(std::string_view name);

// The zlib stream of a resource, as stored. Raises EResourceNotFound
// "Resource not found (<name>)" for an unknown name.
Bytes CompressedResource(std::string_view name);

// The inflated text of a resource. Raises EResourceNotFound as above.
std::string LoadResource(std::string_view name);

}  // namespace tolvane
