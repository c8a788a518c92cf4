// Runs a program once as a whole process and prints its wall time in microseconds and its minor
// page faults (wait4's count of the memory the process touched first), or with --peak its own
// peak memory (the high-water mark of its resident set, VmHWM) in KiB. Its
// standard input is this one's; its standard output goes to /dev/null. Timing inside the parent
// keeps the cost of a separate clock process out of the measurement.
//
// The peak is read from /proc at the child's exit, which the child stops for under ptrace: the
// maximum resident set size of wait4 would not do, since on Linux it starts from the memory the
// child shared with this process before its exec. The stops cost the time of two switches to
// this process and back, so a timed run is not traced.
//
// usage: time_run [--peak] PROGRAM [ARGUMENT...]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// Prints the wall time of one run from its start to its end and its page faults; the run's
// success.
bool timed_run(char** argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const long long start = now_us();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
        std::perror(argv[0]);
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        return false;
    }
    std::printf("%lld %ld\n", now_us() - start, usage.ru_minflt);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child: traced from its exec on, its output silenced.
[[noreturn]] void start_child(char** argv) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execv(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
}

// VmHWM of a process, in KiB; -1 when it cannot be read.
long peak_kib(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

bool is_exit_stop(int status) {
    return WIFSTOPPED(status) && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
}

// Prints the peak memory of one traced run; the run's success.
bool traced_run(char** argv) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return false;
    }
    if (pid == 0) start_child(argv);

    // The first stop is the exec; from there on the child stops once more, at its exit.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        std::fputs("time_run: the program did not start\n", stderr);
        return false;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    long kib = -1;
    for (int signal = 0;;) {
        ptrace(PTRACE_CONT, pid, nullptr, signal);
        if (waitpid(pid, &status, 0) != pid) {
            std::perror("waitpid");
            return false;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        signal = 0;
        if (is_exit_stop(status))
            kib = peak_kib(pid);
        else
            signal = WSTOPSIG(status); // a signal of the child's own, handed on
    }
    std::printf("%ld\n", kib);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool peak = argc > 1 && std::strcmp(argv[1], "--peak") == 0;
    if (argc < 2 + peak) {
        std::fputs("usage: time_run [--peak] PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    return (peak ? traced_run(argv + 2) : timed_run(argv + 1)) ? 0 : 1;
}
