// The metadata beside every output, as JSON, from the record and the plan.
#pragma once

#include "../plan.h"

#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

// A file the run writes, and the output (--to) it is of.
struct written_output {
    std::string name;
    std::string_view format;
};

std::string metadata_json(const std::vector<source_file>& files, const record& r, const plan& t,
                          const std::vector<written_output>& outputs = {});

} // namespace smconvert
