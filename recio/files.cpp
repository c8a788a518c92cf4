// Whole files: open, close with the cut of a file last written, and the switches of a unit
// between reading and writing.
#include "fio.h"
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
void name_for_report(const olist* a, unit_rec* b, const char* name) {
    if (a->filelen >= f__buflen) f__bufadj(a->filelen, 0);
    std::memcpy(f__buf, name, std::strlen(name) + 1);
    b->name = f__buf;
}

std::int32_t open_failed(const olist* a, unit_rec* b, const char* name, std::int32_t n,
                         const char* context = "open", bool system = false) {
    name_for_report(a, b, name);
    std::int32_t handed_back = system ? err__sys(a->err, n, context) : err__fl(a->err, n, context);
    b->name = nullptr;
    return handed_back;
}

bool is_old(const file_identity& id) {
    for (const file_identity& old : f__old_files)
        if (old == id) return true;
    return false;
}

// Whether the name reaches a file read as an input (its name, another path to it, a link):
// EEXIST when it does, 0 when it does not or no file has that name, else the error number of
// a look-up that could not tell.
int old_file_check(const char* name) {
    file_identity id;
    const int n = name_identity(name, &id);
    if (n) return n == ENOENT ? 0 : n;
    return is_old(id) ? EEXIST : 0;
}

// Writing to a file that was read as an input would destroy the input. A caller that asks for
// failures gets the system's number for a file that exists.
std::int32_t open_refused(const olist* a, unit_rec* b, const char* name) {
    if (a->err) return open_failed(a, b, name, EEXIST);
    f__refuse_open(a, "would overwrite a component file");
}

// Tries update, then reading, then (unless the file must exist) writing from empty. A file that
// must exist is an input and is only read: the layer never writes to it, and open for update a
// pipe would be its own writer and never see its end.
std::FILE* open_stream(unit_rec* b, bool old) {
    if (!old) {
        if (std::FILE* f = std::fopen(b->name, f__w_mode[b->formatted + 2])) return f;
    }
    if (std::FILE* f = std::fopen(b->name, f__r_mode[b->formatted])) {
        b->rw = 1;
        return f;
    }
    if (old) return nullptr;
    if (std::FILE* f = std::fopen(b->name, f__w_mode[b->formatted])) {
        b->rw = 2; // and written, once the file is held (hold_for_writing)
        return f;
    }
    return nullptr;
}

// Cuts the stream's file after the stream's position, where the file goes on past it, and
// leaves the stream at that position; 0 or the error number of the step that failed. A stream
// without positions (a pipe, a terminal) is left as it is. After a failure the position is not
// known, and nothing may be written.
int cut_after_position(std::FILE* f) {
    const long p = std::ftell(f);
    if (p < 0) return errno == ESPIPE ? 0 : errno;
    if (std::fseek(f, 0, SEEK_END) != 0) return errno;
    const long e = std::ftell(f);
    if (e < 0) return errno;
    const int cut = p < e ? truncate_stream(f, p) : 0;
    if (std::fseek(f, p, SEEK_SET) != 0) return errno;
    return cut;
}

// One run writes a file at a time: a second one says so and waits until the first has closed
// it; a signal ends the wait at once, with the file closed unchanged.
void take_lock(const unit_rec* b) {
    if (lock_stream_now(b->stream)) return;
    char line[NAME_MAX_LEN + 64];
    std::snprintf(line, sizeof line, "%s: waiting for another run to finish writing it", b->name);
    f__warn(line);
    lock_stream(b->stream);
}

// A file that the open emptied counts as written only once it is held; it may have received
// another run's table meanwhile, so it is cut again where writing starts; 0 or the error number
// of that cut.
int hold_for_writing(unit_rec* b) {
    take_lock(b);
    if (b->rw != 2) return 0;
    const stream_step step;
    if (const int n = cut_after_position(b->stream)) return n;
    b->wrote = 1;
    return 0;
}

// Closes the stream of an open that fails before the unit is connected.
void let_go(std::FILE* f, unit_rec* b) {
    std::fclose(f);
    std::free(b->name);
}

// Takes the stream off a unit whose open failed after it was made.
void disconnect(unit_rec* b) {
    const stream_step step;
    std::fclose(b->stream);
    b->stream = nullptr;
    std::free(b->buffer);
    b->buffer = nullptr;
    std::free(b->name);
    b->name = nullptr;
}

// Makes the open's stream and connects it, all while signals are held: a signal's ending closes
// every stream connected, and may not meet one half made; 0, or the status of a failure.
std::int32_t connect_stream(const olist* a, unit_rec* b, const char* name, bool old) {
    const stream_step step;
    b->name = strdup(name);
    if (!b->name) return open_failed(a, b, name, ERR_NO_SPACE, "no space");

    std::FILE* f = open_stream(b, old);
    if (!f) {
        const int n = errno;
        std::free(b->name);
        return open_failed(a, b, name, n, "open", true);
    }
    // What is guarded is the file opened, whatever its name led to when it was looked up: another
    // process may rename or link files in the folder meanwhile. An input whose identity cannot be
    // told could not be guarded against being overwritten, nor an output told from an input.
    file_identity id{};
    if (const int n = stream_identity(f, &id)) {
        let_go(f, b);
        return open_failed(a, b, name, n, "open", true);
    }
    if (!old && is_old(id)) {
        let_go(f, b);
        return open_refused(a, b, name);
    }
    // Files pass through the stream in large blocks: a few system calls for a whole table.
    b->buffer = static_cast<char*>(std::malloc(STREAM_BUFFER));
    if (b->buffer) std::setvbuf(f, b->buffer, _IOFBF, STREAM_BUFFER);
    b->stream = f;
    if (old && !is_old(id)) f__old_files.push_back(id);
    return 0;
}

// A unit connected for reading only is reopened for update at the same position. Its name may
// lead to another file by now: only the file that was opened may be written.
bool reopen_for_update(unit_rec* x) {
    if (!x->name) return false;
    long pos = 0;
    {
        const stream_step step;
        file_identity opened{};
        pos = std::ftell(x->stream);
        if (pos < 0 || stream_identity(x->stream, &opened) != 0) return false;
        x->stream = std::freopen(x->name, f__w_mode[x->formatted + 2], x->stream);
        file_identity reopened{};
        if (!x->stream || stream_identity(x->stream, &reopened) != 0 || reopened != opened)
            return false;
    }
    take_lock(x); // the reopening let go of it
    const stream_step step;
    x->rw = 3;
    return std::fseek(x->stream, pos, SEEK_SET) == 0;
}

// Writing starts where the stream stands, and the file is cut there first: from the first
// record on it never holds old content after what is written.
bool start_writing(unit_rec* x) {
    const stream_step step;
    if (cut_after_position(x->stream) != 0) return false;
    x->wrote = 1;
    return true;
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
    if (n > 0) std::memcpy(out, field, static_cast<std::size_t>(n));
    out[n > 0 ? n : 0] = '\0';
}

// The state lines name the unit and the file as a failed open does.
void f__refuse_open(const olist* a, const char* message) {
    f__external = 1;
    if (static_cast<std::uint32_t>(a->unit) < MXUNIT) {
        f__curunit = &f__units[a->unit];
        char name[NAME_MAX_LEN];
        g_char(a->file, a->filelen, name);
        name_for_report(a, f__curunit, name);
    }
    f__fatal_message("open", message);
}

std::int32_t f_open(const olist* a) {
    if (f__init != STARTED) f_init();
    f__external = 1;
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT)
        return err__fl(a->err, ERR_UNIT_NUMBER, "open");
    unit_rec* b = &f__units[a->unit];
    f__curunit = b;
    if (b->stream) {
        const cllist close_first{a->err, a->unit, nullptr};
        if (std::int32_t n = f_clos(&close_first)) return n;
    }
    b->reclen = a->recl;
    b->formatted = a->form ? first_letter_is(a->form, 'f') : a->recl <= 0;

    char name[NAME_MAX_LEN];
    g_char(a->file, a->filelen, name);
    if (!*name) return open_failed(a, b, name, ERR_NULL_NAME);

    b->at_end = 0;
    b->wrote = 0;
    b->stream = nullptr;
    b->rw = 3;
    const bool old = first_letter_is(a->stat, 'o');
    if (old) {
        if (int n = name_exists(name)) return open_failed(a, b, name, n, "open", true);
    } else if (const int n = old_file_check(name)) {
        if (n == EEXIST) return open_refused(a, b, name);
        return open_failed(a, b, name, n, "open", true);
    }
    if (const std::int32_t n = connect_stream(a, b, name, old)) return n;
    if (!old) {
        if (const int n = hold_for_writing(b)) {
            disconnect(b);
            return open_failed(a, b, name, n, "open", true);
        }
    }
    b->seekable = f__canseek(b->stream);
    return 0;
}

// A failed cut fails the switch as a failed reopening does: nothing is written, and the file is
// left as the failed step left it.
std::int32_t f__nowwriting(unit_rec* x) {
    if ((x->rw & 2 || reopen_for_update(x)) && start_writing(x)) return 0;
    errno = ERR_CANT_WRITE;
    return 1;
}

std::int32_t f__nowreading(unit_rec* x) {
    const stream_step step;
    if (x->rw & 1) {
        x->wrote = 0;
        return 0;
    }
    const long pos = std::ftell(x->stream);
    if (x->name && pos >= 0) {
        std::FILE* f = std::freopen(x->name, f__w_mode[x->formatted + 2], x->stream);
        if (f) {
            x->rw = 3;
        } else {
            f = std::freopen(x->name, f__r_mode[x->formatted], x->stream);
            if (f) x->rw = 1;
        }
        x->stream = f;
        if (f && std::fseek(f, pos, SEEK_SET) == 0) {
            x->wrote = 0;
            return 0;
        }
    }
    errno = ERR_CANT_READ;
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
    if (std::fflush(f) != 0 && b->name) return err__sys(a->err, errno, "close");
    if (!b->name || !b->seekable) return 0;
    if (cut_after_position(f) != 0) {
        b->wrote = 0;
        return err__fl(a->err, ERR_TRUNCATION, "endfile");
    }
    return 0;
}

std::int32_t f_clos(const cllist* a) {
    if (f__init & IN_PROGRESS) return err__fl(a->err, ERR_RECURSION, "I/O recursion");
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT) return 0;
    const stream_step step;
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
                const std::int32_t n = err__sys(a->err, errno, "close");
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
