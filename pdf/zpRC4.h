// The RC4 stream cipher of the standard security handler. Encryption and
// decryption are the same operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

class TzpRC4 {
public:
    // Runs the key schedule; raises Exception "RC4: Invalid key length" for a
    // key shorter than 1 or longer than 256 bytes.
    explicit TzpRC4(std::string_view key);

    // XORs the next size bytes of the key stream into data.
    void Apply(std::uint8_t* data, std::size_t size);
    void Apply(std::string& data) {
        Apply(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
    }

    // Encrypts or decrypts data under key in one call.
    static std::string Crypt(std::string_view key, std::string_view data);

private:
    std::array<std::uint8_t, 256> FState{};
    std::uint8_t FI = 0;
    std::uint8_t FJ = 0;
};

}  // namespace tolvane
