// Every operating-system call of smconvert: the inputs read as far as they need to be, the
// outputs put in place as one unit, the error stream, the signals that would end a run in the
// middle.
#include "files.h"

#include "join.h"
#include "scan/lines.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace smconvert {

namespace {

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_STATUS_BASE = 128;
constexpr int STATUS_FAILED = 1;
constexpr mode_t NEW_FILE_MODE = 0666; // less the umask, as any program creates a file
constexpr std::size_t READ_BLOCK = 1 << 16;
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp"; // a new output on its way
constexpr std::string_view KEPT_SUFFIX = ".old";      // an old output while the new one goes in
static_assert(TEMPORARY_SUFFIX.size() == KEPT_SUFFIX.size());

// ---- Reading ---------------------------------------------------------------------------------

// Reads once into the buffer's room, at most `most` bytes; false at the file's end.
bool read_some(int fd, const std::string& name, byte_buffer& bytes, std::size_t most) {
    for (;;) {
        const std::size_t room = std::min(bytes.spare() ? bytes.spare() : READ_BLOCK, most);
        char* const p = bytes.room(room);
        const ssize_t n = ::read(fd, p, room);
        if (n > 0) {
            bytes.commit(p + n);
            return true;
        }
        if (n == 0) return false;
        if (errno != EINTR) throw io_failure{name, "cannot read it", errno};
    }
}

// Where the last line of the text starts.
std::size_t last_line_start(std::string_view text) {
    const std::size_t lf = text.rfind('\n');
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// The message of a mapped input that shrinks under the reader (the system then signals SIGBUS):
// made before the mapping is read, so that the handler only writes it.
std::string shrunk_message;

extern "C" void end_on_shrunk_input(int) {
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, shrunk_message.data(), shrunk_message.size());
    ::_exit(STATUS_FAILED);
}

void on_bus_error(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

// ---- The temporaries, as the signal handler sees them ----------------------------------------

// Made, with their folders and names, before any exists, and each name fixed before its flag
// is set.
struct temporary {
    int folder = -1;
    std::string name; // in the folder
    volatile std::sig_atomic_t exists = 0;
};
// Never freed: a signal may come while the process exits, after its static objects are gone.
temporary* volatile temporaries = nullptr;
volatile std::sig_atomic_t temporary_count = 0;

void remove_temporaries() {
    for (std::sig_atomic_t i = 0; i < temporary_count; ++i)
        if (temporaries[i].exists) {
            ::unlinkat(temporaries[i].folder, temporaries[i].name.c_str(), 0);
            temporaries[i].exists = 0;
        }
}

extern "C" void end_on_signal(int sig) {
    for (std::sig_atomic_t i = 0; i < temporary_count; ++i)
        if (temporaries[i].exists)
            ::unlinkat(temporaries[i].folder, temporaries[i].name.c_str(), 0);
    ::_exit(SIGNAL_STATUS_BASE + sig);
}

// The signals wait while the outputs are put in place, so that they land together.
struct signals_held {
    sigset_t old;
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : HANDLED_SIGNALS)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
};

[[noreturn]] void fail(const std::string& file, std::string doing, int error) {
    throw io_failure{file, std::move(doing), error};
}

// ---- The outputs' places ---------------------------------------------------------------------

// A folder that outputs go into, open: every step in it is taken relative to it, so that the
// folder locked is the folder written.
struct open_folder {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// One output on its way into place.
struct placing {
    std::size_t folder = 0; // of the unit's folders
    std::string base;       // its name in the folder
    std::string kept;       // the old output's name while the new one is put in place
    bool existed = false;   // an old output is kept under `kept`
    bool placed = false;    // the new one is in place
};

// The outputs of a run and their folders, each folder open once however it is spelled.
struct unit {
    std::vector<open_folder> folders;
    std::vector<placing> places;
    std::vector<int> written; // each output's temporary while it is open; -1 else
    bool replacing = false;   // an existing output is replaced or removed

    unit() = default;
    ~unit() {
        for (const int fd : written)
            if (fd >= 0) ::close(fd);
        for (const open_folder& f : folders)
            ::close(f.fd);
    }
    unit(const unit&) = delete;
    unit& operator=(const unit&) = delete;
};

std::string folder_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name of another file in the folder of `name`, as the user spells that folder.
std::string beside(const std::string& name, std::string_view base) {
    const std::size_t slash = name.rfind('/');
    return join(
        {slash == std::string::npos ? "" : std::string_view(name).substr(0, slash + 1), base});
}

// ".NAME.PID.tmp": named after its output and its process, so that a later run tells whose it
// is.
std::string temporary_name(std::string_view base, std::string_view suffix) {
    return join({".", base, ".", std::to_string(::getpid()), suffix});
}

std::size_t folder_index(unit& u, const std::string& name) {
    const int fd = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(name, "cannot create it", errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail(name, "cannot create it", error);
    }
    for (std::size_t i = 0; i < u.folders.size(); ++i)
        if (u.folders[i].device == st.st_dev && u.folders[i].inode == st.st_ino) {
            ::close(fd);
            return i;
        }
    u.folders.push_back({fd, st.st_dev, st.st_ino});
    return u.folders.size() - 1;
}

// An existing output that is not a regular file (a device, a FIFO, a folder) is never
// replaced. Tells whether one exists, or may.
bool check_replaceable(const unit& u, const placing& p, const std::string& name) {
    struct stat st;
    if (p.base.empty() || p.base == "." || p.base == "..")
        fail(name, "is not a regular file; choose another name", 0);
    if (::fstatat(u.folders[p.folder].fd, p.base.c_str(), &st, 0) != 0) return errno != ENOENT;
    if (!S_ISREG(st.st_mode)) fail(name, "is not a regular file; choose another name", 0);
    return true;
}

// One slot an output, all made, with their folders and names, before the handler can look at
// them.
void make_temporary_slots(const unit& u) {
    temporary_count = 0;
    delete[] temporaries;
    temporary* const slots = new temporary[u.places.size()];
    for (std::size_t i = 0; i < u.places.size(); ++i) {
        slots[i].folder = u.folders[u.places[i].folder].fd;
        slots[i].name = temporary_name(u.places[i].base, TEMPORARY_SUFFIX);
    }
    temporaries = slots;
    temporary_count = static_cast<std::sig_atomic_t>(u.places.size());
}

void open_places(unit& u, const std::vector<output>& outputs) {
    for (const output& out : outputs) {
        placing& p = u.places.emplace_back();
        p.folder = folder_index(u, out.name);
        p.base = base_of(out.name);
        for (std::size_t i = 0; i + 1 < u.places.size(); ++i)
            if (u.places[i].folder == p.folder && u.places[i].base == p.base)
                fail(out.name,
                     join({"is the same file as ", outputs[i].name,
                           "; give each output a name of its own"}),
                     0);
        p.kept = temporary_name(p.base, KEPT_SUFFIX);
        if (check_replaceable(u, p, out.name)) u.replacing = true;
    }
    make_temporary_slots(u);
}

// The output that a failure in its folder names.
const std::string& first_output_in(const unit& u, const std::vector<output>& outputs,
                                   std::size_t folder) {
    std::size_t i = 0;
    while (u.places[i].folder != folder)
        ++i;
    return outputs[i].name;
}

// ---- The temporaries written -----------------------------------------------------------------

void write_all(int fd, std::string_view text, const std::string& name) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(name, "cannot write it", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

int create_temporary(temporary& t) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    t.exists = 1;
    int fd = ::openat(t.folder, t.name.c_str(), flags, NEW_FILE_MODE);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run of the same process number that was killed outright.
        ::unlinkat(t.folder, t.name.c_str(), 0);
        fd = ::openat(t.folder, t.name.c_str(), flags, NEW_FILE_MODE);
    }
    if (fd < 0) t.exists = 0;
    return fd;
}

// The output's bytes in its temporary, which stays open (`fd`, closed by the unit on a failure).
void write_temporary(const output& out, temporary& t, int& fd) {
    fd = create_temporary(t);
    if (fd < 0) fail(out.name, "cannot create it", errno);
    if (out.make)
        out.make([&](std::string_view block) { write_all(fd, block, out.name); });
    else
        write_all(fd, out.text, out.name);
}

// Synced to disk where it replaces an old output, so that a power cut after the rename cannot
// leave an empty file where the old one stood.
void close_temporary(const output& out, int& fd, bool sync) {
    if (sync && ::fsync(fd) != 0) fail(out.name, "cannot write it", errno);
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) fail(out.name, "cannot write it", errno);
}

// The last first, so that an output made as it is written can name the bytes of those after it
// (the metadata its table's); synced and closed in the order given.
void write_temporaries(unit& u, const std::vector<output>& outputs) {
    u.written.assign(outputs.size(), -1);
    for (std::size_t i = outputs.size(); i-- > 0;)
        if (!outputs[i].remove) write_temporary(outputs[i], temporaries[i], u.written[i]);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!outputs[i].remove) close_temporary(outputs[i], u.written[i], u.replacing);
}

// ---- The folders locked ----------------------------------------------------------------------

// A file system that takes no locks (NFS answers a folder's lock so) is written without one.
bool takes_no_locks(int error) {
    return error == ENOLCK || error == EBADF || error == EOPNOTSUPP || error == EINVAL;
}

// Each folder locked in the order of its identity, so that two runs that share folders take
// them in the same order and never wait for each other both. The locks go with the folders'
// descriptors.
void lock_folders(const unit& u, const std::vector<output>& outputs) {
    std::vector<std::size_t> order(u.folders.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const open_folder &x = u.folders[a], &y = u.folders[b];
        return x.device != y.device ? x.device < y.device : x.inode < y.inode;
    });
    for (const std::size_t f : order) {
        int locked;
        do
            locked = ::flock(u.folders[f].fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && !takes_no_locks(errno))
            fail(first_output_in(u, outputs, f), "cannot put it in place", errno);
    }
}

// ---- Stale temporaries -----------------------------------------------------------------------

// The process number of a temporary of the output `base` (".base.PID.tmp" or ".base.PID.old");
// 0 for any other name.
pid_t owner_of(std::string_view name, std::string_view base) {
    if (!name.starts_with('.') || name.size() <= base.size() + 2) return 0;
    name.remove_prefix(1);
    if (!name.starts_with(base) || name[base.size()] != '.') return 0;
    name.remove_prefix(base.size() + 1);
    if (!name.ends_with(TEMPORARY_SUFFIX) && !name.ends_with(KEPT_SUFFIX)) return 0;
    name.remove_suffix(TEMPORARY_SUFFIX.size());
    constexpr std::size_t MAX_PID_DIGITS = 9;
    if (name.empty() || name.size() > MAX_PID_DIGITS || name.front() == '0') return 0;
    pid_t pid = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool is_stale(const char* name, int folder, std::string_view base) {
    const pid_t pid = owner_of(name, base);
    if (pid == 0 || pid == ::getpid()) return false;
    if (::kill(pid, 0) == 0 || errno != ESRCH) return false; // a live run's
    struct stat st;
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// A temporary that a run killed outright left: its folder and name.
struct stale_temporary {
    int folder;
    std::string name;
    std::string_view base; // of its output
};

// What runs killed outright left of these outputs: the temporaries of processes that no longer
// exist, each a regular file (a link is never followed, another output's never touched). Found
// before the folders are locked, so that a large folder's listing does not hold the lock; a
// folder that cannot be listed keeps them.
std::vector<stale_temporary> find_stale_temporaries(const unit& u) {
    std::vector<stale_temporary> found;
    for (std::size_t f = 0; f < u.folders.size(); ++f) {
        const int fd = ::dup(u.folders[f].fd);
        DIR* const listing = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!listing) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(listing))
            for (const placing& p : u.places)
                if (p.folder == f && is_stale(entry->d_name, u.folders[f].fd, p.base))
                    found.push_back({u.folders[f].fd, entry->d_name, p.base});
        ::closedir(listing);
    }
    return found;
}

// Removed under the lock, each found stale once more: no run of these names can be making them.
void remove_stale_temporaries(const std::vector<stale_temporary>& found) {
    for (const stale_temporary& t : found)
        if (is_stale(t.name.c_str(), t.folder, t.base)) ::unlinkat(t.folder, t.name.c_str(), 0);
}

// ---- The outputs put in place ----------------------------------------------------------------

// Where the file system makes no second link to a file (EPERM), the old output is moved aside
// instead.
void keep_old_output(const unit& u, placing& p, const output& out) {
    const int fd = u.folders[p.folder].fd;
    int kept = ::linkat(fd, p.base.c_str(), fd, p.kept.c_str(), 0);
    if (kept != 0 && errno == EEXIST) {
        // Left by an earlier run of the same process number that was killed outright.
        ::unlinkat(fd, p.kept.c_str(), 0);
        kept = ::linkat(fd, p.base.c_str(), fd, p.kept.c_str(), 0);
    }
    if (kept != 0 && errno == EPERM) kept = ::renameat(fd, p.base.c_str(), fd, p.kept.c_str());
    if (kept == 0)
        p.existed = true;
    else if (errno != ENOENT)
        fail(out.name, out.remove ? "cannot remove it" : "cannot put it in place", errno);
}

void place(const unit& u, placing& p, const output& out, temporary& t) {
    const int fd = u.folders[p.folder].fd;
    if (out.remove) {
        // Moved aside already where the file system makes no second link.
        if (p.existed && ::unlinkat(fd, p.base.c_str(), 0) != 0 && errno != ENOENT)
            fail(out.name, "cannot remove it", errno);
        return;
    }
    if (::renameat(fd, t.name.c_str(), fd, p.base.c_str()) != 0)
        fail(out.name, "cannot put it in place", errno);
    t.exists = 0;
    p.placed = true;
}

// After a failure: each output as it was. The kept copy goes back over the new output (two
// links of one file rename to nothing, so the kept one is removed after; a kept copy that would
// not go back stays, the old output's last copy); a new output that had no old one goes.
void put_back(unit& u) {
    for (placing& p : u.places) {
        const int fd = u.folders[p.folder].fd;
        if (p.existed) {
            if (::renameat(fd, p.kept.c_str(), fd, p.base.c_str()) == 0)
                ::unlinkat(fd, p.kept.c_str(), 0);
        } else if (p.placed) {
            ::unlinkat(fd, p.base.c_str(), 0);
        }
        p.existed = p.placed = false;
    }
}

void sync_folders(const unit& u, const std::vector<output>& outputs) {
    for (std::size_t f = 0; f < u.folders.size(); ++f)
        if (::fsync(u.folders[f].fd) != 0)
            fail(first_output_in(u, outputs, f), "cannot put it in place", errno);
}

// The kept copies go once every output is in place. One that will not is left for the next run
// on these names, which removes it, and said.
void remove_kept(const unit& u, const std::vector<output>& outputs) {
    for (std::size_t i = 0; i < u.places.size(); ++i) {
        const placing& p = u.places[i];
        if (!p.existed || ::unlinkat(u.folders[p.folder].fd, p.kept.c_str(), 0) == 0) continue;
        const int error = errno;
        constexpr std::string_view what_then =
            "; the outputs are in place, and the next run on them removes it\n";
        write_error_stream(
            join({"smconvert: ", beside(outputs[i].name, p.kept),
                  ": cannot remove the old copy: ", std::strerror(error), what_then}));
    }
}

void put_in_place(unit& u, const std::vector<output>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
        keep_old_output(u, u.places[i], outputs[i]);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        place(u, u.places[i], outputs[i], temporaries[i]);
    if (u.replacing) sync_folders(u, outputs);
    remove_kept(u, outputs);
}

// ---- The error stream ------------------------------------------------------------------------

bool error_stream_closed = false;

} // namespace

input_file::input_file(const std::string& name, std::size_t head_bytes)
    : name_(name), bytes_(head_bytes) {
    // "-" is standard input, read through a descriptor of its own, which this one closes.
    fd_ = name == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                      : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw io_failure{name, "cannot open it", errno};
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::size_t>(st.st_size);
    try {
        while (bytes_.view().size() < head_bytes)
            if (!read_some(fd_, name_, bytes_, head_bytes - bytes_.view().size())) {
                ::close(fd_);
                fd_ = -1;
                break;
            }
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

input_file::~input_file() {
    if (map_) {
        ::munmap(map_, size_);
        on_bus_error(SIG_DFL);
    }
    if (fd_ >= 0) ::close(fd_);
}

std::string_view input_file::whole() {
    if (fd_ < 0) return bytes_.view(); // the head held all of it
    if (size_ > 0) {
        void* const map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (map != MAP_FAILED) {
            shrunk_message = join({"smconvert: ", name_,
                                   ": the file was cut short while it was read; convert it once "
                                   "nothing writes it\n"});
            on_bus_error(end_on_shrunk_input);
            map_ = map;
            return {static_cast<const char*>(map_), size_};
        }
    }
    // A pipe, a device, or a file that cannot be mapped: read on, but not beyond a line longer
    // than any record holds, which the reader refuses.
    std::size_t line_start = last_line_start(bytes_.view());
    while (bytes_.view().size() - line_start <= MAX_LINE_BYTES) {
        const std::size_t before = bytes_.view().size();
        if (!read_some(fd_, name_, bytes_, SIZE_MAX)) break;
        const std::size_t lf = bytes_.view().substr(before).rfind('\n');
        if (lf != std::string_view::npos) line_start = before + lf + 1;
    }
    return bytes_.view();
}

bool is_pipe_or_device(const std::string& name) {
    // A name under /dev or /proc stands for a stream or a device even where it leads to a
    // regular file, as /dev/stdin does when standard input is redirected from one.
    const std::string_view n = name;
    if (n.starts_with("/dev/") || n.starts_with("/proc/")) return true;
    struct stat st;
    return n != "-" && ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

void write_standard_output(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw io_failure{"-", "cannot write it", errno};
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void install_signal_handlers() {
    for (const int sig : HANDLED_SIGNALS) {
        struct sigaction action {};
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue; // as nohup and background jobs ask
        action.sa_handler = end_on_signal;
        sigemptyset(&action.sa_mask);
        for (const int other : HANDLED_SIGNALS)
            sigaddset(&action.sa_mask, other);
        sigaction(sig, &action, nullptr);
    }
}

void write_outputs(const std::vector<output>& outputs) {
    unit u;
    try {
        open_places(u, outputs);
        write_temporaries(u, outputs);
        const std::vector<stale_temporary> stale = find_stale_temporaries(u);
        // The locks wait for another run on these folders with the signals free, so that an
        // interrupt still ends the wait.
        lock_folders(u, outputs);
        const signals_held held;
        try {
            remove_stale_temporaries(stale);
            put_in_place(u, outputs);
        } catch (...) {
            put_back(u); // before a signal that waits can end the run
            throw;
        }
    } catch (...) {
        remove_temporaries();
        throw;
    }
}

void prepare_error_stream() {
    if (::fcntl(STDERR_FILENO, F_GETFD) != -1 || errno != EBADF) return;
    error_stream_closed = true;
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0 && fd != STDERR_FILENO) {
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
}

bool write_error_stream(std::string_view text) {
    if (text.empty()) return true;
    if (error_stream_closed) return false;
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
    bool written = true;
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    sigaction(SIGPIPE, &old, nullptr);
    return written;
}

void prefer_large_pages(const void* start, std::size_t bytes) {
    // The whole pages within the range; madvise wants the start of one.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t into_page = reinterpret_cast<std::uintptr_t>(start) % page;
    const std::size_t before = into_page == 0 ? 0 : page - into_page;
    if (bytes <= before) return;
    // madvise takes the memory as its own to advise on, hence the const taken away.
    char* const first = const_cast<char*>(static_cast<const char*>(start)) + before;
    ::madvise(first, (bytes - before) / page * page, MADV_HUGEPAGE);
}

} // namespace smconvert
