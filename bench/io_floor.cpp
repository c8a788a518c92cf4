// The I/O floor of a whole run: reads the output name from the console and the three component
// files, and writes a file as large as the full table (33000 rows of 40 characters and a line
// end). Nothing else: the least time and memory any converter of the same files must spend.
#include <cstdio>
#include <cstring>

namespace {

constexpr long TABLE_BYTES = 33000L * 41;
char buffer[1 << 16];

} // namespace

int main() {
    char name[96];
    if (!std::fgets(name, sizeof name, stdin)) return 1;
    name[std::strcspn(name, "\r\n")] = '\0';

    const char* const components[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
    for (const char* component : components) {
        std::FILE* f = std::fopen(component, "r");
        if (!f) return 1;
        while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
        }
        std::fclose(f);
    }

    std::FILE* out = std::fopen(name, "w");
    if (!out) return 1;
    std::memset(buffer, ' ', sizeof buffer);
    for (long left = TABLE_BYTES; left > 0; left -= static_cast<long>(sizeof buffer)) {
        const auto n = static_cast<std::size_t>(
            left < static_cast<long>(sizeof buffer) ? left : sizeof buffer);
        if (std::fwrite(buffer, 1, n, out) != n) return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
