// The unit table, the state of the statement in progress, and the start of the layer.
#include "fio.h"
#include "platform.h"

#include <cerrno>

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
bool f__rest_text;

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
    if (f__init & IN_PROGRESS) f__fatal(131, "I/O recursion");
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
