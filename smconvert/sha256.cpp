// SHA-256 as the standard defines it: the message padded to whole 64-byte blocks (a 1 bit, zeros,
// the length in bits as 64 bits big-endian), each block mixed into eight 32-bit words.
#include "sha256.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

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
constexpr sha256_state INITIAL_STATE = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using state = sha256_state;

std::uint32_t big_endian_word(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

void mix_block_portably(state& hash, const unsigned char* block) {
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

void mix_blocks_portably(state& hash, const unsigned char* bytes, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i)
        mix_block_portably(hash, bytes + i * BLOCK);
}

#if defined(__x86_64__)

// Leaf 7's EBX bit 29 is SHA, leaf 1's ECX bit 19 is SSE4.1 (with the byte shuffles beneath it).
// cpuid rather than __builtin_cpu_supports("sha"), which clang 14 does not know.
bool processor_has_sha() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1U << 19)) == 0) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & (1U << 29)) != 0;
}

// The next four words of the schedule from the last sixteen (w0 the oldest four): sha256msg1
// adds σ0 of each following word, the add brings in w[i-7], sha256msg2 adds σ1 of w[i-2],
// two of which are the first words it makes.
__attribute__((target("sha,sse4.1"))) __m128i next_schedule_words(__m128i w0, __m128i w4,
                                                                  __m128i w8, __m128i w12) {
    const __m128i partial =
        _mm_add_epi32(_mm_sha256msg1_epu32(w0, w4), _mm_alignr_epi8(w12, w8, 4));
    return _mm_sha256msg2_epu32(partial, w12);
}

// sha256rnds2 runs two rounds on the state as its halves (a, b, e, f) and (c, d, g, h), high
// word first, taking the two rounds' w + k from the low words of its third operand; after two
// rounds the old (a, b, e, f) is the new (c, d, g, h), so the two halves swap roles.
__attribute__((target("sha,sse4.1"))) void
mix_blocks_with_sha(state& hash, const unsigned char* bytes, std::size_t blocks) {
    // Each word's bytes reversed: the message's words are big-endian.
    const __m128i big_endian = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    __m128i abef = _mm_set_epi32(static_cast<int>(hash[0]), static_cast<int>(hash[1]),
                                 static_cast<int>(hash[4]), static_cast<int>(hash[5]));
    __m128i cdgh = _mm_set_epi32(static_cast<int>(hash[2]), static_cast<int>(hash[3]),
                                 static_cast<int>(hash[6]), static_cast<int>(hash[7]));
    for (std::size_t block = 0; block < blocks; ++block) {
        const unsigned char* const at = bytes + block * BLOCK;
        const __m128i abef_before = abef, cdgh_before = cdgh;
        __m128i w[4]; // words 4i to 4i + 3 of the schedule, at w[i % 4]
        for (std::size_t i = 0; i < 16; ++i) {
            __m128i& words = w[i % 4];
            if (i < 4)
                words = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i)), big_endian);
            else
                words = next_schedule_words(words, w[(i + 1) % 4], w[(i + 2) % 4], w[(i + 3) % 4]);
            const __m128i wk = _mm_add_epi32(
                words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ROUND_CONSTANTS + 4 * i)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0e));
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    std::uint32_t high[4], low[4]; // lanes low word first: (f, e, b, a) and (h, g, d, c)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), abef);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), cdgh);
    hash = {high[3], high[2], low[3], low[2], high[1], high[0], low[1], low[0]};
}

#endif

// The last one or two blocks: the `left` bytes after the whole blocks (fewer than a block), then
// the padding.
void mix_last_blocks(state& hash, const char* rest, std::size_t left, std::uint64_t total_bytes,
                     sha256_path path) {
    unsigned char tail[2 * BLOCK] = {};
    left %= BLOCK;
    if (left > 0) std::memcpy(tail, rest, left); // an empty rest may have no address
    tail[left] = 0x80;
    const std::size_t blocks = left + 1 + LENGTH_BYTES > BLOCK ? 2 : 1;
    const std::uint64_t bits = total_bytes * 8;
    for (std::size_t i = 0; i < LENGTH_BYTES; ++i)
        tail[blocks * BLOCK - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    sha256_mix_blocks(hash, tail, blocks, path);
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

bool sha256_has_instructions() {
#if defined(__x86_64__)
    static const bool has = processor_has_sha();
    return has;
#else
    return false;
#endif
}

void sha256_mix_blocks(sha256_state& hash, const unsigned char* bytes, std::size_t blocks,
                       [[maybe_unused]] sha256_path path) {
#if defined(__x86_64__)
    if (path == sha256_path::fastest && sha256_has_instructions()) {
        mix_blocks_with_sha(hash, bytes, blocks);
        return;
    }
#endif
    mix_blocks_portably(hash, bytes, blocks);
}

std::string sha256_hex(std::string_view bytes, sha256_path path) {
    state hash = INITIAL_STATE;
    const std::size_t blocks = bytes.size() / BLOCK;
    sha256_mix_blocks(hash, reinterpret_cast<const unsigned char*>(bytes.data()), blocks, path);
    const std::size_t whole = blocks * BLOCK;
    mix_last_blocks(hash, bytes.data() + whole, bytes.size() - whole, bytes.size(), path);
    return hex_of(hash);
}

sha256::sha256(sha256_path path) : path_(path), hash_(INITIAL_STATE) {}

void sha256::update(std::string_view bytes) {
    if (bytes.empty()) return; // an empty piece may have no address at all
    total_bytes_ += bytes.size();
    if (pending_bytes_ > 0) {
        const std::size_t taken = std::min(BLOCK - pending_bytes_, bytes.size());
        std::memcpy(pending_ + pending_bytes_, bytes.data(), taken);
        pending_bytes_ += taken;
        bytes.remove_prefix(taken);
        if (pending_bytes_ < BLOCK) return;
        sha256_mix_blocks(hash_, pending_, 1, path_);
        pending_bytes_ = 0;
    }
    const std::size_t blocks = bytes.size() / BLOCK;
    sha256_mix_blocks(hash_, reinterpret_cast<const unsigned char*>(bytes.data()), blocks, path_);
    bytes.remove_prefix(blocks * BLOCK);
    if (!bytes.empty()) std::memcpy(pending_, bytes.data(), bytes.size());
    pending_bytes_ = bytes.size();
}

std::string sha256::hex() const {
    state hash = hash_;
    mix_last_blocks(hash, reinterpret_cast<const char*>(pending_), pending_bytes_, total_bytes_,
                    path_);
    return hex_of(hash);
}

} // namespace smconvert
