// The layer's own failure numbers and their messages. A failure travels as a number: below
// FIRST_FAILURE the operating system's error number, from FIRST_FAILURE to LAST_FAILURE one of the
// layer's own, whose message is F_err[n - FIRST_FAILURE], and -1 the end of file. The numbers are
// the system's, which callers may test, so they stay as they are, those the layer never gives
// included.
#pragma once

#include <cstdint>
#include <iterator>

inline constexpr std::int32_t ERR_FORMAT = 100;
inline constexpr std::int32_t ERR_UNIT_NUMBER = 101;
inline constexpr std::int32_t ERR_FORMATTED_IO = 102;
inline constexpr std::int32_t ERR_UNFORMATTED_IO = 103;
inline constexpr std::int32_t ERR_DIRECT_IO = 104;
inline constexpr std::int32_t ERR_SEQUENTIAL_IO = 105;
inline constexpr std::int32_t ERR_BACKSPACE = 106;
inline constexpr std::int32_t ERR_NULL_NAME = 107;
inline constexpr std::int32_t ERR_STAT = 108;
inline constexpr std::int32_t ERR_NOT_CONNECTED = 109;
inline constexpr std::int32_t ERR_OFF_END = 110;
inline constexpr std::int32_t ERR_TRUNCATION = 111;
inline constexpr std::int32_t ERR_LIST_INPUT = 112;
inline constexpr std::int32_t ERR_NO_SPACE = 113;
// The message of ERR_NOT_CONNECTED again, under the number a formatted statement's start gives.
inline constexpr std::int32_t ERR_STATEMENT_NOT_CONNECTED = 114;
inline constexpr std::int32_t ERR_UNEXPECTED_CHARACTER = 115;
inline constexpr std::int32_t ERR_LOGICAL_INPUT = 116;
inline constexpr std::int32_t ERR_VARIABLE_TYPE = 117;
inline constexpr std::int32_t ERR_NAMELIST_NAME = 118;
inline constexpr std::int32_t ERR_NOT_IN_NAMELIST = 119;
inline constexpr std::int32_t ERR_NO_END_RECORD = 120;
inline constexpr std::int32_t ERR_VARIABLE_COUNT = 121;
inline constexpr std::int32_t ERR_SCALAR_SUBSCRIPT = 122;
inline constexpr std::int32_t ERR_ARRAY_SECTION = 123;
inline constexpr std::int32_t ERR_SUBSTRING_BOUNDS = 124;
inline constexpr std::int32_t ERR_SUBSCRIPT_BOUNDS = 125;
inline constexpr std::int32_t ERR_CANT_READ = 126;
inline constexpr std::int32_t ERR_CANT_WRITE = 127;
inline constexpr std::int32_t ERR_NEW_FILE_EXISTS = 128;
inline constexpr std::int32_t ERR_CANT_APPEND = 129;
inline constexpr std::int32_t ERR_RECORD_NUMBER = 130;
inline constexpr std::int32_t ERR_RECURSION = 131;
inline constexpr std::int32_t ERR_TEMP_NAME = 132;

inline constexpr std::int32_t FIRST_FAILURE = ERR_FORMAT;
inline constexpr std::int32_t LAST_FAILURE = ERR_TEMP_NAME;

// The messages, in the order of the numbers.
inline constexpr const char* F_err[] = {
    "error in format",                        // ERR_FORMAT
    "illegal unit number",                    // ERR_UNIT_NUMBER
    "formatted io not allowed",               // ERR_FORMATTED_IO
    "unformatted io not allowed",             // ERR_UNFORMATTED_IO
    "direct io not allowed",                  // ERR_DIRECT_IO
    "sequential io not allowed",              // ERR_SEQUENTIAL_IO
    "can't backspace file",                   // ERR_BACKSPACE
    "null file name",                         // ERR_NULL_NAME
    "can't stat file",                        // ERR_STAT
    "unit not connected",                     // ERR_NOT_CONNECTED
    "off end of record",                      // ERR_OFF_END
    "truncation failed in endfile",           // ERR_TRUNCATION
    "incomprehensible list input",            // ERR_LIST_INPUT
    "out of free space",                      // ERR_NO_SPACE
    "unit not connected",                     // ERR_STATEMENT_NOT_CONNECTED
    "read unexpected character",              // ERR_UNEXPECTED_CHARACTER
    "bad logical input field",                // ERR_LOGICAL_INPUT
    "bad variable type",                      // ERR_VARIABLE_TYPE
    "bad namelist name",                      // ERR_NAMELIST_NAME
    "variable not in namelist",               // ERR_NOT_IN_NAMELIST
    "no end record",                          // ERR_NO_END_RECORD
    "variable count incorrect",               // ERR_VARIABLE_COUNT
    "subscript for scalar variable",          // ERR_SCALAR_SUBSCRIPT
    "invalid array section",                  // ERR_ARRAY_SECTION
    "substring out of bounds",                // ERR_SUBSTRING_BOUNDS
    "subscript out of bounds",                // ERR_SUBSCRIPT_BOUNDS
    "can't read file",                        // ERR_CANT_READ
    "can't write file",                       // ERR_CANT_WRITE
    "'new' file exists",                      // ERR_NEW_FILE_EXISTS
    "can't append to file",                   // ERR_CANT_APPEND
    "non-positive record number",             // ERR_RECORD_NUMBER
    "I/O started while already doing I/O",    // ERR_RECURSION
    "Temporary file name (TMPDIR?) too long", // ERR_TEMP_NAME
};
static_assert(std::size(F_err) == LAST_FAILURE - FIRST_FAILURE + 1);

// Outside the table: list output given an item type it has no renderer for, a fault of the
// calling program rather than of a file. No message stands for the number, so the fatal report
// reads "unknown type in lio: illegal error number 204", its context naming the fault.
inline constexpr std::int32_t ERR_UNKNOWN_ITEM_TYPE = 204;
