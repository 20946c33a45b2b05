// Whole-buffer zlib compression for the PNG and TIFF encoders, through
// libdeflate: the same zlib format (a two-byte header, deflate data, the
// Adler-32 checksum) that every PNG and TIFF reader takes, at about twice
// zlib's speed for the same level.
#pragma once

#include <cstdint>
#include <span>

#include "base/zpPDFUtils.h"

namespace tolvane {

// The level of the PNG image data and text and of TIFF strips.
inline constexpr int kZlibCompressionLevel = 9;

// The zlib stream of data. Throws std::bad_alloc when memory runs out.
Bytes ZlibCompress(std::span<const std::uint8_t> data, int level = kZlibCompressionLevel);

}  // namespace tolvane
