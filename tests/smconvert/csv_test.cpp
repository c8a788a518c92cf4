// The CSV table from a planned record: the common time column of equally spaced values, and one
// time column a channel where the file gives each value its own time.
#include "../../smconvert/join.h"
#include "../../smconvert/outputs/csv.h"
#include "../../smconvert/scan/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Row k's time as k times the interval's units with its decimals put back: the definition of
// the time column, written here apart from the table's own ways of writing it.
std::string time_of(std::uint64_t k, interval step) {
    const std::string digits = std::to_string(k * step.units);
    const auto decimals = static_cast<std::size_t>(step.decimals);
    if (decimals == 0) return digits;
    const std::string padded = digits.size() > decimals
                                   ? digits
                                   : join({std::string(decimals + 1 - digits.size(), '0'), digits});
    const std::string_view text = padded;
    const std::size_t whole = text.size() - decimals;
    return join({text.substr(0, whole), ".", text.substr(whole)});
}

TEST(CsvTable, EveryRowsTimeIsExact) {
    // Times of up to eight digits, which the table writes from their digits' lanes, and longer
    // ones or with more decimals, which it writes from the integer's text, across the border.
    const struct {
        interval step;
        std::size_t rows;
    } cases[] = {{{5, 3}, 30000},  {{1, 2}, 20000},    {{2, 1}, 1000},     {{5, 0}, 1000},
                 {{125, 5}, 1000}, {{1, 7}, 1000},     {{3, 8}, 1000},     {{7, 12}, 100},
                 {{1, 0}, 1000},   {{99999999, 7}, 3}, {{33333333, 0}, 5}, {{9, 7}, 12000000}};
    for (const auto& c : cases) {
        record r;
        r.channels = {channel_of(1, "up", std::vector<double>(c.rows, 0.0))};
        r.channels[0].data[0].step = c.step;
        const std::string table(csv_text(plan_columns(r, {}), false).view());
        std::size_t at = 0;
        for (std::size_t k = 0; k < c.rows; ++k) {
            const std::string row = time_of(k, c.step) + ",0\n";
            ASSERT_EQ(table.compare(at, row.size(), row), 0)
                << "row " << k << " of the interval " << c.step.units << "e-" << c.step.decimals;
            at += row.size();
        }
        EXPECT_EQ(at, table.size());
    }
}

} // namespace

// A record of two channels of many values, one shorter, each value with the digits its field
// wrote.
record many_values_with_digits() {
    std::mt19937_64 random(5);
    record r;
    for (const std::size_t count : {std::size_t{300001}, std::size_t{299000}}) {
        channel& ch = r.channels.emplace_back(channel_of(static_cast<int>(r.channels.size()) + 1,
                                                         r.channels.empty() ? "up" : "h1", {}));
        series& s = ch.data.front();
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t digits = random() % 1000000000000000;
            const bool negative = random() % 2 == 1;
            const int decimals = static_cast<int>(random() % 12);
            const std::string text =
                join({negative ? "-" : "", std::to_string(digits), "e-", std::to_string(decimals)});
            s.values.push_back(std::strtod(text.c_str(), nullptr));
            s.written.push_back({digits, negative, decimals});
        }
    }
    return r;
}

// A large table is made by several threads from the values' digits; made from the doubles, it is
// made on one thread, and the two texts of a value are the same.
TEST(CsvTable, ALargeTableIsTheSameMadeByManyThreadsAsByOne) {
    const record with_digits = many_values_with_digits();
    record without = with_digits;
    for (channel& ch : without.channels)
        ch.data.front().written.clear();
    EXPECT_EQ(csv_of(with_digits), csv_of(without));
}

TEST(CsvTable, AFailureToHandOnALargeTablesBlockEndsItsMaking) {
    const record r = many_values_with_digits();
    const plan p = plan_columns(r, {});
    int blocks = 0;
    EXPECT_THROW(write_table(p, true,
                             [&blocks](std::string_view) {
                                 if (++blocks == 5) throw std::runtime_error("no room");
                             }),
                 std::runtime_error);
    EXPECT_EQ(blocks, 5);
}
