// Inline images (BI ... ID ... EI) for the content-stream interpreter: read
// from the content bytes, decoded and painted like image XObjects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane {

class TzpPageRun;
class TzpPDFContentStreamParser;

// Paints the inline image whose dictionary starts at `bytes` (the content
// just after the BI operator) onto the unit square of the current transform
// with the parser's fill colour (stencil masks) and fill opacity; colour
// spaces named by resource come from the running form's resources, else the
// page's. Returns how many bytes the image takes through its EI, so that
// the interpreter resumes after it; 0 when no inline image starts there
// (the caller then skips to the next EI as before). Never throws.
std::size_t PaintInlineImage(TzpPageRun& run, const TzpPDFContentStreamParser& parser,
                             std::span<const std::uint8_t> bytes);

}  // namespace tolvane
