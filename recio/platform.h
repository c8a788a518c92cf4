// The few services the layer takes from the operating system beyond standard C++.
// A port touches this header and platform.cpp only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

// The process is single-threaded, so the streams are used without their locks.
inline int stream_getc(std::FILE* f) {
    return getc_unlocked(f);
}

// Where the C library's stream structure is known (glibc, unless the build asks for the portable
// streams), the hot paths reach into the stream's own buffer, under the same condition as its
// getc and putc macros: taking n bytes of the span is n stream_getc calls, and a copy into the
// free room is n putc calls. Elsewhere the span is empty and every write goes through the
// library.
struct byte_span {
    const char* begin;
    const char* end;
};

#if defined(__GLIBC__) && !defined(CDMG2CSV_PORTABLE_STREAMS)
#define RECIO_GLIBC_STREAMS 1
#endif

inline byte_span stream_buffered(std::FILE* f) {
#ifdef RECIO_GLIBC_STREAMS
    return {f->_IO_read_ptr, f->_IO_read_end};
#else
    (void)f;
    return {nullptr, nullptr};
#endif
}

// Consumes the span up to `to`, a position within the last span of the stream.
inline void stream_skip(std::FILE* f, const char* to) {
#ifdef RECIO_GLIBC_STREAMS
    f->_IO_read_ptr = const_cast<char*>(to);
#else
    (void)f, (void)to;
#endif
}

// The free room of the stream's buffer, which bytes may be put into before stream_commit hands
// them to the stream, as putc calls would; empty on the portable streams.
struct free_room {
    char* begin;
    char* end;
};

inline free_room stream_free_room(std::FILE* f) {
#ifdef RECIO_GLIBC_STREAMS
    return {f->_IO_write_ptr, f->_IO_write_end};
#else
    (void)f;
    return {nullptr, nullptr};
#endif
}

// Hands the bytes of the last free room up to `to` to the stream.
inline void stream_commit(std::FILE* f, char* to) {
#ifdef RECIO_GLIBC_STREAMS
    f->_IO_write_ptr = to;
#else
    (void)f, (void)to;
#endif
}

inline std::size_t stream_write(const char* p, std::size_t n, std::FILE* f) {
#ifdef RECIO_GLIBC_STREAMS
    if (f->_IO_write_end - f->_IO_write_ptr >= static_cast<std::ptrdiff_t>(n)) {
        std::memcpy(f->_IO_write_ptr, p, n);
        f->_IO_write_ptr += n;
        return n;
    }
    return fwrite_unlocked(p, 1, n, f);
#else
    return std::fwrite(p, 1, n, f);
#endif
}

// What tells one file from another, whatever path names it.
struct file_identity {
    unsigned long long device;
    unsigned long long inode;
    bool operator==(const file_identity&) const = default;
};

// The operating-system calls. They have C linkage, so that the linker knows each by its plain
// name, whatever the C library calls its stream type: a test replaces one by that name (the
// linker's --wrap), as the tests of the cuts make truncate_stream fail.
extern "C" {

// 1 when the stream is connected to a terminal.
int is_terminal(std::FILE* f);

// 0 when the name exists, else the operating-system error number of the test.
int name_exists(const char* name);

// Waits until the stream's descriptor has input, or its end, unless the stream holds bytes of
// its own or has no descriptor (a stream in memory). Where the stream's buffer cannot be seen (the
// portable streams) it is taken as empty: true of the console, which is read once.
void wait_for_input(std::FILE* f);

// 0 and the identity of the stream's file, or the error number when the system cannot tell it.
int stream_identity(std::FILE* f, file_identity* id);

// 0 and the identity of the named file (links followed), or the error number of the look-up
// (ENOENT when no file has that name).
int name_identity(const char* name, file_identity* id);

// Cuts the stream's file to its first `size` bytes in place; 0 or an error number.
int truncate_stream(std::FILE* f, long size);

// Takes the exclusive advisory lock on the stream's file, held until the file is closed, when no
// other process holds it; false when another does. A file system without such locks leaves the
// file unlocked, and that counts as taken.
bool lock_stream_now(std::FILE* f);

// Waits for that lock.
void lock_stream(std::FILE* f);

// Keeps the process from leaving a core file when it aborts.
void forbid_core_file();

// Installs a handler that stays installed, after which an interrupted write goes on; returns 1
// when the signal was being ignored before.
int install_handler(int sig, void (*handler)(int));

} // extern "C"
