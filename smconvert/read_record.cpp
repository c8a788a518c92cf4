// The format of a file, recognised by what its first line says, never by its name.
#include "record.h"

namespace smconvert {

namespace {

std::string_view first_line(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

record read_record(std::string_view text, const wanted_data& wanted) {
    const std::string_view first = first_line(text);
    if (is_peer_title(first)) return read_peer(text);
    if (starts_cosmos_data_set(first)) return read_cosmos(text);
    return read_cdmg(text, wanted);
}

record read_record(std::string_view text) {
    return read_record(text, {});
}

} // namespace smconvert
