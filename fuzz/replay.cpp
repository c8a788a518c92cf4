// Runs the fuzz entry once on every file named, or on every file of every folder named, so that
// the normal test run replays a corpus (and a finding can be rerun under a debugger). It says
// nothing while the inputs pass; when one fails, it names that input after the failure's own
// report.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Present when the sanitizers are linked in: called when one of them ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

std::string failing_input; // the input being replayed, as the failure line gives it

void name_failing_input() {
    (void)!write(STDERR_FILENO, failing_input.data(), failing_input.size());
}

[[noreturn]] void name_and_die(int sig) {
    name_failing_input();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    _exit(128 + sig);
}

// Without the sanitizers, the signals of a crash or of a broken invariant name the input; with
// them, their own report comes first and then the death callback names it.
void name_the_input_on_failure() {
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(name_failing_input);
        std::signal(SIGABRT, name_and_die);
        return;
    }
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, name_and_die);
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fputs("usage: fuzz_replay FILE-OR-FOLDER...\n", stderr);
        return 2;
    }
    name_the_input_on_failure();
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        failing_input = "failing input: " + input.string() + "\n";
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
