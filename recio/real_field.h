// The real field on its own: w columns of text to a double by the field's rules, with no stream
// and no process-wide state, for any caller that holds its text in memory.
#pragma once

#include <cstdint>

// What a real field gave: its status (0; -1 for the end of the stream; 115 for a field that
// breaks the rules), its value when the status is 0, and how many of its w columns it took.
struct real_field {
    int status;
    double value;
    std::int32_t used;
};

// The field of w columns with d implied fraction digits that starts at `first`; columns at and
// past `last` read as the line end.
real_field real_from_text(const char* first, const char* last, std::int32_t w, std::int32_t d);

// The fast step of the field, for the shape nearly every sample has; false leaves the field to
// the general path. The caller sees that w > 0, d <= 22 and that all w columns are present.
bool plain_field_value(const char* p, std::int32_t w, std::int32_t d, double& value);
