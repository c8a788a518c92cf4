// COSMOS v01.20 files: not read yet.
#include "record.h"

namespace v2csv {

record read_cosmos(std::string_view) {
    throw refusal{0, "COSMOS files are not read yet; convert a CDMG volume-1 or volume-2 file"};
}

} // namespace v2csv
