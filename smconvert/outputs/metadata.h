// The metadata beside every output, as JSON, from the record and the plan.
#pragma once

#include "../plan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

// A file the run writes, the output (--to) it is of, and its size and SHA-256, so that files of
// different runs (a run killed outright) are told apart.
struct written_output {
    std::string name;
    std::string_view format;
    std::uint64_t bytes = 0;
    std::string sha256;
};

// `warnings`: each warning line as the error stream has it, without its line end.
std::string metadata_json(const std::vector<source_file>& files, const record& r, const plan& t,
                          const std::vector<written_output>& outputs = {},
                          const std::vector<std::string>& warnings = {});

} // namespace smconvert
