// What the fuzz entries share: a scratch folder, the layer's start with the console of one
// input, the product's error stream held in memory, the output name the console read must
// give, and the end of the process when an invariant of the run breaks.
#pragma once

#include "convert/convert.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A folder of this process's own, in memory-backed storage where there is some; removed at
// exit.
const std::string& scratch_dir();

// A stream over the console bytes of one input.
std::FILE* console_stream(const std::uint8_t* data, std::size_t size);

// The layer as f_init leaves it at process start, with this console input; the console output
// is discarded.
void start_layer(std::FILE* console_in);

// From hold_errors to release_errors the product's error stream goes to memory: a report is
// formatted as in a real run, and a warning does not reach the fuzzer's log.
void hold_errors();
std::string held_errors();
void release_errors();

// The first console line as the "(a80)" read takes it: its first 80 bytes, blank padded, a CR
// before its line feed not part of it. A line shorter than 80 without a line feed is
// incomplete: the read meets the end of the input inside the field.
struct console_line {
    bool complete;
    char name[NAME_LEN];
};
console_line first_console_line(const std::uint8_t* data, std::size_t size);

// Says which invariant broke, with what the run wrote on its error stream, and aborts.
[[noreturn]] void broken(const char* what);
