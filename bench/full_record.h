// A full-capacity three-component record: 32 header records and 4125 data records of eight
// "%10.4f" samples per component, the most the converter keeps. The same records feed the
// micro-benchmarks and the whole-run benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int HEADER_RECORDS = 32;
inline constexpr int DATA_RECORDS = 4125;
inline constexpr const char* COMPONENT_NAMES[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};

inline std::string header_record(int component, int k, int data_records = DATA_RECORDS) {
    char text[96];
    if (k == 6)
        std::snprintf(text, sizeof text, "Kimo Pt. Station  Chan %d: %s", component + 1,
                      component == 2   ? "Up"
                      : component == 1 ? "270 Deg"
                                       : "0 Deg");
    else if (k == 31)
        std::snprintf(text, sizeof text, "%6d points of accel data equally spaced at .005 sec",
                      data_records * 8);
    else
        std::snprintf(text, sizeof text, "Header record %2d of the strong-motion record", k);
    return text;
}

// Samples of varied magnitude, from 1e-4 to nearly 1e4, both signs, each a fixed function of
// its place, so that every run reads the same record.
inline std::string data_record(int component, int k) {
    std::string record;
    for (int j = 0; j < 8; ++j) {
        std::uint32_t h = static_cast<std::uint32_t>((component * DATA_RECORDS + k) * 8 + j);
        h = (h ^ (h >> 16)) * 0x45d9f3bu;
        h = (h ^ (h >> 16)) * 0x45d9f3bu;
        h ^= h >> 16;
        const int magnitude = static_cast<int>(h % 8) - 4;
        double v = static_cast<double>((h >> 3) % 99999) / 10000.0;
        for (int m = 0; m < magnitude; ++m)
            v *= 10;
        for (int m = 0; m > magnitude; --m)
            v /= 10;
        if (v > 9999.9999) v /= 10;
        if ((h >> 31) & 1) v = -v;
        char field[32];
        std::snprintf(field, sizeof field, "%10.4f", v);
        record += field;
    }
    return record;
}
