// The station's position as header text writes it and the choice between it and the numeric
// header's, two readings of a channel's orientation compared, and an instant moved earlier, in the
// test's own process.
#include "../../smconvert/scan/orientation.h"
#include "../../smconvert/scan/position.h"
#include "../../smconvert/scan/time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace smconvert;

// South and west come out negative. A letter counts as a hemisphere only when it stands by itself
// after the number, so neither "5 Nov" nor "12 West" makes a position, and a latitude of 91
// degrees is turned down. In the third form, 42 37 10S is 42 x 3600 + 37 x 60 + 10 = 153430
// seconds, divided by 3600; 61 minutes or missing letters give nothing.
TEST(Position, LetteredSignedAndInDegreesMinutesSeconds) {
    const struct {
        const char* text;
        // The three scanners share one signature, so each case names the one that it tries.
        std::optional<text_position> (*scan)(std::string_view);
        std::optional<double> latitude, longitude;
        std::string latitude_text, longitude_text;
    } cases[] = {
        {"Station No. 89146   40.941N, 123.633W      Etna", lettered_position, 40.941, -123.633,
         "40.941N", "123.633W"},
        {"STATION NO. 23583   34.405N, 117.311W     SSA-1", lettered_position, 34.405, -117.311,
         "34.405N", "117.311W"},
        {"STATION NO.  18.483S   70.314W", lettered_position, -18.483, -70.314, "18.483S",
         "70.314W"},
        {"38.474 N 47.059 E", lettered_position, 38.474, 47.059, "38.474 N", "47.059 E"},
        {"HYPOCENTER: 34.201N,116.826W, H=7KM.", lettered_position, 34.201, -116.826, "34.201N",
         "116.826W"},
        {"Station Id. WLT", lettered_position, std::nullopt, std::nullopt, "", ""},
        {"5 Nov 1989, 12 West St", lettered_position, std::nullopt, std::nullopt, "", ""},
        {"91.000N, 10.000E", lettered_position, std::nullopt, std::nullopt, "", ""},
        {"60.9677 -144.6051  Site geology:", signed_position, 60.9677, -144.6051, "60.9677",
         "-144.6051"},
        {"(see comment)", signed_position, std::nullopt, std::nullopt, "", ""},
        {"42 37 10S  173 03 13E     Cusp file:", degrees_minutes_seconds, -153430.0 / 3600,
         622993.0 / 3600, "42 37 10S", "173 03 13E"},
        {"42 61 10S  173 03 13E", degrees_minutes_seconds, std::nullopt, std::nullopt, "", ""},
        {"42 37 10  173 03 13", degrees_minutes_seconds, std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<text_position> p = c.scan(c.text);
        // Asserted because both optionals are dereferenced below; a position found where none is
        // expected, or the reverse, must end the test here.
        ASSERT_EQ(p.has_value(), c.latitude.has_value());
        if (!p) continue;
        // Compared exactly: the scanner has to arrive at the very double that the quotient in the
        // table gives.
        EXPECT_EQ(p->latitude.degrees, *c.latitude);
        EXPECT_EQ(p->longitude.degrees, *c.longitude);
        // The text is kept as written, blanks and letter included, because the warnings in the
        // next test quote it.
        EXPECT_EQ(p->latitude.text, c.latitude_text);
        EXPECT_EQ(p->longitude.text, c.longitude_text);
    }
}

// The header wins wherever it states a position, even against the text, and then a warning says
// so. A pair of zeros counts as not stated. The two agree when they are within half a unit of the
// text's last decimal: 40.9406 is 0.0004 from 40.941, and 40.9405 is exactly 0.0005 from it, which
// must still pass.
TEST(Position, TheHeadersWhereItStatesOneElseTheTexts) {
    const text_position text = *lettered_position("40.941N, 123.633W");
    const struct {
        const char* shows;
        std::optional<double> latitude, longitude;
        double expected_latitude, expected_longitude;
        std::vector<std::string> warnings;
    } cases[] = {
        {"the header, agreeing to the text's decimals", 40.9406, -123.6327, 40.9406, -123.6327, {}},
        {"half a last digit apart", 40.9405, -123.6335, 40.9405, -123.6335, {}},
        {"0 and 0 state nothing", 0.0, 0.0, 40.941, -123.633, {}},
        {"nothing stated", std::nullopt, std::nullopt, 40.941, -123.633, {}},
        {"another hemisphere",
         -40.9406,
         -123.6327,
         -40.9406,
         -123.6327,
         {"the station's latitude is 40.941N on this line but -40.9406 in the real header; the "
          "metadata gives the real header's"}},
        {"both elsewhere",
         41.5,
         -120.0,
         41.5,
         -120.0,
         {"the station's latitude is 40.941N on this line but 41.5 in the real header; the "
          "metadata gives the real header's",
          "the station's longitude is 123.633W on this line but -120 in the real header; the "
          "metadata gives the real header's"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        record r;
        // The words "real header" reappear in the warnings, and 6 is the line that each of them
        // must carry.
        settle_position(r, {c.latitude, c.longitude, "real header", text, 6});
        EXPECT_EQ(r.latitude, c.expected_latitude);
        EXPECT_EQ(r.longitude, c.expected_longitude);
        std::vector<std::string> warnings;
        for (const reader_warning& w : r.warnings) {
            EXPECT_EQ(w.line, 6U);
            warnings.push_back(w.message);
        }
        // The order counts too: latitude comes before longitude.
        EXPECT_EQ(warnings, c.warnings);
    }
    // With neither source, the position stays unset and does not become 0 and 0.
    record none;
    settle_position(none, {std::nullopt, std::nullopt, "real header", std::nullopt, 0});
    EXPECT_FALSE(none.latitude || none.longitude);
}

// 360 and 0 are one direction, and "vertical" does not say which way, so it does not contradict
// "Up". Words such as "Other", "H1" and "Roof" give no direction and so can contradict nothing.
TEST(Orientation, TwoReadingsDifferOnlyWhereBothSayWhereTheChannelPoints) {
    const struct {
        const char *a, *b;
        bool differ;
    } cases[] = {
        {"360 Deg", "0", false},   {"90 deg", "90", false}, {"90 deg", "180", true},
        {"Up", "vertical", false}, {"Up", "Down", true},    {"Up", "90", true},
        {"Other", "90", false},    {"H1", "90", false},     {"Roof", "Up", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // New channels for each case, so that nothing set by an earlier reading remains.
        channel a, b;
        set_orientation_from_words(a, c.a);
        set_orientation_from_words(b, c.b);
        EXPECT_EQ(orientations_differ(a, b), c.differ);
    }
}

// A span is a whole number and its decimals: {125, 2} is 1.25 s, and 56.0 - 1.25 = 54.75, so the
// result may need more decimals than the start had. Going back 365 days lands on 14 November, not
// 13, because 29 February 2016 lies between.
TEST(Time, AnInstantMovedEarlierExactly) {
    instant t{2016, 11, 13, 11, 2, 56, 0, 1};
    const struct {
        interval span;
        const char* expected;
    } cases[] = {
        {{5000, 3}, "2016-11-13T11:02:51.0Z"}, {{0, 0}, "2016-11-13T11:02:56.0Z"},
        {{125, 2}, "2016-11-13T11:02:54.75Z"}, {{3, 1}, "2016-11-13T11:02:55.7Z"},
        {{7200, 0}, "2016-11-13T09:02:56.0Z"}, {{86400 * 365, 0}, "2015-11-14T11:02:56.0Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::optional<instant> earlier = earlier_by(t, c.span);
        ASSERT_TRUE(earlier.has_value());
        EXPECT_EQ(iso8601(*earlier), c.expected);
    }
    // A span of 19 decimals yields no instant at all instead of a rounded one.
    EXPECT_FALSE(earlier_by(t, {1, 19}).has_value());
}

} // namespace
