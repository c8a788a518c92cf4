// The ending of the process: the stop, the closing of every unit at exit, and the signals that
// the layer reports.
#include "fio.h"
#include "platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

void begin_ending() {
    f__stream_steps = f__stream_steps + 1;
}

namespace {

// A signal that finds a stream step in progress is held for the end of the step.
void sig_handler(int sig) {
    if (f__stream_steps > 0) {
        if (!f__held_signal) f__held_signal = sig;
        return;
    }
    sig_end(sig);
}

} // namespace

// Runs at exit and before an abort; a failed cut is handed back and ignored here.
void f_exit() {
    if (!(f__init & STARTED)) return;
    begin_ending();
    f__init &= ~IN_PROGRESS;
    if (closed_once) return;
    closed_once = true;
    for (std::int32_t unit = 0; unit < MXUNIT; ++unit) {
        const cllist x{1, unit, nullptr};
        f_clos(&x);
    }
}

namespace {

// The transcript is part of what a run gives: a console that did not take all of it fails the
// run, also after a complete table, with the error number of its first failure.
void write_out_console() {
    f__flush_console();
    unit_rec* console = &f__units[6];
    if (!console->lost_errno) return;
    f__curunit = console;
    f__fatal_sys(console->lost_errno, "write");
}

} // namespace

void s_stop(const char* text, std::int32_t len) {
    begin_ending();
    if (len > 0) {
        f__flush_console();
        std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(len), text);
    }
    write_out_console();
    std::exit(0);
}

// With kill the units are closed (the console output written out) before the abort, since
// nothing registered to run at exit runs after it.
void sig_die(const char* text, int kill) {
    begin_ending();
    f__flush_console();
    std::fprintf(stderr, "%s\n", text);
    if (!kill) std::exit(1);
    std::fflush(stderr);
    f_exit();
    std::fflush(stderr);
    install_handler(SIGABRT, SIG_DFL);
    std::abort();
}

// The ending of each handled signal: its line, and whether the process aborts.
void sig_end(int sig) {
    switch (sig) {
    case SIGFPE: sig_die("Floating Exception", 1);
    case SIGABRT: sig_die("IOT Trap", 1);
    case SIGINT: sig_die("Interrupt", 0);
    default: sig_die("Killed", 0);
    }
}

// A process started with interrupts ignored keeps ignoring them.
void f_setsig() {
    install_handler(SIGFPE, sig_handler);
    install_handler(SIGABRT, sig_handler);
    if (install_handler(SIGINT, sig_handler)) install_handler(SIGINT, SIG_IGN);
    install_handler(SIGTERM, sig_handler);
}
