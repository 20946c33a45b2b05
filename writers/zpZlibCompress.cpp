/*
 * Produces zlib streams through a libdeflate compressor and a reusable output buffer. Compress
 * sizes the buffer from the library's bound, grows it only when a larger bound appears, then
 * copies out the written bytes; ZlibCompress builds a one-use compressor.
 */
#include "writers/zpZlibCompress.h"

#include <libdeflate.h>

#include <new>

namespace tolvane {

void TzpZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

// Any null result from the allocation is reported as std::bad_alloc.
TzpZlibCompressor::TzpZlibCompressor(int level) : FCompressor(libdeflate_alloc_compressor(level)) {
    if (!FCompressor) throw std::bad_alloc();
}

TzpZlibCompressor::~TzpZlibCompressor() = default;

Bytes TzpZlibCompressor::Compress(std::span<const std::uint8_t> data) {
    const std::size_t bound = libdeflate_zlib_compress_bound(FCompressor.get(), data.size());
    if (bound > FScratchSize) {
        // Freeing the old buffer first keeps both buffers from being held during the new
        // allocation.
        FScratch.reset();
        FScratch = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        FScratchSize = bound;
    }
    const std::size_t size =
        libdeflate_zlib_compress(FCompressor.get(), data.data(), data.size(), FScratch.get(), FScratchSize);
    // The bound always suffices: nothing written means the library failed.
    if (size == 0) throw std::bad_alloc();
    // Only the bytes written are copied, so stale scratch contents never leak out.
    return Bytes(FScratch.get(), FScratch.get() + size);
}

Bytes ZlibCompress(std::span<const std::uint8_t> data, int level) {
    return TzpZlibCompressor(level).Compress(data);
}

}  // namespace tolvane
