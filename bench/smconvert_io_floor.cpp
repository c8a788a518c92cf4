// The I/O floor of a smconvert run: reads the published files through one reused 64 KiB buffer
// and writes a table of a given size through another, with the system calls smconvert makes for
// them (an open and reads of each file, a create and writes of the table, or writes to standard
// output when TABLE is "-"). Nothing else: the least time any converter of those files into a
// table of that size must spend.
//
// usage: smconvert_io_floor TABLE BYTES FILE...
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
char input[BUFFER_BYTES];
char table[BUFFER_BYTES];

bool read_through(const char* path) {
    const int in = ::open(path, O_RDONLY);
    if (in < 0) return false;
    ssize_t n;
    while ((n = ::read(in, input, sizeof input)) > 0)
        ;
    return ::close(in) == 0 && n == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    for (int k = 3; k < argc; ++k)
        if (!read_through(argv[k])) return 1;
    const bool to_standard_output = argv[1][0] == '-' && argv[1][1] == '\0';
    const int out = to_standard_output ? 1 : ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    // The table's bytes are the last block of input read, as many times as it takes.
    std::memcpy(table, input, sizeof table);
    for (auto left = std::strtoull(argv[2], nullptr, 10); left > 0;) {
        const std::size_t n = left < sizeof table ? left : sizeof table;
        if (::write(out, table, n) != static_cast<ssize_t>(n)) return 1;
        left -= n;
    }
    return to_standard_output || ::close(out) == 0 ? 0 : 1;
}
