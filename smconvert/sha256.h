// The SHA-256 digest of a text, as sha256sum prints it: what the metadata says of its table, so
// that a table and metadata of different runs are told apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smconvert {

// Which code mixes the blocks: the processor's SHA instructions where it has them (else the
// portable code), or the portable code always, which the tests hold the other to.
enum class sha256_path { fastest, portable };

// The eight words the blocks are mixed into.
using sha256_state = std::array<std::uint32_t, 8>;

// Whether this processor has the SHA instructions that sha256_path::fastest runs.
bool sha256_has_instructions();

// Mixes `blocks` whole 64-byte blocks, one after the other, into `hash`.
void sha256_mix_blocks(sha256_state& hash, const unsigned char* bytes, std::size_t blocks,
                       sha256_path path = sha256_path::fastest);

// The 64 lower-case hexadecimal digits of the digest.
std::string sha256_hex(std::string_view bytes, sha256_path path = sha256_path::fastest);

// The digest of a text given in pieces, as it is written: the same as sha256_hex of the pieces
// joined.
class sha256 {
  public:
    explicit sha256(sha256_path path = sha256_path::fastest);
    void update(std::string_view bytes);
    std::string hex() const;

  private:
    sha256_path path_;
    sha256_state hash_;
    unsigned char pending_[64] = {}; // the bytes after the last whole block
    std::size_t pending_bytes_ = 0;
    std::uint64_t total_bytes_ = 0;
};

} // namespace smconvert
