// Dates and times as files write them, to an instant in UTC: the date in any of the orders the
// networks use, the time of day to the fraction of a second the file states, and the zone.
#pragma once

#include "../record.h"
#include "text.h"

#include <cstdint>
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

// "20190728_160919.870": the date and the time of day each written without separators, joined by
// an underscore, the seconds to the fraction the text states; the whole text, blanks around it
// allowed. None for any other text or a date or time that does not exist.
std::optional<instant> compact_date_time(std::string_view text);

// A date and time followed by the zone that it is in ("2/13/12, 21:06:45.0 UTC (GPS)",
// "16:42:48.2 PDT" needs a date), in UTC; none where the text states no zone the program
// knows or no whole date and time.
std::optional<instant> utc_of_stated_time(std::string_view text,
                                          date_order order = date_order::month_first);

// "2012-02-13T21:06:45.0Z": ISO 8601, to the fraction the instant holds.
std::string iso8601(const instant& t);

// Whether two instants are the same, whatever number of zeros ends their fractions.
bool same_instant(const instant& a, const instant& b);

// "2012-02-13T21:06:45Z", "2012-02-13T21:06:45.000137Z" (the Z may be left out): ISO 8601 in
// UTC, as the command line gives a start; none for any other text or an impossible date.
std::optional<instant> parse_iso8601(std::string_view text);

// Microseconds since 1970-01-01T00:00:00Z (negative before), the fraction rounded to the
// nearest microsecond, and back (to six decimals): the resolution of the seismological formats.
std::int64_t microseconds_since_epoch(const instant& t);
instant instant_of_microseconds(std::int64_t us);

// The day of the year, from 1 (1 January).
int day_of_year(const instant& t);

} // namespace smconvert
