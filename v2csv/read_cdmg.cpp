// CDMG/CSMIP volume-1 and volume-2 files: not read yet.
#include "record.h"

namespace v2csv {

record read_cdmg(std::string_view) {
    throw refusal{0, "CDMG files are not read yet"};
}

} // namespace v2csv
