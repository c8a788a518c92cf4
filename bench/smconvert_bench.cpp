// smconvert on the published record CE89146.V2 (three channels of 12,000 points), timed as whole
// processes and paired in one run with an I/O floor (bench/smconvert_io_floor.cpp) that reads the
// same file and writes a file of the same table's size: each iteration runs the floor and then
// smconvert, so that both meet the same load of a shared machine. The benchmark's time is
// smconvert's; its counters are the medians of both and their ratio. Beside it, the steps of a run
// in this process: the reader, the table's text and the metadata.
//
// usage: build/bench/smconvert_bench [--benchmark_min_time=...]
#include "smconvert/formats.h"
#include "smconvert/outputs/csv.h"
#include "smconvert/outputs/metadata.h"
#include "smconvert/plan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string record_name = "CE89146.V2";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of the run's own with a copy of the record, removed at the end.
struct scratch {
    fs::path path;
    scratch() {
        std::string pattern = (fs::temp_directory_path() / "smconvert-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        fs::copy_file(fs::path(SMCONVERT_DATA) / record_name, path / record_name);
    }
    ~scratch() { fs::remove_all(path); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

// The wall time of one whole run, in seconds, from its start to its end.
double run_seconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void WholeRunAgainstFloor(benchmark::State& state) {
    const scratch dir;
    const std::string file = (dir.path / record_name).string();
    const std::string table = (dir.path / "CE89146.csv").string();
    run_seconds({SMCONVERT_BIN, file});
    const std::string table_bytes = std::to_string(fs::file_size(table));
    const std::string floor_table = (dir.path / "floor.csv").string();
    std::vector<double> floor, smconvert;
    for (auto _ : state) {
        floor.push_back(run_seconds({SMCONVERT_IO_FLOOR, file, floor_table, table_bytes}));
        smconvert.push_back(run_seconds({SMCONVERT_BIN, file}));
        state.SetIterationTime(smconvert.back());
    }
    state.counters["smconvert_ms"] = median(smconvert) * 1e3;
    state.counters["floor_ms"] = median(floor) * 1e3;
    state.counters["ratio"] = median(smconvert) / median(floor);
}
BENCHMARK(WholeRunAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadRecord(benchmark::State& state) {
    const std::string text = read_file(fs::path(SMCONVERT_DATA) / record_name);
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
        files.push_back({record_name, smconvert::read_record(
                                          read_file(fs::path(SMCONVERT_DATA) / record_name))});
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
