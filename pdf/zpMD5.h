// MD5 message digest (RFC 1321), used by the standard security handler to
// derive file and object keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

using TzpMD5Digest = std::array<std::uint8_t, 16>;

class TzpMD5 {
public:
    TzpMD5() { Reset(); }

    void Reset();
    void Update(const std::uint8_t* data, std::size_t size);
    void Update(std::string_view data) {
        Update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    // Pads the message, gives the digest and leaves the object reset.
    TzpMD5Digest Final();

    // The digest of one piece of data.
    static TzpMD5Digest Digest(std::string_view data);
    // The digest as a 16-byte string.
    static std::string DigestString(std::string_view data);
    static std::string ToString(const TzpMD5Digest& digest) {
        return {reinterpret_cast<const char*>(digest.data()), digest.size()};
    }

private:
    void Transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> FState{};
    std::array<std::uint8_t, 64> FBuffer{};
    std::uint64_t FLength = 0;  // bytes hashed so far
};

}  // namespace tolvane
