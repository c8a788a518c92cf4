/*
 * Thin wrappers over POSIX and Linux calls: the look-ups and the cut return 0 or errno, the lock
 * attempt a bool. Both identity calls fill the same device and inode pair, so an open stream can
 * be compared with a path.
 */
#include "platform.h"
#include "recio.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A descriptor left closed would go to the next file opened, which could then receive console
// output.
void open_standard_streams() {
    // Descriptors are handed out lowest first, so each open below takes the one just found
    // closed.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

int is_terminal(std::FILE* f) {
    return isatty(fileno(f));
}

void wait_for_input(std::FILE* f) {
    const byte_span held = stream_buffered(f);
    const int fd = fileno(f);
    // poll sees only the descriptor and could block while unread bytes sit in the stream's buffer.
    if (held.begin != held.end || fd < 0) return;
    pollfd input{fd, POLLIN, 0};
    // SA_RESTART does not resume poll after a handler, hence the loop; any other failure ends the
    // wait.
    while (poll(&input, 1, -1) < 0 && errno == EINTR) {
    }
}

int name_exists(const char* name) {
    return access(name, F_OK) == 0 ? 0 : errno;
}

namespace {

file_identity identity_of(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

} // namespace

int stream_identity(std::FILE* f, file_identity* id) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return errno;
    *id = identity_of(st);
    return 0;
}

int name_identity(const char* name, file_identity* id) {
    struct stat st;
    if (stat(name, &st) != 0) return errno;
    *id = identity_of(st);
    return 0;
}

int truncate_stream(std::FILE* f, long size) {
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

bool lock_stream_now(std::FILE* f) {
    return flock(fileno(f), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

void forbid_core_file() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void lock_stream(std::FILE* f) {
    while (flock(fileno(f), LOCK_EX) != 0 && errno == EINTR) {
    }
}

int install_handler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    sigaction(sig, &action, &previous);
    // A signal that was ignored has its handler installed all the same, so the caller learns of it
    // only here.
    return previous.sa_handler == SIG_IGN;
}
