// PEER NGA .AT2 files: not read yet.
#include "record.h"

namespace v2csv {

record read_peer(std::string_view) {
    throw refusal{0, "PEER NGA files are not read yet; convert a CDMG volume-1 or volume-2 file"};
}

} // namespace v2csv
