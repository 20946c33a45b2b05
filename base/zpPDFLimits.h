// Limits that keep hostile files from exhausting the stack or memory. Real
// files stay far below each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane {

// Nesting of arrays and dictionaries, in the parser and in deep copies.
inline constexpr int kMaxNestingDepth = 256;
// References followed one after another to reach a value.
inline constexpr int kMaxReferenceChain = 64;
// Levels of the page tree.
inline constexpr int kMaxPageTreeDepth = 256;
// Highest object number a cross-reference entry may describe.
inline constexpr std::int64_t kMaxObjectNumber = 8'388'607;
// Objects copied while the catalog and page tree are read (values a page
// inherits, named destinations): a small file cannot make many copies of one
// large value.
inline constexpr std::int64_t kMaxCatalogCopies = 5'000'000;
// Decoded size of one stream, unless the document is told otherwise.
inline constexpr std::size_t kDefaultMaxStreamSize = std::size_t{512} << 20;
// Pixels of one image (width × height) the renderer decodes.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// Content streams (the page interpreter): operands kept on the stack (the
// oldest are dropped beyond this; no operator takes more than six), saved
// graphics states (q) and points of one path under construction.
inline constexpr int kMaxContentOperands = 4096;
inline constexpr int kMaxGraphicsStateDepth = 8192;
inline constexpr std::size_t kMaxPathPoints = 2'000'000;
// Form XObjects running inside one another, and XObjects (forms and images)
// one page may invoke in all.
inline constexpr int kMaxFormNesting = 32;
inline constexpr std::int64_t kMaxXObjectInvocations = 200'000;
// Type 3 glyph procedures running inside one another (a glyph that shows
// Type 3 text), and the glyph procedures one page may run in all.
inline constexpr int kMaxType3Nesting = 8;
inline constexpr std::int64_t kMaxType3GlyphRuns = 1'000'000;
// Content bytes one page may interpret, its forms' content included.
inline constexpr std::int64_t kMaxPageContentBytes = std::int64_t{1} << 30;

// Functions (shading colours, tint transforms): values of a sampled
// function's table, inputs of a sampled function (each point interpolates
// between 2^inputs samples), functions nested in stitching functions, and a
// calculator program's operators and its operand stack.
inline constexpr std::int64_t kMaxFunctionSamples = std::int64_t{1} << 24;
inline constexpr int kMaxSampledInputs = 8;
inline constexpr int kMaxFunctionDepth = 16;
inline constexpr std::size_t kMaxCalculatorOps = 65'536;
inline constexpr int kMaxCalculatorStack = 100;
// Shadings and patterns: triangles of one mesh shading (patches count as
// the triangles they are cut into), pixels of one shading or pattern image,
// and tiling pattern cells drawn for one fill.
inline constexpr std::int64_t kMaxMeshTriangles = 1'000'000;
inline constexpr std::int64_t kMaxShadingPixels = std::int64_t{1} << 25;
inline constexpr std::int64_t kMaxPatternCells = 20'000;
// A pattern with more cells is drawn as an image of one cell repeated: the
// pixels of that cell, and the patterns nested in such cells.
inline constexpr std::int64_t kMaxPatternCellPixels = std::int64_t{1} << 22;
inline constexpr int kMaxPatternNesting = 8;

// Transparency: groups and soft masks drawn inside one another (deeper
// ones are drawn without their transparency), and the pixels of one layer.
inline constexpr int kMaxTransparencyNesting = 16;
inline constexpr std::int64_t kMaxLayerPixels = std::int64_t{1} << 25;

// Optional content: levels of a visibility expression (/VE) and the
// expression's nodes evaluated for one membership dictionary.
inline constexpr int kMaxVisibilityDepth = 32;
inline constexpr int kMaxVisibilityNodes = 10'000;
// Annotations of one page that are drawn (the rest are left out).
inline constexpr int kMaxPageAnnotations = 20'000;

// "Limit exceeded: <what> (limit <n>)".
inline std::string LimitMessage(const char* what, long long limit) {
    return std::string("Limit exceeded: ") + what + " (limit " + std::to_string(limit) + ")";
}

}  // namespace tolvane
