// Micro-benchmarks of the hot paths of a run: the real field, the fixed-point field, the layout
// compile, a whole data record read and a whole table row written.
#include "full_record.h"
#include "recio/fio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::int32_t one = 1;

const char* const typical_fields[] = {"  -0.00123", "    1.2345", "  245.6780", " -999.9999",
                                      "     12345", "  1.234E+1", "          "};

// The field as a run reads it: from a unit's stream through the formatted read's column fetch,
// which a read statement start installs. The stream holds the field many times over, and each
// call takes exactly its ten columns.
void BM_rd_F(benchmark::State& state) {
    const char* field = typical_fields[state.range(0)];
    constexpr int copies = 4096;
    std::string text;
    for (int k = 0; k < copies; ++k)
        text += field;
    f_init();
    unit_rec& u = f__units[11];
    u.stream = fmemopen(text.data(), text.size(), "r");
    u.formatted = 1;
    const cilist start{1, 11, 1, "(E10.4)", 0};
    s_rsfe(&start);
    float item = 0;
    int taken = 0;
    for (auto _ : state) {
        if (taken++ == copies) {
            std::fseek(u.stream, 0, SEEK_SET);
            taken = 1;
        }
        rd_F(reinterpret_cast<char*>(&item), 10, 4, sizeof item);
        benchmark::DoNotOptimize(item);
    }
    f__init = STARTED; // the statement is abandoned, not ended
    std::fclose(u.stream);
    u = unit_rec{};
    char label[16];
    std::snprintf(label, sizeof label, "\"%s\"", field);
    state.SetLabel(label);
}
BENCHMARK(BM_rd_F)->DenseRange(0, 6);

const float typical_values[] = {0.0123f, -12.3456f, 245.678f, -0.0004f, 164.995f, 1234567.0f};

void BM_wrt_F(benchmark::State& state) {
    const float value = typical_values[state.range(0)];
    const std::int32_t w = state.range(1);
    for (auto _ : state) {
        f__recpos = 0;
        wrt_F(reinterpret_cast<const char*>(&value), w, 3, sizeof value);
        benchmark::DoNotOptimize(f__buf[0]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g as F%d.3", static_cast<double>(value), w);
    state.SetLabel(text);
}
BENCHMARK(BM_wrt_F)->ArgsProduct({{0, 1, 2, 3, 5}, {10}})->Args({4, 7});

const char data_layout[] = "(8E10.4)";
const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";

void BM_pars_f(benchmark::State& state) {
    const char* layout = state.range(0) ? row_layout : data_layout;
    for (auto _ : state)
        benchmark::DoNotOptimize(pars_f(layout));
    state.SetLabel(state.range(0) ? "table row layout" : "data record layout");
}
BENCHMARK(BM_pars_f)->Arg(0)->Arg(1);

// The layer as at process start, unit 6 silenced, and `name` connected on unit 11.
void connect(const std::string& name, const char* stat) {
    f_init();
    static std::FILE* quiet = std::fopen("/dev/null", "w");
    f__units[6].stream = quiet;
    std::string field = name;
    field.resize(80, ' ');
    const olist file{0, 11, field.c_str(), 80, stat, nullptr, nullptr, 0, nullptr};
    f_open(&file);
}

void disconnect() {
    const cllist close{0, 11, nullptr};
    f_clos(&close);
}

// The data records of one full component, read as the program reads them, again from the start
// when the file is exhausted.
void BM_data_record(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("cdmg2csv-bench-" + std::to_string(getpid()) + ".txt"))
                                 .string();
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        for (int k = 0; k < DATA_RECORDS; ++k)
            std::fprintf(f, "%s\n", data_record(0, k).c_str());
        std::fclose(f);
    }
    connect(path, "old");
    const cilist data{0, 11, 1, data_layout, 0};
    float samples[8];
    int records = 0;
    for (auto _ : state) {
        if (records == DATA_RECORDS) {
            std::rewind(f__units[11].stream);
            f__units[11].at_end = 0;
            records = 0;
        }
        s_rsfe(&data);
        for (float& sample : samples)
            do_fio(&one, reinterpret_cast<char*>(&sample), sizeof sample);
        e_rsfe();
        ++records;
        benchmark::DoNotOptimize(samples);
    }
    disconnect();
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_data_record);

// One table row as write_table writes it, to /dev/null.
void BM_table_row(benchmark::State& state) {
    connect("/dev/null", "unknown");
    const cilist row{0, 11, 0, row_layout, 0};
    float t = 12.345f;
    float x = 0.0123f, y = -12.3456f, z = 245.678f;
    for (auto _ : state) {
        s_wsfe(&row);
        do_fio(&one, reinterpret_cast<char*>(&t), sizeof t);
        do_fio(&one, reinterpret_cast<char*>(&x), sizeof x);
        do_fio(&one, reinterpret_cast<char*>(&y), sizeof y);
        do_fio(&one, reinterpret_cast<char*>(&z), sizeof z);
        e_wsfe();
    }
    disconnect();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_table_row);

} // namespace

BENCHMARK_MAIN();
