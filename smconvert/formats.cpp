// The format of a file, told by what its first lines say, never by its name.
#include "formats.h"

#include "join.h"

#include <string>

namespace smconvert {

namespace {

// One line a format, which the formatter would pack into rows of several.
// clang-format off
const format* const table[] = {
    &cdmg_volume_2,
    &cdmg_volume_1,
    &peer_nga,
    &cosmos_v01_20,
    &knet,
    &kiknet,
    &esm,
    &afad,
    &taiwan_cwa,
    &unam,
    &renadic,
    &bhrc,
    &usc,
};
// clang-format on

// "CDMG volume 2, CDMG volume 1, PEER NGA, ... or ESM".
std::string names_of_formats() {
    std::string names;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (i > 0) names += i + 1 == std::size(table) ? " or " : ", ";
        names += table[i]->name;
    }
    return names;
}

} // namespace

std::span<const format* const> formats() {
    return table;
}

std::string_view head_of(std::string_view text) {
    return text.substr(0, HEAD_BYTES);
}

const format* format_of(std::string_view head) {
    for (const format* f : table)
        if (f->claims(head)) return f;
    return nullptr;
}

void check_claimed(std::string_view head) {
    if (head.empty()) throw refusal{0, "the file is empty; convert a published record"};
    if (!format_of(head))
        throw refusal{0, join({"the file is none of the formats this program reads (",
                               names_of_formats(), "); convert a file of one of them"})};
}

record read_record(std::string_view text, const read_options& options) {
    check_claimed(head_of(text));
    return format_of(head_of(text))->read(text, options);
}

} // namespace smconvert
