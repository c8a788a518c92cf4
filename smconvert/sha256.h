// The SHA-256 digest of a text, as sha256sum prints it: what the metadata says of its table, so
// that a table and metadata of different runs are told apart.
#pragma once

#include <string>
#include <string_view>

namespace smconvert {

// The 64 lower-case hexadecimal digits of the digest.
std::string sha256_hex(std::string_view bytes);

} // namespace smconvert
