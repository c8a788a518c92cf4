// Writes a full-capacity record into a folder: the three component files under their fixed
// names, each 32 header records, 4125 data records and a final empty line, so that the
// converter writes 33000 rows. Another count of data records per file may be given.
//
// usage: make_full_record FOLDER [RECORDS]
#include "full_record.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int records = argc == 3 ? std::atoi(argv[2]) : DATA_RECORDS;
    if (argc < 2 || argc > 3 || records < 0) {
        std::fputs("usage: make_full_record FOLDER [RECORDS]\n", stderr);
        return 2;
    }
    for (int c = 0; c < 3; ++c) {
        const std::string path = std::string(argv[1]) + "/" + COMPONENT_NAMES[c];
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        for (int k = 1; k <= HEADER_RECORDS; ++k)
            std::fprintf(f, "%s\n", header_record(c, k, records).c_str());
        for (int k = 0; k < records; ++k)
            std::fprintf(f, "%s\n", data_record(c, k).c_str());
        std::fputs("\n", f);
        if (std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
