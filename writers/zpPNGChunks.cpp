#include "writers/zpPNGChunks.h"

#include <algorithm>
#include <array>

#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCRCTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCRCTable = MakeCRCTable();

}  // namespace

std::uint32_t UpdateCRC32(std::uint32_t crc, std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) crc = kCRCTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t CRC32(std::span<const std::uint8_t> data) {
    return UpdateCRC32(kCRC32Initial, data) ^ 0xFFFFFFFFu;
}

void AppendBigEndian32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void TzpPNGChunkWriter::WriteSignature() {
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    FOut.insert(FOut.end(), std::begin(kSignature), std::end(kSignature));
}

void TzpPNGChunkWriter::WriteChunk(std::string_view type, std::span<const std::uint8_t> data) {
    const bool validType = type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!validType) throw Exception("Invalid PNG chunk type");
    // The format caps a chunk's length at 2^31 - 1.
    if (data.size() > 0x7FFFFFFFu) throw Exception("PNG chunk too long");
    FOut.reserve(FOut.size() + 12 + data.size());
    AppendBigEndian32(FOut, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = FOut.size();
    FOut.insert(FOut.end(), type.begin(), type.end());
    FOut.insert(FOut.end(), data.begin(), data.end());
    const std::uint32_t crc =
        UpdateCRC32(kCRC32Initial, std::span<const std::uint8_t>(FOut).subspan(typeStart)) ^ 0xFFFFFFFFu;
    AppendBigEndian32(FOut, crc);
}

void TzpIDATWriter::Write(std::span<const std::uint8_t> data) {
    if (FFinished) throw Exception("IDAT writer already finished");
    while (!data.empty()) {
        const std::size_t n = std::min(kIDATChunkSize - FPending.size(), data.size());
        FPending.insert(FPending.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        data = data.subspan(n);
        if (FPending.size() == kIDATChunkSize) {
            FChunks.WriteChunk("IDAT", FPending);
            FPending.clear();
        }
    }
}

void TzpIDATWriter::Finish() {
    if (FFinished) return;
    FChunks.WriteChunk("IDAT", FPending);
    FPending.clear();
    FFinished = true;
}

void WriteIDATChunks(TzpPNGChunkWriter& chunks, std::span<const std::uint8_t> compressed) {
    TzpIDATWriter writer(chunks);
    writer.Write(compressed);
    writer.Finish();
}

}  // namespace tolvane
