// The metadata beside every output, as JSON, from the record and the plan.
#pragma once

#include "../plan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace smconvert {

// What the metadata says beside the record: the table it describes (its size and SHA-256, so
// that a table and metadata of different runs are told apart) and the warnings, each line as
// the error stream has it, without its line end.
struct run_facts {
    std::uint64_t table_bytes = 0;
    std::string table_sha256;
    std::vector<std::string> warnings;
};

std::string metadata_json(const std::vector<source_file>& files, const record& r, const plan& t,
                          const run_facts& run);

} // namespace smconvert
