#include "harness.h"

#include "recio/fio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir(), ignored);
}

std::FILE* discarded_output() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

// The error stream of the process while the product's is held.
std::FILE* real_errors;
char* held;
std::size_t held_size;

} // namespace

// Never destroyed, so that the removal at exit still finds it.
const std::string& scratch_dir() {
    static const std::string& dir = *[] {
        // The files are rewritten for every input: memory-backed storage keeps that from
        // waiting on a disk.
        const std::filesystem::path base = access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        auto* d = new std::string((base / "cdmg2csv-fuzz-XXXXXX").string());
        if (!mkdtemp(d->data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit(remove_scratch);
        return d;
    }();
    return dir;
}

std::FILE* console_stream(const std::uint8_t* data, std::size_t size) {
    static const char none = 0;
    std::FILE* in = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "r")
                         : fmemopen(const_cast<char*>(&none), 0, "r");
    if (!in) broken("fmemopen");
    return in;
}

void start_layer(std::FILE* console_in) {
    reset_layer();
    f_init();
    f__units[5].stream = console_in;
    f__units[6].stream = discarded_output();
}

// The C library's error stream is a variable that may be set; the sanitizers and the fuzzer
// write their own reports past it.
void hold_errors() {
    std::FILE* memory = open_memstream(&held, &held_size);
    if (!memory) broken("open_memstream");
    real_errors = stderr;
    stderr = memory;
}

std::string held_errors() {
    if (!real_errors) return {};
    std::fflush(stderr);
    return {held, held_size};
}

void release_errors() {
    if (!real_errors) return;
    std::fclose(stderr);
    stderr = real_errors;
    real_errors = nullptr;
    std::free(held);
    held = nullptr;
}

console_line first_console_line(const std::uint8_t* data, std::size_t size) {
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(data, '\n', size));
    std::size_t line = lf ? static_cast<std::size_t>(lf - data) : size;
    if (lf && line > 0 && data[line - 1] == '\r') --line;
    console_line c{lf || line >= NAME_LEN, {}};
    std::memset(c.name, ' ', NAME_LEN);
    if (line) std::memcpy(c.name, data, std::min<std::size_t>(line, NAME_LEN));
    return c;
}

void broken(const char* what) {
    const std::string errors = held_errors();
    release_errors();
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!errors.empty()) std::fprintf(stderr, "the run's error stream:\n%s\n", errors.c_str());
    std::abort();
}
