/*
 * Computes MD5 digests incrementally. Update fills a 64-byte buffer and runs Transform on each
 * full block, which folds the block into the four-word state, while FLength counts every byte fed
 * in. Final appends the padding and the bit length through Update itself, so the last blocks take
 * the same path as the rest. It then writes the state out little-endian and resets the object for
 * reuse. Digest and DigestString run one Update and one Final on a fresh object.
 */
#include "pdf/zpMD5.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr std::array<int, 64> kShift = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// n is always from 4 to 23 here, taken from kShift, so neither shift reaches 32.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void TzpMD5::Reset() {
    FState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    FBuffer.fill(0);
    FLength = 0;
}

// The block is read as sixteen little-endian words, and 64 steps run on copies of the state. The
// four rounds of sixteen steps differ in their mixing function and in the word order given by g;
// for example, step 17 uses word (5*17+1)%16 = 6. The result is added to the state rather than
// replacing it.
void TzpMD5::Transform(const std::uint8_t* block) {
    std::array<std::uint32_t, 16> x{};
    for (std::size_t i = 0; i < 16; ++i) {
        x[i] = std::uint32_t{block[i * 4]} | (std::uint32_t{block[i * 4 + 1]} << 8) |
               (std::uint32_t{block[i * 4 + 2]} << 16) | (std::uint32_t{block[i * 4 + 3]} << 24);
    }
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::size_t g = 0;
        switch (i / 16) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // Each step adds its own entry of kSine and rotates by its own entry of kShift, both
        // indexed by step number.
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

void TzpMD5::Update(const std::uint8_t* data, std::size_t size) {
    // The fill level of FBuffer left by earlier calls; it must be taken from FLength before
    // FLength grows.
    std::size_t used = static_cast<std::size_t>(FLength % 64);
    FLength += size;
    if (used > 0) {
        const std::size_t take = std::min(size, 64 - used);
        std::memcpy(FBuffer.data() + used, data, take);
        used += take;
        data += take;
        size -= take;
        // A block that is still partial stays buffered until a later Update or Final fills it.
        if (used < 64) return;
        Transform(FBuffer.data());
    }
    // Whole blocks are transformed straight from the caller's data with no copy; only the
    // remainder is kept in FBuffer.
    for (; size >= 64; size -= 64, data += 64) Transform(data);
    if (size > 0) std::memcpy(FBuffer.data(), data, size);
}

TzpMD5Digest TzpMD5::Final() {
    // The bit count is taken before the padding goes through Update, because that Update also
    // increases FLength.
    const std::uint64_t bits = FLength * 8;
    const std::size_t used = static_cast<std::size_t>(FLength % 64);
    // 0x80, zeros up to 56 bytes modulo 64, then the bit count little-endian.
    std::array<std::uint8_t, 72> tail{};
    tail[0] = 0x80;
    // From 56 used bytes on, the 8-byte count no longer fits in the block, so padding runs into
    // the next block. For example, used 60 gives 120-60 = 60 pad bytes, and 60 + 60 + 8 = 128, two
    // whole blocks. The 72-byte tail covers the largest case, used 56, which gives 64 + 8.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    for (std::size_t i = 0; i < 8; ++i) tail[padLength + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(tail.data(), padLength + 8);

    TzpMD5Digest digest{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<std::uint8_t>(FState[i] >> (8 * j));
    }
    // Resetting lets the same object start hashing a new message; ComputeFileKey relies on this
    // when it reuses one object.
    Reset();
    return digest;
}

TzpMD5Digest TzpMD5::Digest(std::string_view data) {
    TzpMD5 md5;
    md5.Update(data);
    return md5.Final();
}

std::string TzpMD5::DigestString(std::string_view data) { return ToString(Digest(data)); }

}  // namespace tolvane
