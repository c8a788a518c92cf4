// The process entry of v2csv: published strong-motion records to a table.
#include <cstdio>
#include <string_view>

namespace {

const char usage[] = "Usage: v2csv [OPTIONS] FILE [FILE...]\n";

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        std::fputs("v2csv " V2CSV_VERSION "\n", stdout);
        return 0;
    }
    std::fputs(usage, argc > 1 && std::string_view(argv[1]) == "--help" ? stdout : stderr);
    return argc > 1 && std::string_view(argv[1]) == "--help" ? 0 : 2;
}
