// The unit table and the layer's state, and the start of the layer. Every piece of the layer's
// process-wide state (declared in fio.h and script.h) is defined here, beside reset_layer, which
// puts each back as the process starts with it: a piece added to one must be added to the other.
#include "fio.h"
#include "platform.h"
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

unit_rec f__units[MXUNIT];

std::int32_t f__init;
unit_rec* f__curunit;
std::FILE* f__cf;
const cilist* f__elist;
const char* f__fmtbuf;
std::int32_t f__fmtlen;
std::int32_t f__reading, f__sequential, f__formatted, f__external;
std::vector<file_identity> f__old_files;

std::int32_t f__recpos, f__cplus;
char f__buf0[STATIC_BUFLEN];
char* f__buf = f__buf0;
std::int32_t f__buflen = STATIC_BUFLEN;
bool f__rest_text;

syl f__syl[SYLMX];
std::int32_t f__pc;
std::int32_t f__cnt[STKSZ], f__ret[STKSZ], f__cp, f__rp;
kept_layout f__kept;

namespace {

constexpr walk_script no_script{script_mode::off, 0, -1, 0, {}, {}};

} // namespace

walk_script f__script = no_script;

int (*f__getn)();
int (*f__doed)(const syl*, char*, std::int32_t);
int (*f__doned)(const syl*);
int (*f__doend)();
int (*f__dorevert)();

volatile std::sig_atomic_t f__stream_steps;
volatile std::sig_atomic_t f__held_signal;
int fatal_called;
bool closed_once;

void reset_layer() {
    for (unit_rec& u : f__units) {
        // The files the layer opened are closed; the standard streams stay open.
        if (u.stream && u.name) {
            std::fclose(u.stream);
            std::free(u.name);
            std::free(u.buffer);
        }
        u = unit_rec{};
    }
    f__init = 0;
    f__curunit = nullptr;
    f__cf = nullptr;
    f__elist = nullptr;
    f__fmtbuf = nullptr;
    f__fmtlen = 0;
    f__reading = f__sequential = f__formatted = f__external = 0;
    f__old_files = {};

    f__recpos = f__cplus = 0;
    if (f__buf != f__buf0) std::free(f__buf);
    f__buf = f__buf0;
    f__buflen = STATIC_BUFLEN;
    f__rest_text = false;

    std::fill(std::begin(f__syl), std::end(f__syl), syl{});
    f__pc = 0;
    std::fill(std::begin(f__cnt), std::end(f__cnt), 0);
    std::fill(std::begin(f__ret), std::end(f__ret), 0);
    f__cp = f__rp = 0;
    f__kept = kept_layout{};
    f__script = no_script;

    f__getn = nullptr;
    f__doed = nullptr;
    f__doned = nullptr;
    f__doend = nullptr;
    f__dorevert = nullptr;

    f__stream_steps = 0;
    f__held_signal = 0;
    fatal_called = 0;
    closed_once = false;
}
namespace {

void preconnect(int unit, std::FILE* stream, std::int32_t wrote) {
    unit_rec& u = f__units[unit];
    u.stream = stream;
    u.seekable = f__canseek(stream);
    u.formatted = 1;
    u.wrote = wrote;
}

} // namespace

void f_init() {
    if (f__init & IN_PROGRESS) f__fatal(ERR_RECURSION, "I/O recursion");
    const stream_step step;
    f__init = STARTED;
    // Room for the files read, taken before any stream buffer: a list that grew later would sit
    // between the buffers of consecutive files and keep each new buffer from reusing the last.
    f__old_files.reserve(8);
    preconnect(0, stderr, 1);
    preconnect(5, stdin, 0);
    preconnect(6, stdout, 1);
}

// The layer's entry for the command line. The conversion takes no arguments and nothing of the
// layer reads them, so nothing is kept.
void f_setarg(std::int32_t /*argc*/, char** /*argv*/) {}

// With the flag clear the failure is fatal; otherwise the statement ends and hands it back.
std::int32_t err__fl(std::int32_t flag, std::int32_t n, const char* context) {
    if (!flag) f__fatal(n, context);
    f__init &= ~IN_PROGRESS;
    errno = n;
    return n;
}

// The same for an operating-system error number.
std::int32_t err__sys(std::int32_t flag, std::int32_t n, const char* context) {
    if (!flag) f__fatal_sys(n, context);
    return err__fl(flag, n, context);
}
