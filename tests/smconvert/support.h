// Test helpers for smconvert: run the built program in a folder of its own as a user would, and
// build small published files of every layout it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert_test {

// A temporary folder, removed with everything in it.
class folder {
  public:
    folder();
    ~folder();
    folder(const folder&) = delete;
    folder& operator=(const folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// How a run ended: the exit status (128 + the signal for a process a signal ended), the
// console and the error stream.
struct outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Where the run's error stream goes: to a file the outcome reads, or to a stream that fails.
enum class error_stream {
    captured,
    closed,      // 2>&-
    full_device, // 2>/dev/full: every write fails with ENOSPC
    broken_pipe, // a pipe whose reader has gone: every write fails with EPIPE (or SIGPIPE)
};

struct run_options {
    std::vector<std::string> wrapper = {}; // a command that runs smconvert, such as strace
    error_stream err = error_stream::captured;
    int time_limit_s = 0;   // where not 0, the run and all it started are killed after it
    std::string input = {}; // given on standard input through a pipe; else the test's own input
};

// The refusal of a file that no format claims, which names every format the program reads.
inline const std::string none_of_the_formats =
    "the file is none of the formats this program reads (CDMG volume 2, CDMG volume 1, PEER "
    "NGA, COSMOS v01.20, K-NET, KiK-net, ESM, AFAD, Taiwan CWA, UNAM, RENADIC, BHRC, USC, GeoNet "
    "V2A, GeoNet V1A or SMC); convert a file of one of them";

// Runs smconvert with `args` in `dir`.
outcome run_smconvert(const folder& dir, const std::vector<std::string>& args,
                      const run_options& options = {});

// The lines of a trace of `calls` (strace -e trace=...) of a run with `args` in a copy of the
// files of `dir`, which stays as it is: the calls from which a fault injection chooses one.
std::vector<std::string> trace_of(const folder& dir, const std::vector<std::string>& args,
                                  const std::string& calls);
// Which call of `name` the first call of that name that `wanted` accepts is, as strace's `when`
// counts them; 0 where none is. `wanted` sees every line, in order, so that it can follow what
// earlier calls returned.
int occurrence_in(const std::vector<std::string>& trace, const std::string& name,
                  const std::function<bool(const std::string& line)>& wanted);

std::string read_file(const std::string& path);
// A file of tests/data: its path, and its bytes.
std::string test_data_path(const std::string& name);
std::string test_data(const std::string& name);
bool strace_works();

// Row k's time as the table writes it: k times `units` ten to the minus `decimals` seconds.
std::string time_cell(std::size_t k, std::uint64_t units, int decimals);

// The text without the blanks around it.
std::string trimmed(std::string_view field);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// The cells of one CSV row.
std::vector<std::string> cells_of(const std::string& row);

// The shortest decimal text of a number written as decimal text: no plus sign, no leading or
// trailing zeros, "0" before a leading point, no point without a fraction, a zero as "0"
// (".000540" gives "0.00054", "-.000010" gives "-0.00001", "20.0" gives "20").
std::string shortest_form(std::string text);

// One channel block of a CDMG volume-2 file as published today: the header lines that name
// the channel and the station, then the acceleration, velocity and displacement blocks, each
// announced as `announcement_tail` says after "equally spaced at  .005 sec," (such as
// " in cm/sec2. (8f10.6)"), the values in fields of ten columns, and the end line. Lines end in
// `eol`.
struct v2_channel {
    int number = 1;
    std::string words = "360 Deg"; // after "Chan  1: "
    std::vector<std::string> accel = {"  -.000010", "   .000540"};
    std::vector<std::string> veloc = {" -.0000192", "  .0000338"};
    std::vector<std::string> displ = {" -.0000117", " 1.0000000"};
    std::string interval = ".005";
    std::string accel_tail = " in cm/sec2. (8f10.6)";
    std::string veloc_tail = " in cm/sec.  (8f10.7)";
    std::string displ_tail = " in cm.      (8f10.7)";
};
std::string v2_file(const std::vector<v2_channel>& channels, const std::string& eol = "\r\n");

// Lines of values, `per_line` fields to a line, each line ended by `eol`.
std::string data_lines(const std::vector<std::string>& fields, std::size_t per_line,
                       const std::string& eol);

} // namespace smconvert_test
