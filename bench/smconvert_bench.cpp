// smconvert on published records, timed as whole processes and paired run by run with an I/O
// floor (bench/smconvert_io_floor.cpp) that reads the same files through a reused 64 KiB buffer
// and writes as many bytes as the table: each iteration runs the floor and then smconvert, both
// writing to standard output into a file of the run's own, so that both meet the same load of a
// shared machine, and the pair's ratio is smconvert's time over the floor's. The records:
// CE89146.V2 (three channels of 12,000 points in fixed fields), the COSMOS .V2c of 42,000 points
// and the PEER .AT2 of 7,999 points (E fields), a K-NET record of three files (integer counts and
// a scale factor), and COSMOS .V2c files of 2,100,000 and 4,200,000 points made here from the
// 42,000 (their data lines repeated, their count set to match), whose runs also give smconvert's
// peak memory at twice the points. Each counts at least 15 pairs and gives the median, least and
// greatest ratio. Beside them, the start of a process (smconvert --version against an empty
// static program, bench/empty_program.cpp), and the steps of a run in this process: the reader,
// the table's text and the metadata.
//
// usage: [SMCONVERT=PROGRAM] build/bench/smconvert_bench [--benchmark_filter=...]
// (SMCONVERT: another build of smconvert to measure, such as an earlier commit's)
#include "smconvert/formats.h"
#include "smconvert/outputs/csv.h"
#include "smconvert/outputs/metadata.h"
#include "smconvert/plan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string cdmg_record = "CE89146.V2";
const std::string cosmos_record = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";
const std::string peer_record = "RSN763_LOMAP_GIL067.AT2";
const std::vector<std::string> knet_record{"knet/AOM0011801241951.NS", "knet/AOM0011801241951.EW",
                                           "knet/AOM0011801241951.UD"};

constexpr int PAIRS = 21;
constexpr int LARGE_PAIRS = 15;
constexpr int LARGE_REPEATS = 100; // 42,000 points a hundred times

// The smconvert measured: this tree's, or the one SMCONVERT names.
std::string program() {
    const char* other = std::getenv("SMCONVERT");
    return other && *other ? other : SMCONVERT_BIN;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of the run's own, removed at the end.
struct scratch {
    fs::path path;
    scratch() {
        std::string pattern = (fs::temp_directory_path() / "smconvert-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~scratch() { fs::remove_all(path); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

// The COSMOS record with its data lines written `repeats` times and its announced count
// multiplied to match.
void write_repeated_cosmos(const fs::path& to, int repeats) {
    const std::string text = read_file(fs::path(SMCONVERT_DATA) / cosmos_record);
    const std::string_view announced = "   42000 acceleration pts";
    const std::size_t at = text.find(announced);
    const std::size_t data = text.find('\n', at) + 1;
    const std::size_t end = text.find("End-of-data");
    if (at == std::string::npos || end == std::string::npos) std::abort();
    const std::string count = std::to_string(42000 * repeats);
    std::string header = text.substr(0, data);
    header.replace(at + 8 - count.size(), count.size(), count);
    std::ofstream out(to, std::ios::binary);
    out << header;
    const std::string_view values = std::string_view(text).substr(data, end - data);
    for (int i = 0; i < repeats; ++i)
        out << values;
    out << text.substr(end);
}

struct run {
    double seconds;
    long peak_kib; // the child's maximum resident set, as wait4 reports it
};

// One whole process, from its start to its end; its standard output is the file `output`,
// emptied first, as a shell's redirection empties it.
run run_once(std::vector<std::string> args, const std::string& output = "/dev/null") {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return {seconds, usage.ru_maxrss};
}

// The size of the table a conversion writes to standard output.
std::size_t table_bytes(const std::vector<std::string>& convert) {
    std::string command;
    for (const std::string& arg : convert)
        command += "'" + arg + "' ";
    FILE* pipe = popen((command + "| wc -c").c_str(), "r");
    unsigned long long bytes = 0;
    if (!pipe || std::fscanf(pipe, "%llu", &bytes) != 1 || pclose(pipe) != 0) std::abort();
    return bytes;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Pairs of runs, the floor's first: the program's times, the floor's and the ratio of each pair.
struct pairs {
    std::vector<double> program, floor, ratio;
    long peak_kib = 0;

    void add(const run& floor_run, const run& program_run) {
        floor.push_back(floor_run.seconds);
        program.push_back(program_run.seconds);
        ratio.push_back(program_run.seconds / floor_run.seconds);
        peak_kib = std::max(peak_kib, program_run.peak_kib);
    }
    void report(benchmark::State& state) const {
        state.counters["smconvert_ms"] = median(program) * 1e3;
        state.counters["floor_ms"] = median(floor) * 1e3;
        state.counters["ratio_median"] = median(ratio);
        state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
        state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
        state.counters["pairs"] = static_cast<double>(ratio.size());
    }
};

// smconvert converts `files` into one table, written to standard output (a file of its own,
// beside them), paired with a floor that reads the same files and writes as many bytes there.
pairs against_floor(benchmark::State& state, const std::vector<fs::path>& files) {
    std::vector<std::string> convert{program(), "-o", "-"};
    for (const fs::path& file : files)
        convert.push_back(file.string());
    std::vector<std::string> floor{SMCONVERT_IO_FLOOR, "-", std::to_string(table_bytes(convert))};
    floor.insert(floor.end(), convert.begin() + 3, convert.end());
    const std::string table = (files.front().parent_path() / "table.csv").string();
    pairs p;
    for (auto _ : state) {
        const run floor_run = run_once(floor, table);
        const run program_run = run_once(convert, table);
        p.add(floor_run, program_run);
        state.SetIterationTime(program_run.seconds);
    }
    p.report(state);
    return p;
}

// The files of a record, copied from the test data into a folder of the run's own.
void WholeRunAgainstFloor(benchmark::State& state, const std::vector<std::string>& record) {
    const scratch dir;
    std::vector<fs::path> files;
    for (const std::string& name : record) {
        files.push_back(dir.path / fs::path(name).filename());
        fs::copy_file(fs::path(SMCONVERT_DATA) / name, files.back());
    }
    against_floor(state, files);
}
BENCHMARK_CAPTURE(WholeRunAgainstFloor, CE89146_V2, std::vector{cdmg_record})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(PAIRS);
BENCHMARK_CAPTURE(WholeRunAgainstFloor, COSMOS_V2c_42000, std::vector{cosmos_record})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(PAIRS);
BENCHMARK_CAPTURE(WholeRunAgainstFloor, PEER_AT2, std::vector{peer_record})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(PAIRS);
BENCHMARK_CAPTURE(WholeRunAgainstFloor, KNET_3_files, knet_record)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(PAIRS);

// The COSMOS record of 42,000 points made `repeats` times as long: the peak memory is the child's
// maximum resident set (wait4's ru_maxrss), which on Linux may include this process's resident
// set at the spawn: `bench_mib` shows it to be far less. Run at two sizes, one twice the other,
// so that the growth of time and memory with the points can be read off.
void LargeCosmosAgainstFloor(benchmark::State& state) {
    const int repeats = static_cast<int>(state.range(0));
    const scratch dir;
    const fs::path file = dir.path / "large.V2c";
    write_repeated_cosmos(file, repeats);
    const pairs p = against_floor(state, {file});
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const auto points = static_cast<double>(42000 * repeats);
    state.counters["points"] = points;
    state.counters["input_mib"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
    state.counters["peak_mib"] = static_cast<double>(p.peak_kib) / 1024;
    state.counters["peak_bytes_per_point"] = static_cast<double>(p.peak_kib) * 1024 / points;
    state.counters["bench_mib"] = static_cast<double>(self.ru_maxrss) / 1024;
}
BENCHMARK(LargeCosmosAgainstFloor)
    ->Arg(LARGE_REPEATS / 2)
    ->Arg(LARGE_REPEATS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(LARGE_PAIRS);

// The start and end of a process that does nothing: smconvert answering --version against a
// static program whose main returns at once.
void StartAgainstEmptyProgram(benchmark::State& state) {
    pairs p;
    for (auto _ : state) {
        const run empty = run_once({EMPTY_PROGRAM});
        const run version = run_once({program(), "--version"});
        p.add(empty, version);
        state.SetIterationTime(version.seconds);
    }
    p.report(state);
}
BENCHMARK(StartAgainstEmptyProgram)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(PAIRS);

void ReadRecord(benchmark::State& state) {
    const std::string text = read_file(fs::path(SMCONVERT_DATA) / cdmg_record);
    for (auto _ : state)
        benchmark::DoNotOptimize(smconvert::read_record(text, {false, false}));
}
BENCHMARK(ReadRecord)->Unit(benchmark::kMillisecond);

// The record as the program holds it before it writes.
struct planned {
    std::vector<smconvert::source_file> files;
    smconvert::record merged;
    smconvert::plan t;

    planned() {
        files.push_back({cdmg_record, smconvert::read_record(
                                          read_file(fs::path(SMCONVERT_DATA) / cdmg_record))});
        merged = smconvert::combine(files, false);
        t = smconvert::plan_columns(merged, {});
    }
};

void CsvText(benchmark::State& state) {
    const planned p;
    for (auto _ : state)
        benchmark::DoNotOptimize(smconvert::csv_text(p.t, true));
}
BENCHMARK(CsvText)->Unit(benchmark::kMillisecond);

void Metadata(benchmark::State& state) {
    const planned p;
    for (auto _ : state)
        benchmark::DoNotOptimize(smconvert::metadata_json(p.files, p.merged, p.t));
}
BENCHMARK(Metadata)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
