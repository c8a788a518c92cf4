// Test helpers: run the converter as a user would, in a folder of its own, and build the
// component files it reads.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// What one run of the converter left: the console, the error stream and how it ended.
struct Outcome {
    std::string out;
    std::string err;
    int status = 0; // raw wait status

    bool exited() const;
    int exit_code() const;
    int signal() const; // 0 when the process exited
    bool core_dumped() const;
};

struct RunOptions {
    std::vector<std::string> args;
    bool ignore_sigint = false;       // start the process with SIGINT ignored
    int send_signal = 0;              // signal sent while the process waits for its console input
    int second_signal = 0;            // sent after the first, when the first was ignored
    bool combined = false;            // the error stream goes into the console's file, as 2>&1
    unsigned time_limit = 0;          // seconds after which SIGALRM ends a run that hangs
    std::vector<int> closed;          // standard descriptors the process starts without
    std::string console_file;         // the console output goes there instead of into `out`
    bool terminal = false;            // the console output is a pseudo-terminal, read into `out`
    bool hung_up = false;             // that terminal's other side is closed before the run starts
    std::vector<std::string> wrapper; // a command that runs the converter, such as strace
    std::string program;              // another build of the converter, run instead of cdmg2csv
    bool core_files = false;          // no limit on the size of a core file, as ulimit -c unlimited
};

// Runs the converter in `dir` with `input` as its console input.
Outcome run_converter(const TempDir& dir, const std::string& input, const RunOptions& options = {});

// A converter started in `dir` (with the arguments and SIGINT disposition of `options`) that the
// test drives step by step: its console input stays open until finish(), and it can be watched
// and signalled meanwhile. One at a time in a folder.
class RunningConverter {
  public:
    explicit RunningConverter(const TempDir& dir, const RunOptions& options = {});
    ~RunningConverter(); // a run not finished is killed
    RunningConverter(const RunningConverter&) = delete;
    RunningConverter& operator=(const RunningConverter&) = delete;

    pid_t pid() const { return pid_; }
    // True when the process ends within `ms` milliseconds.
    bool ended_within(int ms);
    // Waits (up to five seconds) until the process blocks in the system call `number`, with
    // `first` as its first argument unless that is -1.
    void wait_for_syscall(long number, long first = -1) const;
    void wait_for_console_read() const;
    void type(const std::string& input) const;
    Outcome finish();

  private:
    // Whether the process is blocked in the system call `number` now (with `first` as its first
    // argument, unless that is -1).
    bool blocked_in(long number, long first = -1) const;
    // Waits (up to five seconds) until `blocked` holds.
    void wait_until(const std::function<bool()>& blocked) const;

    std::filesystem::path out_, err_;
    int console_ = -1;
    int terminal_ = -1; // the other side of a terminal console
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// A fixed-length character value of 80 characters: the text, then blanks.
std::string blank_padded(const std::string& text);

// Regular expressions for the reports that a death test expects: one that matches `text`
// character for character, and one that matches exactly `text` and nothing around it.
std::string literally(const std::string& text);
std::string exactly(const std::string& text);

// Component files.
std::string header_records(int count, const std::string& tag = "");
std::string data_record(const std::vector<double>& values);
std::string component(int data_records, const std::string& tag = "", double scale = 1.0);

// Three component files of the same shape under their fixed names.
void write_components(const TempDir& dir, const std::string& n000, const std::string& n270,
                      const std::string& up);

// The error stream's lines on a run over three files of three data records each, the last
// record of each file taken for the final empty record: its samples are left out.
inline const std::string three_records_left_out =
    "KPTv-N000.txt: 8 samples after row 16 are not converted\n"
    "KPTv-N270.txt: 8 samples after row 16 are not converted\n"
    "KPTv-UP.txt: 8 samples after row 16 are not converted\n";

// Lines 1 to 6 of every run's console: banner, empty line, three prompts, the assumed interval.
inline const std::string opening_lines = " Program for Reading CDMG-TYpe Strong Motion Data\n"
                                         "\n"
                                         " Enter 1st File Name of 3 Components\n"
                                         " Enter 2nd File Name of 3 Components\n"
                                         " Enter 3rd File Name of 3 Components\n"
                                         "  assumed dt =  0.00499999989\n";

// What a component pass says on its "i,in=" and "nt=" lines.
struct PassCounts {
    int i;  // data records counted
    int in; // position at which the record that ended the data began
    int nt; // samples for the table
};

// The console transcript of a complete run up to the output prompt.
std::string transcript(const std::vector<std::string>& record6,
                       const std::vector<std::string>& record31,
                       const std::vector<PassCounts>& counts);
