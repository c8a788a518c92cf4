// Dates and times as files write them, to an instant in UTC: the date in any of the orders the
// networks use, the time of day to the fraction of a second the file states, and the zone.
#pragma once

#include "../record.h"
#include "text.h"

#include <optional>
#include <string>
#include <string_view>

namespace smconvert {

// The offset from UTC, in minutes, of a zone as files name it: UTC, GMT, UT and Z are 0, PST
// -8 h, PDT -7 h, JST +9 h, and UTC, GMT or UT with an offset ("GMT+08", "UTC-03:30", "GMT+0530")
// that one; a word in parentheses ("(GMT)") as the word; none for a word that names no zone the
// program knows.
std::optional<int> zone_offset_minutes(std::string_view word);

// The same instant with `offset_minutes` taken away: a local time to UTC.
instant shifted(const instant& local, int offset_minutes);
// The instant `seconds` later (or earlier, for a negative count), to the same fraction.
instant plus_seconds(const instant& t, long long seconds);

// The order of a date's day and month where the year comes last: "2/13/12" or "20/07/2017".
enum class date_order { month_first, day_first };

// The whole seconds from `from` to `to`, their fractions left out; negative where `to` is earlier.
long long seconds_between(const instant& from, const instant& to);

// "2/13/12, 21:06:45.0", "06/16/2005, 20:53:04.400", "2018/11/30 17:29:39.137",
// "2018/02/06-23:50:29.000" at the front of the scan: a date as month/day/year (day/month/year
// where `order` says so) or year/month/day (a year of two digits is the latest such year not
// after this one), then the time of day. The scan moves past it.
std::optional<instant> leading_date_time(text_scan& scan,
                                         date_order order = date_order::month_first);

// A date and time followed by the zone that it is in ("2/13/12, 21:06:45.0 UTC (GPS)",
// "16:42:48.2 PDT" needs a date), in UTC; none where the text states no zone the program
// knows or no whole date and time.
std::optional<instant> utc_of_stated_time(std::string_view text,
                                          date_order order = date_order::month_first);

// "2012-02-13T21:06:45.0Z": ISO 8601, to the fraction the instant holds.
std::string iso8601(const instant& t);

// Whether two instants are the same, whatever number of zeros ends their fractions.
bool same_instant(const instant& a, const instant& b);

} // namespace smconvert
