// The fatal report, through which every part of the layer ends the process: the message line
// (with the layer's own messages of failures.h), the state of the layer; and the lines that the
// error stream carries while a run goes on.
#include "fio.h"
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Console output so far goes out before any line on the error stream, so that one log of both
// streams shows each line where it happened. A failure is kept, as list output keeps it.
void f__flush_console() {
    unit_rec& console = f__units[6];
    if (!console.stream) return;
    if ((std::fflush(console.stream) != 0 || std::ferror(console.stream)) && !console.lost_errno)
        console.lost_errno = errno;
}

void f__warn(const char* line) {
    stream_step step;
    f__flush_console();
    std::fprintf(stderr, "%s\n", line);
}

namespace {

// The fatal report after its message line: the state lines, then the abnormal end.
[[noreturn]] void report_state_and_die() {
    if (fatal_called) {
        std::fputs("(fatal error routine already called; aborting)", stderr);
        f__stream_steps = 0; // the abort's own handler ends the process, with its line
        forbid_core_file();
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
    // The report says what failed; a core file would only fill the user's folder.
    forbid_core_file();
    sig_die(" IO", 1);
}

} // namespace

void f__fatal(std::int32_t n, const char* context) {
    begin_ending();
    if (n >= FIRST_FAILURE && n <= LAST_FAILURE)
        f__fatal_message(context, F_err[n - FIRST_FAILURE]);
    f__flush_console();
    if (n >= 0 && n < FIRST_FAILURE) {
        errno = n;
        std::perror(context);
    } else if (n == -1) {
        std::fprintf(stderr, "%s: end of file\n", context);
    } else {
        std::fprintf(stderr, "%s: illegal error number %d\n", context, static_cast<int>(n));
    }
    report_state_and_die();
}

// Some systems' error numbers reach 100 and more (a disk quota, a stale network file), where
// the layer's own messages are numbered: those are reported with the system's message, never
// with the layer's message of that number.
void f__fatal_sys(std::int32_t n, const char* context) {
    begin_ending();
    if (n >= FIRST_FAILURE) f__fatal_message(context, std::strerror(n));
    f__fatal(n, context);
}

void f__fatal_message(const char* context, const char* message) {
    begin_ending();
    f__flush_console();
    std::fprintf(stderr, "%s: %s\n", context, message);
    report_state_and_die();
}
