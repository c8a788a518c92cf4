// The real published files: every cell of the table equals the file's own field after the
// shortest form, every time is the row's number times the file's interval, and the columns are
// the channels in the order of a three-component record.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// The data of one quantity of one channel as the file writes it: the text of each field.
struct file_series {
    int channel = 0;
    std::string quantity; // "accel", "veloc", "displ"
    std::vector<std::string> fields;
};

// The fields after each announcement, found the simple way: the line that holds the words, the
// count at its start, then the lines of `width`-column fields after it.
std::vector<file_series> series_in(const std::string& text, const std::string& words,
                                   std::size_t width) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<file_series> found;
    int channel = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Chan ", 0) == 0) channel = std::stoi(lines[i].substr(5));
        const std::size_t at = lines[i].find(words);
        if (at == std::string::npos) continue;
        file_series s;
        s.channel = channel;
        s.quantity = words == "Accelerogram points"
                         ? "accel"
                         : lines[i].substr(lines[i].find("points of ") + 10, 5);
        const std::size_t count = std::stoul(lines[i]);
        for (std::size_t line = i + 1; s.fields.size() < count; ++line)
            for (std::size_t col = 0; col + width <= lines[line].size() && s.fields.size() < count;
                 col += width)
                s.fields.push_back(lines[line].substr(col, width));
        found.push_back(s);
    }
    return found;
}

// The column of a channel and quantity, by the header row's names.
std::size_t column_of(const std::vector<std::string>& header, int channel,
                      const std::string& quantity) {
    const std::string prefix = "chan" + std::to_string(channel) + "_";
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].rfind(prefix, 0) == 0 &&
            header[i].find("_" + quantity + "_") != std::string::npos)
            return i;
    ADD_FAILURE() << "no column for channel " << channel << " " << quantity;
    return 0;
}

struct real_file {
    const char* name;
    const char* words; // of its announcements
    std::size_t width; // of its data fields
    std::vector<std::string> options;
    std::size_t rows;
    std::string header;
};

void PrintTo(const real_file& f, std::ostream* os) {
    *os << f.name;
}

class RealFile : public testing::TestWithParam<real_file> {};

TEST_P(RealFile, EveryCellIsTheFilesFieldAndEveryTimeExact) {
    const real_file& f = GetParam();
    folder dir;
    const std::string text = test_data(f.name);
    dir.write(f.name, text);
    std::vector<std::string> args = f.options;
    args.push_back(f.name);
    const outcome run = run_smconvert(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string table_name = std::string(f.name) + ".csv";
    const std::vector<std::string> rows = lines_of(dir.read(table_name));
    ASSERT_EQ(rows.size(), f.rows + 1);
    EXPECT_EQ(rows[0], f.header);
    const std::vector<std::string> header = cells_of(rows[0]);

    std::vector<std::vector<std::string>> cells;
    for (std::size_t k = 1; k < rows.size(); ++k)
        cells.push_back(cells_of(rows[k]));
    for (std::size_t k = 0; k < f.rows; ++k) {
        char time[32];
        std::snprintf(time, sizeof time, "%zu.%03zu", k * 5 / 1000, k * 5 % 1000);
        ASSERT_EQ(cells[k].size(), header.size()) << "row " << k + 1;
        ASSERT_EQ(cells[k][0], time) << "row " << k + 1;
    }
    const std::vector<file_series> in_file = series_in(text, f.words, f.width);
    std::size_t compared = 0;
    for (const file_series& s : in_file) {
        const std::size_t column = column_of(header, s.channel, s.quantity);
        if (column == 0) continue;
        ASSERT_EQ(s.fields.size(), f.rows);
        for (std::size_t k = 0; k < f.rows; ++k)
            ASSERT_EQ(cells[k][column], shortest_form(s.fields[k]))
                << header[column] << ", row " << k + 1 << ", field '" << s.fields[k] << "'";
        ++compared;
    }
    EXPECT_EQ(compared, header.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Published, RealFile,
    testing::Values(
        real_file{"CE89146.V2",
                  "points of accel data",
                  10,
                  {},
                  12000,
                  "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,chan2_up_accel_cm_s2"},
        real_file{"CE89146.V2",
                  "data equally spaced",
                  10,
                  {"--velocity", "--displacement"},
                  12000,
                  "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,chan2_up_accel_cm_s2,"
                  "chan1_360deg_veloc_cm_s,chan3_90deg_veloc_cm_s,chan2_up_veloc_cm_s,"
                  "chan1_360deg_displ_cm,chan3_90deg_displ_cm,chan2_up_displ_cm"},
        real_file{"CE89146.V1",
                  "Accelerogram points",
                  9,
                  {},
                  13200,
                  "time_s,chan1_360deg_accel_g,chan3_90deg_accel_g,chan2_up_accel_g"}),
    [](const testing::TestParamInfo<real_file>& info) {
        return std::string(info.param.name).substr(8) + (info.param.options.empty() ? "" : "All");
    });

} // namespace
