// Runs a program once as a whole process and prints its wall time in microseconds and its own
// peak memory (the high-water mark of its resident set, VmHWM) in KiB. Its standard input is
// this one's; its standard output goes to /dev/null. Timing inside the parent keeps the cost of a
// separate clock process out of the measurement.
//
// The peak is read from /proc at the child's exit, which the child stops for under ptrace: the
// maximum resident set size of wait4 would not do, since on Linux it starts from the memory the
// child shared with this process before its exec.
//
// usage: time_run PROGRAM [ARGUMENT...]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: time_run PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) start_child(argv + 1);

    // The first stop is the exec; from there on the child stops once more, at its exit.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        std::fputs("time_run: the program did not start\n", stderr);
        return 1;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    long kib = -1;
    for (int signal = 0;;) {
        ptrace(PTRACE_CONT, pid, nullptr, signal);
        if (waitpid(pid, &status, 0) != pid) {
            std::perror("waitpid");
            return 1;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        signal = 0;
        if (is_exit_stop(status))
            kib = peak_kib(pid);
        else
            signal = WSTOPSIG(status); // a signal of the child's own, handed on
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long long us =
        (end.tv_sec - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
    std::printf("%lld %ld\n", us, kib);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
