// The I/O floor of a smconvert run: reads a published file whole into memory and writes a file of a
// given size from it, with the system calls smconvert makes for them (one open and read of the
// file, one create and write of the table). Nothing else: the least time any converter of that
// file into a table of that size must spend.
//
// usage: smconvert_io_floor FILE TABLE BYTES
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int in = ::open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || st.st_size == 0) return 1;
    const auto file_bytes = static_cast<std::size_t>(st.st_size);
    const std::unique_ptr<char[]> file(new char[file_bytes + 1]);
    if (::read(in, file.get(), file_bytes + 1) != static_cast<ssize_t>(file_bytes)) return 1;
    ::close(in);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    // The table's bytes are the file's, as many times as it takes.
    for (auto left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
        const std::size_t n = left < file_bytes ? left : file_bytes;
        if (::write(out, file.get(), n) != static_cast<ssize_t>(n)) return 1;
        left -= n;
    }
    return ::close(out) == 0 ? 0 : 1;
}
