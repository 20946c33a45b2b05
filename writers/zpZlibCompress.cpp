#include "writers/zpZlibCompress.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace tolvane {

namespace {

struct TzpCompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

Bytes ZlibCompress(std::span<const std::uint8_t> data, int level) {
    const std::unique_ptr<libdeflate_compressor, TzpCompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    Bytes out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    // The bound always suffices: nothing written means the library failed.
    if (size == 0) throw std::bad_alloc();
    out.resize(size);
    return out;
}

}  // namespace tolvane
