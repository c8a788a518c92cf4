// The allocator and the C library's stream calls of the converter, wrapped at link time (see
// CMakeLists.txt). A signal handler of the layer writes out and closes the streams and frees
// their buffers; that is legal only while no such call is under way, so from the installing of
// the handlers on every one must be made while the layer holds signals. Each call made while it
// does not is recorded, by name, one line each, in the file that CDMG2CSV_UNHELD_CALLS names.
#include "recio/fio.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool handlers_installed() {
    struct sigaction current {};
    return sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler != SIG_DFL;
}

// System calls only: the watched calls must not watch themselves.
void watch(const char* call) {
    if (f__stream_steps > 0 || !handlers_installed()) return;
    const char* log = std::getenv("CDMG2CSV_UNHELD_CALLS");
    if (!log) return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    const std::size_t length = std::strlen(call);
    char line[64];
    std::memcpy(line, call, length);
    line[length] = '\n';
    [[maybe_unused]] const ssize_t written = write(fd, line, length + 1);
    close(fd);
}

} // namespace

extern "C" {

void* __real_malloc(std::size_t n);
void __real_free(void* p);
char* __real_strdup(const char* s);
void* __real__Znwm(std::size_t n);
void __real__ZdlPv(void* p);
void __real__ZdlPvm(void* p, std::size_t n);
std::FILE* __real_fopen(const char* name, const char* mode);
std::FILE* __real_freopen(const char* name, const char* mode, std::FILE* f);
int __real_fclose(std::FILE* f);
int __real_fflush(std::FILE* f);
std::size_t __real_fwrite(const void* p, std::size_t size, std::size_t n, std::FILE* f);
std::size_t __real_fwrite_unlocked(const void* p, std::size_t size, std::size_t n, std::FILE* f);
void __real_perror(const char* s);
int __real_setvbuf(std::FILE* f, char* buffer, int mode, std::size_t size);
int __real_fseek(std::FILE* f, long offset, int whence);
long __real_ftell(std::FILE* f);
int __real_getc_unlocked(std::FILE* f);
int __real___uflow(std::FILE* f);
int __real_ungetc(int c, std::FILE* f);
int __real_ferror(std::FILE* f);
void __real_clearerr(std::FILE* f);

void* __wrap_malloc(std::size_t n) {
    watch("malloc");
    return __real_malloc(n);
}
void __wrap_free(void* p) {
    watch("free");
    __real_free(p);
}
char* __wrap_strdup(const char* s) {
    watch("strdup");
    return __real_strdup(s);
}
void* __wrap__Znwm(std::size_t n) {
    watch("operator new");
    return __real__Znwm(n);
}
void __wrap__ZdlPv(void* p) {
    watch("operator delete");
    __real__ZdlPv(p);
}
void __wrap__ZdlPvm(void* p, std::size_t n) {
    watch("operator delete");
    __real__ZdlPvm(p, n);
}
std::FILE* __wrap_fopen(const char* name, const char* mode) {
    watch("fopen");
    return __real_fopen(name, mode);
}
std::FILE* __wrap_freopen(const char* name, const char* mode, std::FILE* f) {
    watch("freopen");
    return __real_freopen(name, mode, f);
}
int __wrap_fclose(std::FILE* f) {
    watch("fclose");
    return __real_fclose(f);
}
int __wrap_fflush(std::FILE* f) {
    watch("fflush");
    return __real_fflush(f);
}
std::size_t __wrap_fwrite(const void* p, std::size_t size, std::size_t n, std::FILE* f) {
    watch("fwrite");
    return __real_fwrite(p, size, n, f);
}
std::size_t __wrap_fwrite_unlocked(const void* p, std::size_t size, std::size_t n, std::FILE* f) {
    watch("fwrite_unlocked");
    return __real_fwrite_unlocked(p, size, n, f);
}
int __wrap_fprintf(std::FILE* f, const char* format, ...) {
    watch("fprintf");
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vfprintf(f, format, arguments);
    va_end(arguments);
    return n;
}
void __wrap_perror(const char* s) {
    watch("perror");
    __real_perror(s);
}
int __wrap_setvbuf(std::FILE* f, char* buffer, int mode, std::size_t size) {
    watch("setvbuf");
    return __real_setvbuf(f, buffer, mode, size);
}
int __wrap_fseek(std::FILE* f, long offset, int whence) {
    watch("fseek");
    return __real_fseek(f, offset, whence);
}
long __wrap_ftell(std::FILE* f) {
    watch("ftell");
    return __real_ftell(f);
}
int __wrap_getc_unlocked(std::FILE* f) {
    watch("getc_unlocked");
    return __real_getc_unlocked(f);
}
int __wrap___uflow(std::FILE* f) {
    watch("__uflow");
    return __real___uflow(f);
}
int __wrap_ungetc(int c, std::FILE* f) {
    watch("ungetc");
    return __real_ungetc(c, f);
}
int __wrap_ferror(std::FILE* f) {
    watch("ferror");
    return __real_ferror(f);
}
void __wrap_clearerr(std::FILE* f) {
    watch("clearerr");
    __real_clearerr(f);
}

} // extern "C"
