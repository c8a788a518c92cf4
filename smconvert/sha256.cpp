// SHA-256 as the standard defines it: the message padded to whole 64-byte blocks (a 1 bit, zeros,
// the length in bits as 64 bits big-endian), each block mixed into eight 32-bit words.
#include "sha256.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace smconvert {

namespace {

constexpr std::size_t BLOCK = 64;
constexpr std::size_t LENGTH_BYTES = 8; // the message's length in bits, after the padding

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> INITIAL_STATE = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using state = std::array<std::uint32_t, 8>;

std::uint32_t big_endian_word(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

void mix_block(state& hash, const unsigned char* block) {
    std::uint32_t w[64];
    for (std::size_t i = 0; i < 16; ++i)
        w[i] = big_endian_word(block + 4 * i);
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4], f = hash[5],
                  g = hash[6], h = hash[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + ROUND_CONSTANTS[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::uint32_t mixed[8] = {a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i)
        hash[i] += mixed[i];
}

// The last one or two blocks: the `left` bytes after the whole blocks (fewer than a block), then
// the padding.
void mix_last_blocks(state& hash, const char* rest, std::size_t left, std::uint64_t total_bytes) {
    unsigned char tail[2 * BLOCK] = {};
    left %= BLOCK;
    if (left > 0) std::memcpy(tail, rest, left); // an empty rest may have no address
    tail[left] = 0x80;
    const std::size_t blocks = left + 1 + LENGTH_BYTES > BLOCK ? 2 : 1;
    const std::uint64_t bits = total_bytes * 8;
    for (std::size_t i = 0; i < LENGTH_BYTES; ++i)
        tail[blocks * BLOCK - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i)
        mix_block(hash, tail + i * BLOCK);
}

std::string hex_of(const state& hash) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (const std::uint32_t word : hash)
        for (int shift = 28; shift >= 0; shift -= 4)
            text += HEX[(word >> shift) & 0xf];
    return text;
}

} // namespace

std::string sha256_hex(std::string_view bytes) {
    state hash = INITIAL_STATE;
    const std::size_t whole = bytes.size() / BLOCK * BLOCK;
    for (std::size_t at = 0; at < whole; at += BLOCK)
        mix_block(hash, reinterpret_cast<const unsigned char*>(bytes.data() + at));
    mix_last_blocks(hash, bytes.data() + whole, bytes.size() - whole, bytes.size());
    return hex_of(hash);
}

sha256::sha256() : hash_(INITIAL_STATE) {}

void sha256::update(std::string_view bytes) {
    if (bytes.empty()) return; // an empty piece may have no address at all
    total_bytes_ += bytes.size();
    if (pending_bytes_ > 0) {
        const std::size_t taken = std::min(BLOCK - pending_bytes_, bytes.size());
        std::memcpy(pending_ + pending_bytes_, bytes.data(), taken);
        pending_bytes_ += taken;
        bytes.remove_prefix(taken);
        if (pending_bytes_ < BLOCK) return;
        mix_block(hash_, pending_);
        pending_bytes_ = 0;
    }
    for (; bytes.size() >= BLOCK; bytes.remove_prefix(BLOCK))
        mix_block(hash_, reinterpret_cast<const unsigned char*>(bytes.data()));
    if (!bytes.empty()) std::memcpy(pending_, bytes.data(), bytes.size());
    pending_bytes_ = bytes.size();
}

std::string sha256::hex() const {
    state hash = hash_;
    mix_last_blocks(hash, reinterpret_cast<const char*>(pending_), pending_bytes_, total_bytes_);
    return hex_of(hash);
}

} // namespace smconvert
