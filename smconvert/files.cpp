// Every operating-system call of smconvert: the input read whole, the outputs through temporaries,
// the signals that would end a run in the middle.
#include "files.h"

#include "join.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace smconvert {

namespace {

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_STATUS_BASE = 128;
constexpr mode_t NEW_FILE_MODE = 0666; // less the umask, as any program creates a file
constexpr std::size_t READ_BLOCK = 1 << 16;

// The temporaries of the outputs, for the signal handler: made, with their names, before any
// exists, and each name fixed before its flag is set.
struct temporary {
    std::string name;
    volatile std::sig_atomic_t exists = 0;
};
// Never freed: a signal may come while the process exits, after its static objects are gone.
temporary* volatile temporaries = nullptr;
volatile std::sig_atomic_t temporary_count = 0;

// One slot an output, all made before the handler can look at them.
void make_temporary_slots(std::size_t count) {
    temporary_count = 0;
    delete[] temporaries;
    temporaries = new temporary[count];
    temporary_count = static_cast<std::sig_atomic_t>(count);
}

void remove_temporaries() {
    for (std::sig_atomic_t i = 0; i < temporary_count; ++i)
        if (temporaries[i].exists) {
            ::unlink(temporaries[i].name.c_str());
            temporaries[i].exists = 0;
        }
}

extern "C" void end_on_signal(int sig) {
    for (std::sig_atomic_t i = 0; i < temporary_count; ++i)
        if (temporaries[i].exists) ::unlink(temporaries[i].name.c_str());
    ::_exit(SIGNAL_STATUS_BASE + sig);
}

[[noreturn]] void fail(const std::string& file, std::string doing, int error) {
    remove_temporaries();
    throw io_failure{file, std::move(doing), error};
}

// A name in the output's own folder, so that the rename is one step of that file system; short,
// so that it fits wherever the output's name fits.
std::string temporary_name(const std::string& name, std::size_t index) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    return join(
        {folder, ".smconvert-", std::to_string(::getpid()), "-", std::to_string(index), ".tmp"});
}

// An existing output that is not a regular file (a device, a folder) is never replaced.
void check_replaceable(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(name, "is not a regular file; choose another name", 0);
}

void write_all(int fd, std::string_view text, const std::string& name) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            fail(name, "cannot write it", error);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_temporary(const output& out, std::size_t index) {
    std::string& temporary = temporaries[index].name;
    temporary = temporary_name(out.name, index);
    temporaries[index].exists = 1;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run of the same process number that was killed outright.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    }
    if (fd < 0) {
        temporaries[index].exists = 0;
        fail(out.name, "cannot create it", errno);
    }
    write_all(fd, out.text, out.name);
    if (::close(fd) != 0) fail(out.name, "cannot write it", errno);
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

void put_in_place(const output& out, std::size_t index) {
    if (out.remove) {
        if (::unlink(out.name.c_str()) != 0 && errno != ENOENT)
            fail(out.name, "cannot remove it", errno);
        return;
    }
    if (::rename(temporaries[index].name.c_str(), out.name.c_str()) != 0)
        fail(out.name, "cannot put it in place", errno);
    temporaries[index].exists = 0;
}

// Reads the open file into `text` until its end or until `limit` bytes are in; closes it.
void read_into(int fd, const std::string& name, byte_buffer& text, std::size_t limit) {
    while (text.view().size() < limit) {
        const std::size_t left = limit - text.view().size();
        const std::size_t want = text.spare() ? text.spare() : READ_BLOCK;
        const std::size_t room = want < left ? want : left;
        char* const p = text.room(room);
        const ssize_t n = ::read(fd, p, room);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw io_failure{name, "cannot read it", error};
        }
        text.commit(p + n);
    }
    ::close(fd);
}

// "-" is standard input, read through a descriptor of its own, which the read closes.
int open_to_read(const std::string& name) {
    const int fd = name == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw io_failure{name, "cannot open it", errno};
    return fd;
}

} // namespace

byte_buffer read_whole_file(const std::string& name) {
    const int fd = open_to_read(name);
    // Room for the whole file and one byte more, so that the read that finds its end needs no
    // more room; a file that grows meanwhile is read to its end all the same.
    struct stat st;
    const std::size_t size =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    byte_buffer text(size + 1 < READ_BLOCK ? READ_BLOCK : size + 1);
    read_into(fd, name, text, SIZE_MAX);
    return text;
}

byte_buffer read_file_head(const std::string& name, std::size_t limit) {
    const int fd = open_to_read(name);
    byte_buffer head(limit);
    read_into(fd, name, head, limit);
    return head;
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
    for (const output& out : outputs)
        check_replaceable(out.name);
    make_temporary_slots(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!outputs[i].remove) write_temporary(outputs[i], i);
    const signals_held held;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        put_in_place(outputs[i], i);
}

} // namespace smconvert
