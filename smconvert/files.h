// The files of a run. An input is read as far as it needs to be: its head first, which tells
// whether any format claims it, then (for a claimed file) the rest, mapped where it is a regular
// file so that the system reads only what the reader looks at. The outputs are one unit: each is
// written complete under a temporary name in its own folder, and then, with each folder locked,
// all of them are put in place or none is.
#pragma once

#include "bytes.h"

#include <cstddef>
#include <functional>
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

// Asks the system to back the memory at `start` with large pages where it can: the values of a
// large file are first touched a page at a time, and a large page is one fault where small ones
// are 512. A hint only: the memory is the same either way.
void prefer_large_pages(const void* start, std::size_t bytes);

// An input file, open, with its head read.
class input_file {
  public:
    // Opens the file ("-": standard input) and reads at most its first `head_bytes` (a device
    // too). Throws an io_failure.
    input_file(const std::string& name, std::size_t head_bytes);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    std::string_view head() const { return bytes_.view(); }
    // The whole file: a regular file mapped, anything else read on to its end (or to a line
    // longer than any record holds, which a reader refuses). Throws an io_failure.
    std::string_view whole();

  private:
    std::string name_;
    int fd_ = -1;
    std::size_t size_ = 0; // of a regular file; 0 where the system does not tell it
    byte_buffer bytes_;
    void* map_ = nullptr;
};

// One output and its contents; `remove` asks instead that an existing file of that name goes.
// Where `make` is set, it makes the contents instead of `text`, handing them on a block at a
// time as the temporary is written.
struct output {
    std::string name;
    std::string_view text;
    bool remove = false;
    std::function<void(const block_sink& put)> make = {};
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

// Every output written under its temporary name (.NAME.PID.tmp), the last first, so that an
// output made later can name the bytes of those after it (the metadata its table's), each then
// synced where it must be and closed in the order given; then, with the folders locked
// in a fixed order, all put in place (or removed) in the order given: each old output is kept
// under a temporary name first (.NAME.PID.old), and put back if a later step fails; the kept
// ones go only when all are in place. Where an output is replaced, the temporaries and the
// folders are synced to disk. Throws an io_failure; the outputs are then as they were and the
// temporaries gone.
void write_outputs(const std::vector<output>& outputs);

// The error stream made safe to use: where it is closed, a file opened later must not take its
// number, so /dev/null holds it, and every line for it counts as lost. Called first.
void prepare_error_stream();

// Writes the text whole to the error stream; false where it is closed or a write fails. A reader
// of the stream that has gone is a failed write, not a SIGPIPE that ends the run unseen.
bool write_error_stream(std::string_view text);

} // namespace smconvert
