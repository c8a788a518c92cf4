// The record I/O layer as its callers see it: control records and statement operations.
// Every operation returns 0, -1 for end of file, or a positive failure number; a failure the
// control record did not ask for ends the process through the fatal report.
#pragma once

#include <cstdint>

// Control record of one data-transfer statement.
struct cilist {
    std::int32_t err; // hand failures back instead of reporting them
    std::int32_t unit;
    std::int32_t end;   // hand end of file back
    const char* format; // layout text; null for list-directed statements
    std::int32_t rec;   // 0: sequential
};

// Control record of an open.
struct olist {
    std::int32_t err;
    std::int32_t unit;
    const char* file;
    std::int32_t filelen;
    const char* stat;
    const char* access;
    const char* form;
    std::int32_t recl;
    const char* blank;
};

// Control record of a close.
struct cllist {
    std::int32_t err;
    std::int32_t unit;
    const char* stat;
};

// List-output item type codes.
inline constexpr std::int32_t TYINT = 3;
inline constexpr std::int32_t TYREAL = 4;
inline constexpr std::int32_t TYCHAR = 9;

// Start, arguments, files, stop. The process opens each closed descriptor of the three
// standard streams on the null device before anything else, so that no file it opens takes a
// standard stream's place and receives the console or a report.
void open_standard_streams();
void f_init();
void f_setarg(std::int32_t argc, char** argv);
void f_setsig();
std::int32_t f_open(const olist* a);
std::int32_t f_clos(const cllist* a);
void f_exit();
[[noreturn]] void s_stop(const char* text, std::int32_t len);

// Refuses an open before anything is opened: the fatal report "open: message", naming the file.
[[noreturn]] void f__refuse_open(const olist* a, const char* message);

// The fatal report with a message of the layer's own: "context: message", then the state.
[[noreturn]] void f__fatal_message(const char* context, const char* message);

// One line on the error stream, after the console output so far.
void f__warn(const char* line);

// Formatted transfers: start, one do_fio per item, end.
std::int32_t s_rsfe(const cilist* a);
std::int32_t e_rsfe();
// Whether the last formatted read's record went on past its fields with more than blanks.
bool f__rest_skipped();
std::int32_t s_wsfe(const cilist* a);
std::int32_t e_wsfe();
std::int32_t do_fio(const std::int32_t* number, char* ptr, std::int32_t len);
// The same for an array section of `number` items, with the count of items completed in `done`.
std::int32_t do_fio_section(std::int32_t number, char* ptr, std::int32_t len, std::int32_t* done);

// Many formatted statements of one control record in one call: as `statements` times the start,
// a section of `items` items of length len (taken in turn from ptr) and the end, until one of
// these gives a status other than 0.
struct statements_done {
    std::int32_t statements; // ended with status 0
    std::int32_t items;      // items of the next statement completed before it stopped
    std::int32_t status;     // of the operation that stopped the run; 0 when all ran
};
statements_done rsfe_statements(const cilist* a, std::int32_t statements, std::int32_t items,
                                char* ptr, std::int32_t len);
statements_done wsfe_statements(const cilist* a, std::int32_t statements, std::int32_t items,
                                char* ptr, std::int32_t len);

// List-directed transfers.
std::int32_t s_rsle(const cilist* a);
std::int32_t e_rsle();
std::int32_t s_wsle(const cilist* a);
std::int32_t do_lio(const std::int32_t* type, const std::int32_t* number, char* ptr,
                    std::int32_t len);
std::int32_t e_wsle();
