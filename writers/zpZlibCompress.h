// Whole-buffer zlib compression for the PNG and TIFF encoders, through
// libdeflate: the same zlib format (a two-byte header, deflate data, the
// Adler-32 checksum) that every PNG and TIFF reader takes, at about twice
// zlib's speed for the same level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/zpPDFUtils.h"

struct libdeflate_compressor;

namespace tolvane {

// The level of the PNG image data and text and of TIFF strips.
inline constexpr int kZlibCompressionLevel = 9;

// A compressor kept for many buffers (a page's image data and texts, the
// pages of a document): making one allocates and clears some megabytes of
// match-finder tables, which on small pages costs as much as compressing.
// One thread at a time.
class TzpZlibCompressor {
public:
    explicit TzpZlibCompressor(int level = kZlibCompressionLevel);
    ~TzpZlibCompressor();
    TzpZlibCompressor(const TzpZlibCompressor&) = delete;
    TzpZlibCompressor& operator=(const TzpZlibCompressor&) = delete;

    // The zlib stream of data. Throws std::bad_alloc when memory runs out.
    Bytes Compress(std::span<const std::uint8_t> data);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, Free> FCompressor;
    // Room for the largest stream so far, kept between calls and never
    // cleared: the compressor writes every byte it returns.
    std::unique_ptr<std::uint8_t[]> FScratch;
    std::size_t FScratchSize = 0;
};

// The zlib stream of data through a compressor made for this call.
Bytes ZlibCompress(std::span<const std::uint8_t> data, int level = kZlibCompressionLevel);

}  // namespace tolvane
