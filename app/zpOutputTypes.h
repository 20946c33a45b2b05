// The output types a conversion can produce, in the order the window lists
// them, with their names, file extensions and engines.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

class TzpCustomDocumentEngine;

enum class TzpOutputType : std::uint8_t { otText, otEMF, otPNG, otJPEG, otBMP, otGIF, otWMF, otSVG, otTIF };

inline constexpr std::array<std::string_view, 9> kOutputTypeNames = {"TEXT", "EMF", "PNG", "JPEG", "BMP",
                                                                     "GIF",  "WMF", "SVG", "TIF"};

std::string_view OutputTypeName(TzpOutputType type);
// The type of a list item's name, in any case; none for other names.
std::optional<TzpOutputType> OutputTypeFromName(std::string_view name);
// The extension of the type's files with its dot (".txt" for text).
std::string OutputExtension(TzpOutputType type);

// The engine that writes the type; null for text and for the types whose
// writers this build does not have yet.
std::unique_ptr<TzpCustomDocumentEngine> CreateEngine(TzpOutputType type);

}  // namespace tolvane
