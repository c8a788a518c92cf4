// The conversion: one three-component record into one comma-separated table.
#pragma once

#include <cstdint>

inline constexpr std::int32_t CAPACITY = 33000; // samples per component
inline constexpr std::int32_t NAME_LEN = 80;

void MAIN__();

// One component pass over the file named by the 80-character `name` into `a`; gives nt.
std::int32_t read_component(char* name, float* a);

// The table of nt rows under the 80-character `name`.
void write_table(char* name, std::int32_t nt, float dt, float* x, float* y, float* z);

// One console line is one list-output statement; these put its items.
void put_text(const char* text, std::int32_t len);
void put_int(std::int32_t v);
void put_real(float v);
