// Fuzz entry: arbitrary bytes through the program's own reading path, in-process.
//
// One input is the console bytes, the byte 0x1E, then the bytes of one component file (no 0x1E:
// the whole input is the component file and the console is empty). The component file goes
// through read_component as the program calls it (header records, data loop, end-of-file
// rules, capacity rule); the first rows of the table are written from its samples to a
// temporary file; the console bytes go to the "(a80)" read of the output name on unit 5, as
// MAIN__ makes it.
//
// A fatal report is how the program ends on input it cannot take, so here it is an expected
// outcome, not a crash. The link wraps f__fatal (-Wl,--wrap) with a function that throws, and
// the entry catches it and puts the layer back to its start. That runs the program's statements
// unchanged, with their control records that ask for no failure. Copies of those records with
// `err` set would instead walk a branch the program never takes and leave read_component (and
// with it the capacity rule) out. Nothing that the throw passes over owns a resource: the layer
// state it leaves is exactly what the reset below clears. (fuzz_run lets the report itself run.)
#include "harness.h"

#include "recio/fio.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

struct fatal_report {
    std::int32_t n;
    const char* context;
};

constexpr unsigned char CONSOLE_END = 0x1E;
constexpr std::int32_t MAX_ROWS = 256;

void name_field(const std::string& path, char* field) {
    std::memset(field, ' ', NAME_LEN);
    std::memcpy(field, path.data(), path.size());
}

// The component pass and the table written from its samples. The table file is kept from one
// input to the next, so that rows overwrite an existing file and the close cuts it.
void component_pass(const std::uint8_t* data, std::size_t size) {
    static const std::string component = scratch_dir() + "/KPTv-N000.txt";
    static const std::string table = scratch_dir() + "/table.csv";
    static long table_size = 0;
    if (table.size() > NAME_LEN) broken("temporary folder name too long for an 80-character name");
    std::FILE* f = std::fopen(component.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) broken("scratch file");

    static float samples[CAPACITY];
    std::fill(std::begin(samples), std::end(samples), 0.0f);
    char name[NAME_LEN];
    name_field(component, name);
    std::int32_t nt = 0;
    try {
        nt = read_component(name, samples).nt;
    } catch (const fatal_report&) {
        return;
    }
    if (nt % 8 != 0 || nt < -8 || nt > CAPACITY) broken("row count");
    if (f__units[11].stream) broken("component file left connected");

    // A data record can be a lone line end, so a few kilobytes of input can ask for thousands
    // of rows; the table is cut short so that the fuzzer's time goes to the reading.
    nt = std::min(nt, MAX_ROWS);
    name_field(table, name);
    write_table(name, nt, 0.005f, samples, samples, samples);
    struct stat st {};
    if (stat(table.c_str(), &st) != 0) broken("table not created");
    if (nt > 0) table_size = 41L * nt;
    if (st.st_size != table_size) broken("table size");
}

// The output name from the console; a line shorter than 80 without a line feed ends the run
// with the end-of-file report.
void console_read(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = console_stream(data, size);
    start_layer(in);
    const console_line expected = first_console_line(data, size);

    static const cilist console_in{0, 5, 0, "(a80)", 0};
    static const std::int32_t one = 1;
    char name[NAME_LEN];
    try {
        s_rsfe(&console_in);
        do_fio(&one, name, NAME_LEN);
        e_rsfe();
    } catch (const fatal_report& r) {
        if (expected.complete || r.n != -1 || std::strcmp(r.context, "fmt") != 0)
            broken("console read failed");
        std::fclose(in);
        return;
    }
    if (!expected.complete) broken("console read passed its end");
    if (std::memcmp(name, expected.name, NAME_LEN) != 0) broken("output name");
    std::fclose(in);
}

} // namespace

// The throwing stand-in for the fatal report; the link redirects every call of f__fatal here.
extern "C" [[noreturn]] void __wrap__Z8f__fataliPKc(std::int32_t n, const char* context) {
    throw fatal_report{n, context};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t nothing = 0;
    if (!size) data = &nothing;
    const auto* mark = static_cast<const std::uint8_t*>(std::memchr(data, CONSOLE_END, size));
    const std::size_t console_size = mark ? static_cast<std::size_t>(mark - data) : 0;
    const std::uint8_t* file = mark ? mark + 1 : data;
    const std::size_t file_size = mark ? size - console_size - 1 : size;

    hold_errors();
    start_layer(stdin);
    component_pass(file, file_size);
    console_read(data, console_size);
    start_layer(stdin);
    release_errors();
    return 0;
}
