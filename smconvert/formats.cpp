// The format of a file, told by what its first lines say, never by its name.
#include "formats.h"

#include "join.h"

#include <string>
#include <vector>

namespace smconvert {

namespace {

// One line a format, which the formatter would pack into rows of several.
// clang-format off
const format* const table[] = {
    &cdmg_volume_2,
    &cdmg_volume_1,
    &cdmg_volume_3,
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
    &geonet_v2a,
    &geonet_v1a,
    &smc,
};
// clang-format on

// The names of the formats that convert, in the table's order: "CDMG volume 2, CDMG volume 1,
// ... or SMC".
std::string names_of_formats() {
    std::vector<std::string_view> names;
    for (const format* f : table)
        if (f->converts) names.push_back(f->name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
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

const format& claimed_format(std::string_view head) {
    if (head.empty()) throw refusal{0, "the file is empty; convert a published record"};
    const format* f = format_of(head);
    if (!f)
        throw refusal{0, join({"the file is none of the formats this program reads (",
                               names_of_formats(), "); convert a file of one of them"})};
    return *f;
}

record read_record(std::string_view text, const read_options& options) {
    return claimed_format(head_of(text)).read(text, options);
}

} // namespace smconvert
