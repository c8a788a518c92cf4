// Process-wide state of the record I/O layer. One statement is in progress at a time, and
// everything it works on lives here, so that every piece of shared state is visible in one place
// (the remembered walk's in script.h). All of it is defined in units.cpp.
#pragma once

#include "failures.h"
#include "platform.h"
#include "recio.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <vector>

// Puts the whole state back as the process starts with it, closing the files the layer opened:
// for tests and the fuzz targets, which run many conversions in one process.
void reset_layer();

// One connection of the unit table.
struct unit_rec {
    std::FILE* stream;      // null: not connected
    char* name;             // trimmed file name; null for the preconnected units
    std::int32_t reclen;    // 0: sequential
    std::int32_t seekable;  // 1 unless the stream is a terminal
    std::int32_t formatted; // 1: text connection
    std::int32_t rw;        // 1 reading, 2 writing, 3 both
    std::int32_t at_end;    // the end of the file has been met
    std::int32_t wrote;     // the last operation was a write
    char* buffer;           // the stream's buffer, owned by the record; null for the console
    int lost_errno;         // why the first write that no statement reported failed
};

inline constexpr int MXUNIT = 100;
extern unit_rec f__units[MXUNIT];

// Bits of f__init.
inline constexpr std::int32_t STARTED = 1;
inline constexpr std::int32_t IN_PROGRESS = 2;

extern std::int32_t f__init;
extern unit_rec* f__curunit;
extern std::FILE* f__cf;
extern const cilist* f__elist;
extern const char* f__fmtbuf;
extern std::int32_t f__fmtlen;
extern std::int32_t f__reading, f__sequential, f__formatted, f__external;
// The files opened with status "old": no open for writing may reach them.
extern std::vector<file_identity> f__old_files;

// Record state shared by formatted input, formatted output and list output.
extern std::int32_t f__recpos, f__cplus;
// The record buffer: the static area until a record needs more, then memory of its own.
inline constexpr std::int32_t STATIC_BUFLEN = 400;
extern char f__buf0[STATIC_BUFLEN];
extern char* f__buf;
extern std::int32_t f__buflen;
// The last end of a formatted read passed over more than blanks.
extern bool f__rest_text;
// Sets that mark as the end of a record does, for a record whose rest after its fields lies at
// [rest, line_end), its line end at line_end: a CR there is part of the line end.
void mark_rest(const char* rest, const char* line_end);

// One compiled layout operation.
struct syl {
    std::int32_t op;
    std::int32_t p1;
    union {
        std::int32_t i[2];
        const char* s;
    } p2;
};

// Operation codes of the compiled layout.
enum op_code : std::int32_t {
    op_group_open = 1,
    op_layout_end = 2,
    op_group_close = 3,
    op_repeat = 6,
    op_literal = 11,
    op_fixed = 23,
    op_exponent = 24,
    op_text = 31,
};

inline constexpr int SYLMX = 300;
inline constexpr int STKSZ = 10;
extern syl f__syl[SYLMX];
extern std::int32_t f__pc;
extern std::int32_t f__cnt[STKSZ], f__ret[STKSZ], f__cp, f__rp;

// The compiled layout is kept for the next statement of the same layout text: the text's
// address and its characters up to f__fmtlen. Every compile replaces it.
inline constexpr int KEPT_TEXT = 64;
struct kept_layout {
    const char* text; // null: nothing kept
    std::int32_t fmtlen;
    char chars[KEPT_TEXT];
};
extern kept_layout f__kept;

// Hook slots, filled by every statement start for its direction.
extern int (*f__getn)();
extern int (*f__doed)(const syl*, char*, std::int32_t);
extern int (*f__doned)(const syl*);
extern int (*f__doend)();
extern int (*f__dorevert)();

// Unit table, state and the status convention.
std::int32_t err__fl(std::int32_t flag, std::int32_t n, const char* context);
std::int32_t err__sys(std::int32_t flag, std::int32_t n, const char* context);
std::int32_t c_le(const cilist* a);

// Files, failures, signals.
[[noreturn]] void f__fatal(std::int32_t n, const char* context);
[[noreturn]] void f__fatal_sys(std::int32_t n, const char* context);
[[noreturn]] void sig_die(const char* text, int kill);
void f__flush_console();
[[noreturn]] void sig_end(int sig);

// A handled signal ends the run by writing out and closing the streams and freeing their buffers,
// which is sound only while no call of the allocator or of the C library's streams is under way.
// So every such call is made inside a step: a signal that arrives meanwhile waits in
// f__held_signal while f__stream_steps is above 0, and the step that ends last runs its ending.
// Once the process is ending the count never falls to 0 again.
extern volatile std::sig_atomic_t f__stream_steps;
extern volatile std::sig_atomic_t f__held_signal;

// From here on the process is ending: a signal that arrives now is held and never run, so that
// nothing starts a second ending in the middle of the first.
void begin_ending();

struct stream_step {
    stream_step() { f__stream_steps = f__stream_steps + 1; }
    ~stream_step() {
        // Only this code writes the count, so it is what was stored.
        const std::sig_atomic_t left = f__stream_steps - 1;
        f__stream_steps = left;
        if (left == 0 && f__held_signal) sig_end(f__held_signal);
    }
    stream_step(const stream_step&) = delete;
    stream_step& operator=(const stream_step&) = delete;
};
// Set once in a process: by the first fatal report (a second one aborts at once) and by the
// first closing at exit (a later one closes nothing).
extern int fatal_called;
extern bool closed_once;
std::int32_t f__nowwriting(unit_rec* x);
std::int32_t f__nowreading(unit_rec* x);
std::int32_t f__canseek(std::FILE* f);
void g_char(const char* field, std::int32_t len, char* out);
std::int32_t t_runc(const cllist* a);

// Layout compiler (layout_compile.cpp) and walk (walk.cpp).
std::int32_t begin_formatted(const cilist* a, std::int32_t reading);
int pars_f(const char* s);
void fmt_bg();
std::int32_t end_formatted();
// The state end_formatted leaves, for a statement that was carried out whole, its record end
// included, from its script.
void end_carried_out();

// Field editors, reached through the hooks.
int rd_F(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len);
int rd_AW(char* ptr, std::int32_t w, std::int32_t len);
void store_real(char* ptr, std::int32_t len, double v);
int wrt_F(const char* ptr, std::int32_t w, std::int32_t d, std::int32_t len);

// The fixed-point fields of a single-precision item that are built in one piece: d <= 3, w at
// most NARROW and a magnitude below 10^4 after rounding; the caller sees that no "+" is asked
// for. What such a field needs of its w and d is worked out once (plan_short_fixed, false for
// another w or d); put_short_fixed then puts the w columns at `field`, where SHORT_ROOM bytes may
// be written, since the piece may reach past the field, or gives false, with nothing written, for
// a value it does not take.
inline constexpr std::int32_t NARROW = 16;             // the widest field built in one piece
inline constexpr std::int32_t SHORT_ROOM = NARROW + 3; // the word of F16.0 starts in column 11
struct short_fixed {
    std::int32_t offset; // the column of the piece's first character: w - 5 - d
    double scale;        // 10^d
    double thousandths;  // 10^(3-d)
};
bool plan_short_fixed(std::int32_t w, std::int32_t d, short_fixed& plan);
bool put_short_fixed(char* field, const char* ptr, const short_fixed& plan);
// The literal at s (its delimiter first) stands for one character, s[1].
bool is_one_character_literal(const char* s);

// Record buffer and list-output line end.
void x_putc(int c);
void f__bufadj(std::int32_t n, std::int32_t keep);

// Room for n more characters of the record, filled by the caller.
inline char* x_reserve(std::int32_t n) {
    if (f__recpos + n > f__buflen) f__bufadj(f__recpos + n, f__recpos);
    char* p = f__buf + f__recpos;
    f__recpos += n;
    return p;
}
int f__putbuf(int c);
