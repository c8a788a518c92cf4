// The metadata beside every output, as JSON, from the record and the plan.
#pragma once

#include "../plan.h"

#include <string>
#include <vector>

namespace smconvert {

std::string metadata_json(const std::vector<source_file>& files, const record& r, const plan& t);

} // namespace smconvert
