#include "support.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::mt19937_64 random{std::random_device{}()};
    path_ = fs::temp_directory_path() / ("cdmg2csv-test-" + std::to_string(getpid()) + "-" +
                                          std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

bool Outcome::exited() const { return WIFEXITED(status); }
int Outcome::exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int Outcome::signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits (up to five seconds) until the process blocks in a read of its console input, so that
// a signal reaches it where a user's would: at the prompt for the output name.
void wait_for_console_read(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream in(path);
        std::string number, fd;
        if (in >> number >> fd && number == "0" && fd == "0x0") return;
        usleep(10000);
    }
}

} // namespace

Outcome run_converter(const TempDir& dir, const std::string& input, const RunOptions& options) {
    const fs::path out = dir.path() / ".stdout";
    const fs::path err = dir.path() / ".stderr";
    int to_child[2];
    if (pipe(to_child) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        dup2(to_child[0], 0);
        close(to_child[0]);
        close(to_child[1]);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(options.combined ? o : e, 2);
        if (options.time_limit) alarm(options.time_limit);
        std::signal(SIGINT, options.ignore_sigint ? SIG_IGN : SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(CDMG2CSV_BIN)};
        for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CDMG2CSV_BIN, argv.data());
        _exit(127);
    }
    close(to_child[0]);
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) {
        [[maybe_unused]] auto written = ::write(to_child[1], input.data(), input.size());
    }
    if (options.send_signal) {
        // The converter waits for its console input while the pipe stays open.
        wait_for_console_read(pid);
        kill(pid, options.send_signal);
        if (options.second_signal) {
            usleep(300000);
            kill(pid, options.second_signal);
        }
    }
    close(to_child[1]);
    Outcome run;
    waitpid(pid, &run.status, 0);
    run.out = slurp(out);
    run.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

std::string header_records(int count, const std::string& tag) {
    std::string s;
    for (int r = 1; r <= count; ++r) {
        char line[96];
        std::snprintf(line, sizeof line, "%s header record %d", tag.c_str(), r);
        s += line;
        s += '\n';
    }
    return s;
}

std::string data_record(const std::vector<double>& values) {
    std::string s;
    for (double v : values) {
        char field[32];
        std::snprintf(field, sizeof field, "%10.4f", v);
        s += field;
    }
    return s + '\n';
}

std::string component(int data_records, const std::string& tag, double scale) {
    std::string s = header_records(32, tag);
    for (int k = 0; k < data_records; ++k) {
        std::vector<double> values;
        for (int j = 0; j < 8; ++j) values.push_back(scale * ((8 * k + j) % 1000) / 100.0);
        s += data_record(values);
    }
    return s;
}

void write_components(const TempDir& dir, const std::string& n000, const std::string& n270,
                      const std::string& up) {
    dir.write("KPTv-N000.txt", n000);
    dir.write("KPTv-N270.txt", n270);
    dir.write("KPTv-UP.txt", up);
}

std::string transcript(const std::vector<std::string>& record6,
                       const std::vector<std::string>& record31,
                       const std::vector<int>& records_counted) {
    std::string s = " Program for Reading CDMG-TYpe Strong Motion Data\n"
                    "\n"
                    " Enter 1st File Name of 3 Components\n"
                    " Enter 2nd File Name of 3 Components\n"
                    " Enter 3rd File Name of 3 Components\n"
                    "  assumed dt =  0.00499999989\n";
    for (std::size_t c = 0; c < 3; ++c) {
        auto padded = [](std::string r) {
            r.resize(80, ' ');
            return " " + r + "\n";
        };
        const int i = records_counted[c];
        s += padded(record6[c]) + padded(record31[c]);
        s += " i,in= " + std::to_string(i) + " " + std::to_string(8 * i + 1) + "\n";
        s += " nt= " + std::to_string(8 * i - 8 < 33000 ? 8 * i - 8 : 33000) + "\n";
    }
    s += "\n Enter Output Acceleration File Name (CSV format)\n";
    return s;
}

std::string unconverted(const std::vector<int>& records) {
    const char* const names[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
    const int nt = std::min(8 * records[2] - 8, 33000);
    const int rows = std::max(nt, 0);
    std::string s;
    for (std::size_t c = 0; c < 3; ++c) {
        const int last = std::min(8 * records[c], 33000);
        if (last > rows)
            s += std::string(names[c]) + ": " + std::to_string(last - rows) +
                 " samples after row " + std::to_string(rows) + " are not converted\n";
        else if (last < nt)
            s += std::string(names[c]) + ": no samples for rows " + std::to_string(last + 1) +
                 " to " + std::to_string(nt) + "; they show 0.000\n";
    }
    return s;
}
