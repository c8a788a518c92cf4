#include "platform.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

int is_terminal(std::FILE* f) {
    return isatty(fileno(f));
}

int name_exists(const char* name) {
    return access(name, F_OK) == 0 ? 0 : errno;
}

int truncate_stream(std::FILE* f, long size) {
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int install_handler(int sig, void (*handler)(int)) {
    return std::signal(sig, handler) == SIG_IGN;
}
