// The table of the formats the program reads: for each its name, the predicate that tells its
// files from the first bytes, and its reader. No two predicates claim one file, so the order of
// the table decides nothing; a file that none claims is refused with the table's names.
#pragma once

#include "record.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace smconvert {

// What a predicate sees of a file: at most its first 64 KiB.
inline constexpr std::size_t HEAD_BYTES = std::size_t{64} * 1024;

struct format {
    std::string_view name;                 // as --identify and the metadata write it
    bool (*claims)(std::string_view head); // the file's first bytes, at most HEAD_BYTES
    record (*read)(std::string_view text, const read_options& options); // or throws a refusal
    bool converts = true; // false for files known only to be refused (spectra, no time series)
};

// One line a format, each defined in formats/NAME.cpp beside its reader.
extern const format cdmg_volume_2, cdmg_volume_1, cdmg_volume_3;
extern const format peer_nga;
extern const format cosmos_v01_20;
extern const format knet, kiknet;
extern const format esm;
extern const format afad;
extern const format taiwan_cwa;
extern const format unam;
extern const format renadic;
extern const format bhrc;
extern const format usc;
extern const format geonet_v2a, geonet_v1a;
extern const format smc;

std::span<const format* const> formats();

// The head of a text that the predicates see.
std::string_view head_of(std::string_view text);

// The format whose predicate claims the file's head; null where none does.
const format* format_of(std::string_view head);

// The format that claims the file's head, or a refusal of a file that no format claims or that is
// empty: what a run says of it before it reads any further.
const format& claimed_format(std::string_view head);

// The record of the bytes of one whole file, by the reader of its format; a refusal when no
// format claims them.
record read_record(std::string_view text, const read_options& options = {});

} // namespace smconvert
