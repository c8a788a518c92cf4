// The files of a run: each input read whole into memory; the outputs written complete under
// temporary names in their own folders and only then renamed into place, one after another,
// so that a refusal, a failure or an interrupt leaves every existing output as it was.
#pragma once

#include "bytes.h"

#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

// A read or write that the system refused: the file, what was being done, and the system's
// error number.
struct io_failure {
    std::string file;
    std::string doing; // "cannot read it"
    int error = 0;     // errno; 0 when `doing` says it all
};

// "-" is standard input.
byte_buffer read_whole_file(const std::string& name);
// At most the first `limit` bytes of the file, however large it is (a device too).
byte_buffer read_file_head(const std::string& name, std::size_t limit);

// One output and its contents; `remove` asks instead that an existing file of that name goes.
struct output {
    std::string name;
    std::string_view text;
    bool remove = false;
};

// Whether the name is a pipe, a device or a socket, or a name under /dev or /proc (such as
// /dev/stdin): no outputs are named after it beside it. False for standard input ("-"), a
// folder and a name that is not there.
bool is_pipe_or_device(const std::string& name);

// The whole text on standard output. Throws an io_failure naming "-".
void write_standard_output(std::string_view text);

// INT, TERM and HUP (unless ignored when the run started) remove the temporaries and end the
// run with 128 plus the signal's number.
void install_signal_handlers();

// Every output written under its temporary name, then each put in place (or removed) in the
// order given. Throws an io_failure; the temporaries are gone then.
void write_outputs(const std::vector<output>& outputs);

} // namespace smconvert
