// The CSV table from a planned record: the common time column of equally spaced values, and one
// time column a channel where the file gives each value its own time.
#include "../../smconvert/outputs/csv.h"
#include "../../smconvert/scan/orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smconvert;

channel channel_of(int number, const char* orientation, std::vector<double> values,
                   std::vector<double> times = {}) {
    channel ch;
    ch.number = number;
    set_orientation_from_words(ch, orientation);
    series& s = ch.data.emplace_back();
    s.units = std::string(1, 'g');
    s.step = times.empty() ? interval{5, 3} : interval{};
    s.values = std::move(values);
    s.times = std::move(times);
    return ch;
}

std::string csv_of(const record& r) {
    return std::string(csv_text(plan_columns(r, {}), true).view());
}

TEST(CsvTable, EquallySpacedValuesShareOneTimeColumn) {
    record r;
    r.channels = {channel_of(1, "up", {0.5, -0.25, 1})};
    EXPECT_EQ(csv_of(r), "time_s,chan1_up_accel_g\n0.000,0.5\n0.005,-0.25\n0.010,1\n");
}

TEST(CsvTable, ValuesWithTimesOfTheirOwnHaveATimeColumnEach) {
    record r;
    r.channels = {channel_of(1, "90 deg", {0.5, -0.25, 1}, {0, 0.013, 0.031}),
                  channel_of(2, "up", {2, 3}, {0.002, 0.02})};
    EXPECT_EQ(csv_of(r), "chan1_time_s,chan1_90deg_accel_g,chan2_time_s,chan2_up_accel_g\n"
                         "0,0.5,0.002,2\n"
                         "0.013,-0.25,0.02,3\n"
                         "0.031,1,,\n");
}

TEST(CsvTable, AnEquallySpacedChannelBesideThemWritesItsOwnTimes) {
    record r;
    r.channels = {channel_of(1, "up", {1, 2}, {0.001, 0.017}), channel_of(2, "h1", {3, 4})};
    EXPECT_EQ(csv_of(r), "chan1_time_s,chan1_up_accel_g,chan2_time_s,chan2_h1_accel_g\n"
                         "0.001,1,0.000,3\n"
                         "0.017,2,0.005,4\n");
}

} // namespace
