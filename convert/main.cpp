// The process entry: the conventional options answered, or the layer prepared and the run.
#include "convert.h"

#include "../recio/recio.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const char usage[] =
    "Usage: cdmg2csv [--help | --version]\n"
    "Converts one three-component CDMG-type strong-motion acceleration record into one CSV\n"
    "table. Reads KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt in the current folder, asks\n"
    "for the name of the output file (one console line, at most 80 characters), and writes\n"
    "one row per sample: the time at 0.005 s and the three accelerations, three decimals\n"
    "each. Every other argument is ignored.\n"
    "Manual: man cdmg2csv (man -l man/cdmg2csv.1 in the source tree). Many records at once\n"
    "and plots: tools/convert-records and tools/plot-table in the source tree.\n";

// The conventional options, as the first argument; false for a run.
bool answer_option(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h")
        std::fputs(usage, stdout);
    else if (option == "--version")
        std::fputs("cdmg2csv " CDMG2CSV_VERSION "\n", stdout);
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    open_standard_streams();
    if (answer_option(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    f_setarg(argc, argv);
    // Registered before a signal can be handled: a handler's exit would wait forever for the
    // registration under way.
    std::atexit(f_exit);
    f_setsig();
    f_init();
    MAIN__();
    return 0;
}
