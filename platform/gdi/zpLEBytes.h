// Little-endian byte writing and checked reading for the metafile formats.
// Values are assembled byte by byte, so the host's endianness and structure
// padding never reach a file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tolvane {

class TzpLEWriter {
public:
    std::vector<std::uint8_t>& Bytes() { return FBytes; }
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    std::size_t Size() const { return FBytes.size(); }
    // Makes room for count bytes in all, so that writing up to them never moves the bytes.
    void Reserve(std::size_t count) { FBytes.reserve(count); }

    void U8(std::uint8_t v) { FBytes.push_back(v); }
    void U16(std::uint16_t v) {
        FBytes.push_back(static_cast<std::uint8_t>(v));
        FBytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) FBytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Append(std::span<const std::uint8_t> bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
    void Zeros(std::size_t count) { FBytes.insert(FBytes.end(), count, 0); }
    // Zeros up to the next multiple of the alignment.
    void Pad(std::size_t alignment) {
        while (FBytes.size() % alignment != 0) FBytes.push_back(0);
    }

    // Overwrites already written bytes (sizes and offsets known only later).
    void PatchU16(std::size_t at, std::uint16_t v) {
        FBytes[at] = static_cast<std::uint8_t>(v);
        FBytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) FBytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }

private:
    std::vector<std::uint8_t> FBytes;
};

// Reads fields from a byte view. A read past the end returns 0 and marks the
// reader failed; callers read a group of fields and then test Ok().
class TzpLEReader {
public:
    TzpLEReader() = default;
    explicit TzpLEReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : FBytes(bytes), FPos(position), FOk(position <= bytes.size()) {}

    bool Ok() const { return FOk; }
    std::size_t Position() const { return FPos; }
    std::size_t Size() const { return FBytes.size(); }
    std::size_t Remaining() const { return FPos <= FBytes.size() ? FBytes.size() - FPos : 0; }
    // True when count bytes can be read from the position on.
    bool Has(std::size_t count) const { return FOk && count <= Remaining(); }
    // True when [offset, offset + count) lies inside the view (no overflow).
    bool HasAt(std::size_t offset, std::size_t count) const {
        return offset <= FBytes.size() && count <= FBytes.size() - offset;
    }

    void Seek(std::size_t position) {
        if (position > FBytes.size()) FOk = false;
        else FPos = position;
    }
    void Skip(std::size_t count) {
        if (!Has(count)) FOk = false;
        else FPos += count;
    }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }

    // A view of count bytes at an absolute offset; empty (and failed) when
    // it does not fit.
    std::span<const std::uint8_t> BytesAt(std::size_t offset, std::size_t count) {
        if (!HasAt(offset, count)) {
            FOk = false;
            return {};
        }
        return FBytes.subspan(offset, count);
    }

private:
    std::uint64_t Read(int count) {
        if (!Has(static_cast<std::size_t>(count))) {
            FOk = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i) v |= static_cast<std::uint64_t>(FBytes[FPos + static_cast<std::size_t>(i)]) << (8 * i);
        FPos += static_cast<std::size_t>(count);
        return v;
    }

    std::span<const std::uint8_t> FBytes;
    std::size_t FPos = 0;
    bool FOk = true;
};

}  // namespace tolvane
