// The SHA-256 digest of a text, as sha256sum prints it: what the metadata says of its table, so
// that a table and metadata of different runs are told apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smconvert {

// The 64 lower-case hexadecimal digits of the digest.
std::string sha256_hex(std::string_view bytes);

// The digest of a text given in pieces, as it is written: the same as sha256_hex of the pieces
// joined.
class sha256 {
  public:
    sha256();
    void update(std::string_view bytes);
    std::string hex() const;

  private:
    std::array<std::uint32_t, 8> hash_;
    unsigned char pending_[64] = {}; // the bytes after the last whole block
    std::size_t pending_bytes_ = 0;
    std::uint64_t total_bytes_ = 0;
};

} // namespace smconvert
