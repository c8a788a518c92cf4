// The few services the layer takes from the operating system beyond standard C++.
// A port touches this header and platform.cpp only.
#pragma once

#include <cstddef>
#include <cstdio>

// The process is single-threaded, so the streams are used without their locks.
inline int stream_getc(std::FILE* f) { return getc_unlocked(f); }
inline std::size_t stream_write(const char* p, std::size_t n, std::FILE* f) {
    return fwrite_unlocked(p, 1, n, f);
}

// 1 when the stream is connected to a terminal.
int is_terminal(std::FILE* f);

// 0 when the name exists, else the operating-system error number of the test.
int name_exists(const char* name);

// Cuts the stream's file to its first `size` bytes in place; 0 or an error number.
int truncate_stream(std::FILE* f, long size);

// Installs a handler; returns 1 when the signal was being ignored before.
int install_handler(int sig, void (*handler)(int));
