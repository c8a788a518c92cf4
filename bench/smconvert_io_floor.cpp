// The I/O floor of a smconvert run: reads the published files whole into memory and writes a
// table of a given size from them, with the system calls smconvert makes for them (one open and
// read of each file, one create and write of the table, or writes to standard output when TABLE
// is "-"). Nothing else: the least time any converter of those files into a table of that size
// must spend.
//
// usage: smconvert_io_floor TABLE BYTES FILE...
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct file_text {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

bool read_whole(const char* path, file_text& file) {
    const int in = ::open(path, O_RDONLY);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || st.st_size == 0) return false;
    file.size = static_cast<std::size_t>(st.st_size);
    file.bytes.reset(new char[file.size + 1]);
    const bool whole =
        ::read(in, file.bytes.get(), file.size + 1) == static_cast<ssize_t>(file.size);
    return ::close(in) == 0 && whole;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    file_text last;
    for (int k = 3; k < argc; ++k)
        if (!read_whole(argv[k], last)) return 1;
    const bool to_standard_output = argv[1][0] == '-' && argv[1][1] == '\0';
    const int out = to_standard_output ? 1 : ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    // The table's bytes are the last file's, as many times as it takes.
    for (auto left = std::strtoull(argv[2], nullptr, 10); left > 0;) {
        const std::size_t n = left < last.size ? left : last.size;
        if (::write(out, last.bytes.get(), n) != static_cast<ssize_t>(n)) return 1;
        left -= n;
    }
    return to_standard_output || ::close(out) == 0 ? 0 : 1;
}
