// Whole files and the whole process: open, close with the cut of a file last written, the
// switches of direction, the closing at exit, the stop, the fatal report and the signals.
#include "fio.h"
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

const char* const F_err[] = {
    "error in format",                        // 100
    "illegal unit number",                    // 101
    "formatted io not allowed",               // 102
    "unformatted io not allowed",             // 103
    "direct io not allowed",                  // 104
    "sequential io not allowed",              // 105
    "can't backspace file",                   // 106
    "null file name",                         // 107
    "can't stat file",                        // 108
    "unit not connected",                     // 109
    "off end of record",                      // 110
    "truncation failed in endfile",           // 111
    "incomprehensible list input",            // 112
    "out of free space",                      // 113
    "unit not connected",                     // 114
    "read unexpected character",              // 115
    "bad logical input field",                // 116
    "bad variable type",                      // 117
    "bad namelist name",                      // 118
    "variable not in namelist",               // 119
    "no end record",                          // 120
    "variable count incorrect",               // 121
    "subscript for scalar variable",          // 122
    "invalid array section",                  // 123
    "substring out of bounds",                // 124
    "subscript out of bounds",                // 125
    "can't read file",                        // 126
    "can't write file",                       // 127
    "'new' file exists",                      // 128
    "can't append to file",                   // 129
    "non-positive record number",             // 130
    "I/O started while already doing I/O",    // 131
    "Temporary file name (TMPDIR?) too long", // 132
};
static constexpr std::int32_t MAXERR = 132;

int fatal_called;
bool closed_once;

namespace {

// Open modes, indexed by the formatted flag; f__w_mode + 2 opens for update.
const char* const f__r_mode[] = {"rb", "r"};
const char* const f__w_mode[] = {"wb", "w", "r+b", "r+"};

constexpr int NAME_MAX_LEN = 256;
constexpr std::size_t STREAM_BUFFER = 1 << 16;

bool first_letter_is(const char* text, char lower) {
    return text && (*text == lower || *text == lower - 'a' + 'A');
}

// A failed open names the file in the report through the shared record buffer; the unit
// stays not connected.
std::int32_t open_failed(const olist* a, unit_rec* b, const char* name, std::int32_t n,
                         const char* context = "open") {
    if (a->filelen >= f__buflen) f__bufadj(a->filelen, 0);
    std::strcpy(f__buf, name);
    b->name = f__buf;
    std::int32_t handed_back = err__fl(a->err, n, context);
    b->name = nullptr;
    return handed_back;
}

// Tries update, then reading, then (unless the file must exist) writing from empty.
std::FILE* open_stream(unit_rec* b, bool old) {
    if (std::FILE* f = std::fopen(b->name, f__w_mode[b->formatted + 2])) return f;
    if (std::FILE* f = std::fopen(b->name, f__r_mode[b->formatted])) {
        b->rw = 1;
        return f;
    }
    if (old) return nullptr;
    if (std::FILE* f = std::fopen(b->name, f__w_mode[b->formatted])) {
        b->wrote = 1;
        b->rw = 2;
        return f;
    }
    return nullptr;
}

void sigfdie(int) {
    sig_die("Floating Exception", 1);
}
void sigidie(int) {
    sig_die("IOT Trap", 1);
}
void sigindie(int) {
    sig_die("Interrupt", 0);
}
void sigtdie(int) {
    sig_die("Killed", 0);
}

} // namespace

std::int32_t f__canseek(std::FILE* f) {
    return !is_terminal(f);
}

// Only blanks are trimmed, and only on the right.
void g_char(const char* field, std::int32_t len, char* out) {
    std::int32_t n = field ? len : 0;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    if (n > NAME_MAX_LEN - 1) n = NAME_MAX_LEN - 1;
    std::memcpy(out, field, static_cast<std::size_t>(n > 0 ? n : 0));
    out[n > 0 ? n : 0] = '\0';
}

std::int32_t f_open(const olist* a) {
    if (f__init != STARTED) f_init();
    f__external = 1;
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT) return err__fl(a->err, 101, "open");
    unit_rec* b = &f__units[a->unit];
    f__curunit = b;
    if (b->stream) {
        const cllist close_first{a->err, a->unit, nullptr};
        if (std::int32_t n = f_clos(&close_first)) return n;
    }
    b->reclen = a->recl;
    b->blank_zero = first_letter_is(a->blank, 'z');
    b->formatted = a->form ? first_letter_is(a->form, 'f') : a->recl <= 0;

    char name[NAME_MAX_LEN];
    g_char(a->file, a->filelen, name);
    if (!*name) return open_failed(a, b, name, 107);

    b->scratch = 0;
    b->at_end = 0;
    b->wrote = 0;
    b->stream = nullptr;
    b->rw = 3;
    const bool old = first_letter_is(a->stat, 'o');
    if (old) {
        if (int n = name_exists(name)) return open_failed(a, b, name, n);
    }
    b->name = strdup(name);
    if (!b->name) return open_failed(a, b, name, 113, "no space");

    b->stream = open_stream(b, old);
    if (!b->stream) {
        const int n = errno;
        std::free(b->name);
        return open_failed(a, b, name, n);
    }
    // Files pass through the stream in large blocks: a few system calls for a whole table.
    b->buffer = static_cast<char*>(std::malloc(STREAM_BUFFER));
    if (b->buffer) std::setvbuf(b->stream, b->buffer, _IOFBF, STREAM_BUFFER);
    b->seekable = f__canseek(b->stream);
    return 0;
}

// An output file opened for update only needs the mark; one opened for reading is reopened
// for update at the same position.
std::int32_t f__nowwriting(unit_rec* x) {
    if (x->rw & 2) {
        x->wrote = 1;
        return 0;
    }
    if (x->name) {
        const long pos = std::ftell(x->stream);
        x->stream = std::freopen(x->name, f__w_mode[x->formatted + 2], x->stream);
        if (x->stream) {
            x->rw = 3;
            std::fseek(x->stream, pos, SEEK_SET);
            x->wrote = 1;
            return 0;
        }
    }
    errno = 127;
    return 1;
}

std::int32_t f__nowreading(unit_rec* x) {
    if (x->rw & 1) {
        x->wrote = 0;
        return 0;
    }
    if (x->name) {
        const long pos = std::ftell(x->stream);
        std::FILE* f = std::freopen(x->name, f__w_mode[x->formatted + 2], x->stream);
        if (f) {
            x->rw = 3;
        } else {
            f = std::freopen(x->name, f__r_mode[x->formatted], x->stream);
            if (f) x->rw = 1;
        }
        x->stream = f;
        if (f) {
            std::fseek(f, pos, SEEK_SET);
            x->wrote = 0;
            return 0;
        }
    }
    errno = 126;
    return 1;
}

// Cuts a file last written after the last byte written. The file is cut in place, so a
// process that dies meanwhile never leaves it emptied. Output that cannot be written out is
// a failure: a table that did not reach the disk must never pass for a complete one. The
// console units only have their output written out.
std::int32_t t_runc(const cllist* a) {
    unit_rec* b = &f__units[a->unit];
    if (b->reclen) return 0;
    std::FILE* f = b->stream;
    if (std::fflush(f) != 0 && b->name) return err__fl(a->err, errno, "close");
    if (!b->name || !b->seekable) return 0;
    const long p = std::ftell(f);
    if (p < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long e = std::ftell(f);
    if (p >= e) return 0;
    if (truncate_stream(f, p) != 0) {
        b->wrote = 0;
        return err__fl(a->err, 111, "endfile");
    }
    std::fseek(f, p, SEEK_SET);
    return 0;
}

std::int32_t f_clos(const cllist* a) {
    if (f__init & IN_PROGRESS) return err__fl(a->err, 131, "I/O recursion");
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT) return 0;
    unit_rec* b = &f__units[a->unit];
    if (b->stream) {
        if (b->wrote) {
            if (std::int32_t n = t_runc(a)) return n;
        }
        if (b->name) {
            const int closed = std::fclose(b->stream);
            b->stream = nullptr;
            std::free(b->buffer);
            b->buffer = nullptr;
            if (closed != 0) {
                const std::int32_t n = err__fl(a->err, errno, "close");
                std::free(b->name);
                b->name = nullptr;
                return n;
            }
            std::free(b->name);
        }
    }
    b->stream = nullptr;
    b->at_end = 0;
    b->name = nullptr;
    return 0;
}

// Runs at exit and before an abort; a failed cut is handed back and ignored here.
void f_exit() {
    if (!(f__init & STARTED)) return;
    f__init &= ~IN_PROGRESS;
    if (closed_once) return;
    closed_once = true;
    for (std::int32_t unit = 0; unit < MXUNIT; ++unit) {
        const cllist x{1, unit, nullptr};
        f_clos(&x);
    }
}

void s_stop(const char* text, std::int32_t len) {
    if (len > 0)
        std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(len), text);
    std::exit(0);
}

void f__fatal(std::int32_t n, const char* context) {
    if (n >= 0 && n < 100) {
        errno = n;
        std::perror(context);
    } else if (n == -1) {
        std::fprintf(stderr, "%s: end of file\n", context);
    } else if (n >= 100 && n <= MAXERR) {
        std::fprintf(stderr, "%s: %s\n", context, F_err[n - 100]);
    } else {
        std::fprintf(stderr, "%s: illegal error number %d\n", context, static_cast<int>(n));
    }
    if (fatal_called) {
        std::fputs("(fatal error routine already called; aborting)", stderr);
        std::abort();
    }
    fatal_called = 1;
    if (f__init & STARTED) {
        if (f__curunit) {
            std::fprintf(stderr, "apparent state: unit %d ",
                         static_cast<int>(f__curunit - f__units));
            if (f__curunit->name)
                std::fprintf(stderr, "named %s\n", f__curunit->name);
            else
                std::fputs("(unnamed)\n", stderr);
        } else {
            std::fputs("apparent state: internal I/O\n", stderr);
        }
        if (f__fmtbuf)
            std::fprintf(stderr, "last format: %.*s\n", static_cast<int>(f__fmtlen), f__fmtbuf);
        std::fprintf(stderr, "lately %s %s %s %s", f__reading ? "reading" : "writing",
                     f__sequential ? "sequential" : "direct",
                     f__formatted ? "formatted" : "unformatted",
                     f__external ? "external" : "internal");
    }
    f__init &= ~IN_PROGRESS;
    sig_die(" IO", 1);
}

// With kill the units are closed (the console output written out) before the abort, since
// nothing registered to run at exit runs after it.
void sig_die(const char* text, int kill) {
    std::fprintf(stderr, "%s\n", text);
    if (!kill) std::exit(1);
    std::fflush(stderr);
    f_exit();
    std::fflush(stderr);
    install_handler(SIGABRT, SIG_DFL);
    std::abort();
}

// A process started with interrupts ignored keeps ignoring them.
void f_setsig() {
    install_handler(SIGFPE, sigfdie);
    install_handler(SIGABRT, sigidie);
    if (install_handler(SIGINT, sigindie)) install_handler(SIGINT, SIG_IGN);
    install_handler(SIGTERM, sigtdie);
}
