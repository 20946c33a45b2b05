// The chunk layer of the PNG files we write: the CRC-32 of the format, a
// writer of chunks (length, type, data, CRC) and the splitting of one
// compressed image stream into IDAT chunks of a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/zpPDFUtils.h"

namespace tolvane {

// The CRC-32 of the PNG format (reflected polynomial 0xEDB88320). Start
// with kCRC32Initial, feed the bytes, and complement the result at the end;
// CRC32 does all three for one buffer.
inline constexpr std::uint32_t kCRC32Initial = 0xFFFFFFFFu;
std::uint32_t UpdateCRC32(std::uint32_t crc, std::span<const std::uint8_t> data);
std::uint32_t CRC32(std::span<const std::uint8_t> data);

// Appends to a byte buffer: the file signature and whole chunks. All
// integers are big-endian; the CRC covers the chunk type and its data.
class TzpPNGChunkWriter {
public:
    explicit TzpPNGChunkWriter(Bytes& out) : FOut(out) {}

    void WriteSignature();
    // type must be four ASCII letters; data may be empty.
    void WriteChunk(std::string_view type, std::span<const std::uint8_t> data);

private:
    Bytes& FOut;
};

// Appends a 32-bit value in network order.
void AppendBigEndian32(Bytes& out, std::uint32_t value);

// Cuts the compressed image stream into IDAT chunks as it is produced: every
// kIDATChunkSize bytes make one chunk, and Finish writes what remains as the
// last one. A stream whose size is an exact multiple of the chunk size so ends
// with an empty IDAT chunk.
inline constexpr std::size_t kIDATChunkSize = 10240;

class TzpIDATWriter {
public:
    explicit TzpIDATWriter(TzpPNGChunkWriter& chunks) : FChunks(chunks) { FPending.reserve(kIDATChunkSize); }

    void Write(std::span<const std::uint8_t> data);
    void Finish();

private:
    TzpPNGChunkWriter& FChunks;
    Bytes FPending;
    bool FFinished = false;
};

// The whole compressed stream at once.
void WriteIDATChunks(TzpPNGChunkWriter& chunks, std::span<const std::uint8_t> compressed);

}  // namespace tolvane
