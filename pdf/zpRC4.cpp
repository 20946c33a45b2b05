/*
 * Implements the RC4 cipher. The constructor runs the key schedule over a 256-byte permutation,
 * and Apply advances the FI and FJ indices kept in the object, so successive Apply calls continue
 * one key stream.
 */
#include "pdf/zpRC4.h"

#include <utility>

#include "base/zpPDFExceptions.h"

namespace tolvane {

TzpRC4::TzpRC4(std::string_view key) {
    if (key.empty() || key.size() > 256) throw Exception("RC4: Invalid key length");
    for (std::size_t i = 0; i < FState.size(); ++i) FState[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < FState.size(); ++i) {
        // The key repeats cyclically over all 256 rounds, and the uint8_t cast wraps j modulo 256.
        j = static_cast<std::uint8_t>(j + FState[i] + static_cast<std::uint8_t>(key[i % key.size()]));
        std::swap(FState[i], FState[j]);
    }
}

void TzpRC4::Apply(std::uint8_t* data, std::size_t size) {
    for (std::size_t n = 0; n < size; ++n) {
        FI = static_cast<std::uint8_t>(FI + 1);
        FJ = static_cast<std::uint8_t>(FJ + FState[FI]);
        std::swap(FState[FI], FState[FJ]);
        data[n] ^= FState[static_cast<std::uint8_t>(FState[FI] + FState[FJ])];
    }
}

// A fresh cipher per call, so each call starts the key stream from its beginning.
std::string TzpRC4::Crypt(std::string_view key, std::string_view data) {
    std::string out(data);
    TzpRC4 cipher(key);
    cipher.Apply(out);
    return out;
}

}  // namespace tolvane
