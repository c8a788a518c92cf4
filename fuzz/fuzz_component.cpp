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
// state it leaves is exactly what the reset below clears.
#include "convert/convert.h"
#include "recio/fio.h"
#include "tests/reset_layer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct fatal_report {
    std::int32_t n;
    const char* context;
};

constexpr unsigned char CONSOLE_END = 0x1E;
constexpr std::int32_t MAX_ROWS = 256;

struct scratch {
    std::string dir;
    std::string component;
    std::string table;
    std::FILE* console_out = nullptr;
    long table_size = 0;
};

void remove_scratch();

// Never destroyed, so that the removal at exit still finds it.
scratch& place() {
    static scratch& s = *[] {
        auto* t = new scratch;
        // The files are rewritten for every input: memory-backed storage keeps that from
        // waiting on a disk.
        const std::filesystem::path base = access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string dir = (base / "cdmg2csv-fuzz-XXXXXX").string();
        if (!mkdtemp(dir.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        t->dir = dir;
        t->component = dir + "/KPTv-N000.txt";
        t->table = dir + "/table.csv";
        if (t->table.size() > NAME_LEN) {
            std::fputs("temporary folder name too long for an 80-character file name\n", stderr);
            std::abort();
        }
        t->console_out = std::fopen("/dev/null", "w");
        std::atexit(remove_scratch);
        return t;
    }();
    return s;
}

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(place().dir, ignored);
}

void name_field(const std::string& path, char* field) {
    std::memset(field, ' ', NAME_LEN);
    std::memcpy(field, path.data(), path.size());
}

// The layer as f_init leaves it at process start, with the console streams of this input.
void start_layer(std::FILE* console_in) {
    reset_layer();
    f_init();
    f__units[5].stream = console_in;
    f__units[6].stream = place().console_out;
}

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The component pass and the table written from its samples. The table file is kept from one
// input to the next, so that rows overwrite an existing file and the close cuts it.
void component_pass(const std::uint8_t* data, std::size_t size) {
    scratch& s = place();
    std::FILE* f = std::fopen(s.component.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) broken("scratch file");

    static float samples[CAPACITY];
    std::fill(std::begin(samples), std::end(samples), 0.0f);
    char name[NAME_LEN];
    name_field(s.component, name);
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
    name_field(s.table, name);
    write_table(name, nt, 0.005f, samples, samples, samples);
    struct stat st {};
    if (stat(s.table.c_str(), &st) != 0) broken("table not created");
    if (nt > 0) s.table_size = 41L * nt;
    if (st.st_size != s.table_size) broken("table size");
}

// The output name from the console: the first 80 bytes of the first line (a CR before its line
// feed is not part of it), blank padded; a line shorter than 80 without a line feed ends the
// run with the end-of-file report.
void console_read(const std::uint8_t* data, std::size_t size) {
    static const char none = 0;
    std::FILE* in = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "r")
                         : fmemopen(const_cast<char*>(&none), 0, "r");
    if (!in) broken("fmemopen");
    start_layer(in);

    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(data, '\n', size));
    std::size_t line = lf ? static_cast<std::size_t>(lf - data) : size;
    if (lf && line > 0 && data[line - 1] == '\r') --line;
    const bool complete = lf || line >= NAME_LEN;
    char expected[NAME_LEN];
    std::memset(expected, ' ', NAME_LEN);
    if (line) std::memcpy(expected, data, std::min<std::size_t>(line, NAME_LEN));

    static const cilist console_in{0, 5, 0, "(a80)", 0};
    static const std::int32_t one = 1;
    char name[NAME_LEN];
    try {
        s_rsfe(&console_in);
        do_fio(&one, name, NAME_LEN);
        e_rsfe();
    } catch (const fatal_report& r) {
        if (complete || r.n != -1 || std::strcmp(r.context, "fmt") != 0)
            broken("console read failed");
        std::fclose(in);
        return;
    }
    if (!complete) broken("console read passed its end");
    if (std::memcmp(name, expected, NAME_LEN) != 0) broken("output name");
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

    start_layer(stdin);
    component_pass(file, file_size);
    console_read(data, console_size);
    start_layer(stdin);
    return 0;
}
