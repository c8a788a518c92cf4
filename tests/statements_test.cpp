// Many statements per call (rsfe_statements, wsfe_statements) against the same statements made
// item by item: the same values, bytes, statuses, reports and layer state, wherever the records
// or the values leave the path that carries statements out from the replayed script.
#include "convert/convert.h"
#include "layer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::int32_t one = 1;
const cllist close_unit11{0, 11, nullptr};
const char data_layout[] = "(8E10.4)";
const char table_layout[] = "(F7.3,3(\x02,\x02,F10.3))";

// How a run of statements ended, and what the layer shows after it.
struct run_outcome {
    statements_done done;
    std::vector<std::uint32_t> items; // the bits of every item afterwards
    std::string file;                 // the unit's file after the close (writes)
    long position;                    // the stream's position afterwards (reads)
    std::int32_t next_status;         // of the statement after the run (reads)
    std::int32_t at_end;
    bool rest_skipped;  // the last record read went on past its fields with more than blanks
    std::int32_t init;  // a statement still in progress would fail the next start
    const char* fmtbuf; // the layout a fatal report shows
};

void expect_same(const run_outcome& by_items, const run_outcome& by_statements) {
    EXPECT_EQ(by_statements.done.statements, by_items.done.statements);
    EXPECT_EQ(by_statements.done.items, by_items.done.items);
    EXPECT_EQ(by_statements.done.status, by_items.done.status);
    EXPECT_EQ(by_statements.items, by_items.items);
    EXPECT_EQ(by_statements.file, by_items.file);
    EXPECT_EQ(by_statements.position, by_items.position);
    EXPECT_EQ(by_statements.next_status, by_items.next_status);
    EXPECT_EQ(by_statements.at_end, by_items.at_end);
    EXPECT_EQ(by_statements.rest_skipped, by_items.rest_skipped);
    EXPECT_EQ(by_statements.init, by_items.init);
    EXPECT_EQ(by_statements.fmtbuf, by_items.fmtbuf);
}

// The statements one by one, as the conversion made them before it had the calls that carry many.
statements_done item_by_item(std::int32_t (*start)(const cilist*), std::int32_t (*end)(),
                             const cilist* a, std::int32_t statements, std::int32_t items,
                             float* values) {
    statements_done done{0, 0, 0};
    for (; done.statements < statements; ++done.statements) {
        if ((done.status = start(a))) return done;
        for (done.items = 0; done.items < items; ++done.items) {
            char* item = reinterpret_cast<char*>(&values[done.statements * items + done.items]);
            if ((done.status = do_fio(&one, item, sizeof(float)))) return done;
        }
        if ((done.status = end())) return done;
        done.items = 0;
    }
    return done;
}

std::vector<std::uint32_t> bits_of(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits;
    for (float v : values)
        bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
}

// A data record of eight "%10.4f" fields of varied magnitude and sign, from its number.
std::string plain_record(int k) {
    std::string record;
    for (int j = 0; j < 8; ++j) {
        const int h = (k * 8 + j) * 7919 % 100003;
        const double magnitude = std::pow(10.0, h % 8 - 4);
        char field[32];
        std::snprintf(field, sizeof field, "%10.4f",
                      (h % 2 ? -1 : 1) * (h % 99991) * magnitude / 1e4);
        record += std::string(field).substr(0, 10);
    }
    return record;
}

std::string plain_records(int count, const char* line_end = "\n") {
    std::string records;
    for (int k = 0; k < count; ++k)
        records += plain_record(k) + line_end;
    return records;
}

class ManyStatements : public LayerTest {
  protected:
    // The layer as a run starts it, with no layout kept: the first statement of the run is the
    // first of its layout.
    void fresh_layer() {
        TearDown();
        SetUp();
        pars_f("(a80)");
    }

    run_outcome read(const std::string& file, const cilist& a, std::int32_t statements,
                     bool by_statements) {
        fresh_layer();
        connect(11, file);
        std::vector<float> values(static_cast<std::size_t>(statements) * 8 + 8, -999.0f);
        run_outcome r{};
        r.done = by_statements
                     ? rsfe_statements(&a, statements, 8, reinterpret_cast<char*>(values.data()),
                                       sizeof(float))
                     : item_by_item(s_rsfe, e_rsfe, &a, statements, 8, values.data());
        r.init = f__init;
        r.fmtbuf = f__fmtbuf;
        r.at_end = f__units[11].at_end;
        r.rest_skipped = f__rest_skipped();
        // The statement after the run, item by item, starts where the run left the layer.
        if (!r.done.status)
            r.next_status =
                item_by_item(s_rsfe, e_rsfe, &a, 1, 8, &values[values.size() - 8]).status;
        r.position = std::ftell(f__units[11].stream);
        r.items = bits_of(values);
        f_clos(&close_unit11);
        return r;
    }

    run_outcome write(const char* layout, std::int32_t items, const std::vector<float>& rows,
                      bool by_statements) {
        fresh_layer();
        const std::string path = connect(11, "", "unknown");
        const cilist a{0, 11, 0, layout, 0};
        std::vector<float> values = rows;
        const auto statements = static_cast<std::int32_t>(rows.size()) / items;
        run_outcome r{};
        r.done = by_statements
                     ? wsfe_statements(&a, statements, items,
                                       reinterpret_cast<char*>(values.data()), sizeof(float))
                     : item_by_item(s_wsfe, e_wsfe, &a, statements, items, values.data());
        r.init = f__init;
        r.fmtbuf = f__fmtbuf;
        // The statement after the run, item by item, starts where the run left the layer.
        item_by_item(s_wsfe, e_wsfe, &a, 1, items, values.data());
        f_clos(&close_unit11);
        r.file = file_content(path);
        return r;
    }
};

const cilist data{0, 11, 1, data_layout, 0};
const cilist data_handing_back_failures{1, 11, 1, data_layout, 0};

// Records with CR LF line ends, one of them long enough that its CR is the last byte of a stream
// buffer of the given size and its LF the first of the next.
std::string split_line_end(std::size_t buffer) {
    const std::size_t before = (buffer - 1 - 80) / 82;
    const std::size_t columns = buffer - 1 - before * 82;
    return plain_records(static_cast<int>(before), "\r\n") + plain_record(1) +
           std::string(columns - 80, 'x') + "\r\n" + plain_records(20, "\r\n");
}

TEST_F(ManyStatements, ReadTheSameAsItemByItem) {
    const std::string record = plain_record(1);
    const struct {
        const char* what;
        std::string file;
        std::int32_t statements;
        const cilist& a;
    } cases[] = {
        {"records across several stream buffers", plain_records(2000), 2100, data},
        {"fewer statements than records", plain_records(2000), 1234, data},
        {"CR LF line ends", plain_records(1000, "\r\n"), 1100, data},
        {"a CR LF split by the end of the layer's stream buffer", split_line_end(1 << 16), 900,
         data},
        {"a CR LF split by the end of a smaller buffer", split_line_end(1 << 12), 100, data},
        {"short, long, empty and blank records",
         plain_records(60) + "    1.0000    2.0000\n" + record + "  and more columns\n\n" +
             std::string(80, ' ') + "\n" + plain_records(60),
         200, data},
        {"fields of another shape",
         plain_records(30) + "  1.234E+1" + record.substr(10) + "\n" + "1 2 3 4 5 " +
             record.substr(10) + "\n" + "1.0,2.0,3.0\n" + "   -0.0000   +1.5000 -9999.999" +
             record.substr(30) + "\n" + plain_records(30),
         200, data},
        {"a bad field in the middle",
         plain_records(40) + record.substr(0, 30) + "   12.5A  " + record.substr(40) + "\n" +
             plain_records(40),
         200, data_handing_back_failures},
        {"the end of the file in the middle of a record", plain_records(70) + "    1.0000    2.0",
         200, data},
        {"the end of the file after a record without its line end", plain_records(70) + record, 200,
         data},
        {"the end of the file after the last line end", plain_records(70), 70, data},
        {"text after the fields of the last record read",
         plain_records(60) + record + "  text\n" + plain_records(10), 61, data},
        {"text after the fields of a record before the last one read",
         plain_records(60) + record + "  text\n" + plain_records(10), 62, data},
        {"a CR that does not end the line after the last record's fields",
         plain_records(60) + record + "\r \n" + plain_records(10), 61, data},
        {"blanks and a CR LF after the last record's fields",
         plain_records(60) + record + "   \r\n" + plain_records(10), 61, data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const run_outcome by_items = read(c.file, c.a, c.statements, false);
        const run_outcome by_statements = read(c.file, c.a, c.statements, true);
        expect_same(by_items, by_statements);
    }
}

// Double-precision items hold what the field gives without a single-precision rounding, which
// for a single-precision item also turns -0 into +0: a zero must be +0 already.
TEST_F(ManyStatements, ReadAZeroWithASignAsPlusZeroIntoDoubleItems) {
    const std::string zeros = "   -0.0000-0.0000000    -.0000    0.0000        -0    -0.000"
                              "        +0-000000000\n";
    for (const bool by_statements : {false, true}) {
        SCOPED_TRACE(by_statements ? "many statements per call" : "item by item");
        fresh_layer();
        connect(11, zeros + zeros + zeros);
        double values[24];
        std::fill(std::begin(values), std::end(values), -1.0);
        if (by_statements) {
            EXPECT_EQ(rsfe_statements(&data, 3, 8, reinterpret_cast<char*>(values), 8).status, 0);
        } else {
            for (int k = 0; k < 3; ++k) {
                s_rsfe(&data);
                const std::int32_t eight = 8;
                EXPECT_EQ(do_fio(&eight, reinterpret_cast<char*>(&values[8 * k]), 8), 0);
                e_rsfe();
            }
        }
        for (double v : values)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(v), 0u);
        f_clos(&close_unit11);
    }
}

// Rows of four values, the first the time of the row.
std::vector<float> table_rows(int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(static_cast<float>(i) * 0.005f);
        for (int c = 0; c < 3; ++c) {
            const int h = (i * 3 + c) * 7919 % 100003;
            values.push_back(
                static_cast<float>((h % 2 ? -1 : 1) * (h % 99991) * std::pow(10.0, h % 9 - 5)));
        }
    }
    return values;
}

TEST_F(ManyStatements, WriteTheSameAsItemByItem) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> wide = table_rows(200);
    const std::vector<float> hundred_rows = table_rows(100);
    const float unusual[] = {1e7f,  -123456.7f, 12345.6789f, nan,     inf,        -inf,
                             -0.0f, -0.0004f,   999999.9f,   1000.0f, -99999.99f, 0.0625f};
    for (std::size_t k = 0; k < std::size(unusual); ++k)
        wide[k * 13 + 1] = unusual[k];
    const struct {
        const char* what;
        const char* layout;
        std::int32_t items;
        std::vector<float> rows;
    } cases[] = {
        {"rows across several stream buffers", table_layout, 4, table_rows(4000)},
        {"wide and non-finite values", table_layout, 4, wide},
        {"fewer items than fields: the literal ends the record", table_layout, 3,
         std::vector<float>(hundred_rows.begin(), hundred_rows.begin() + 300)},
        {"literals after the last field", "(F7.3,3(\x02,\x02,F10.3),\x02;\x02,\x02|\x02)", 4,
         table_rows(150)},
        {"a literal of two characters", "(F7.3,'ab',F10.3)", 2, table_rows(100)},
        {"a field wider than the short field", "(F7.3,F20.3)", 2, table_rows(100)},
        // Records of 17 bytes leave 18 bytes free at the buffer's end, where the piece of the
        // field would reach 19.
        {"the widest short field, whose piece reaches past the record, at a buffer's end",
         "(F16.0)", 1, std::vector<float>(4000, 1.5f)},
        {"a value of the time column too wide", "(F7.3,3(\x02,\x02,F10.3))", 4,
         std::vector<float>{1000.5f, 1, 2, 3, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const run_outcome by_items = write(c.layout, c.items, c.rows, false);
        const run_outcome by_statements = write(c.layout, c.items, c.rows, true);
        expect_same(by_items, by_statements);
    }
}

using ManyStatementsDeathTest = ManyStatements;

// A failure in any record of a run gives the report the statement made item by item gives.
TEST_F(ManyStatementsDeathTest, ABadFieldInARunGivesTheSameReport) {
    const std::string record = plain_record(1);
    const std::string file =
        plain_records(90) + record.substr(0, 50) + "   12.5A  " + record.substr(60) + "\n";
    for (const bool by_statements : {false, true}) {
        SCOPED_TRACE(by_statements ? "many statements per call" : "item by item");
        fresh_layer();
        const std::string path = connect(11, file);
        std::vector<float> values(8 * 100);
        EXPECT_EXIT(
            {
                if (by_statements)
                    rsfe_statements(&data, 100, 8, reinterpret_cast<char*>(values.data()), 4);
                else
                    item_by_item(s_rsfe, e_rsfe, &data, 100, 8, values.data());
            },
            ::testing::KilledBySignal(SIGABRT),
            "^fmt: read unexpected character\napparent state: unit 11 named " + path +
                "\nlast format: \\(8E10\\.4\\)\nlately reading sequential formatted external "
                "IO\n$");
        f_clos(&close_unit11);
    }
}

const cilist table_row{0, 11, 0, table_layout, 0};

// Rows written by one call, then an interrupt, as the program is set up to take it.
void write_rows_then_interrupt(std::vector<float> rows) {
    f_setsig();
    std::atexit(f_exit);
    const auto statements = static_cast<std::int32_t>(rows.size()) / 4;
    wsfe_statements(&table_row, statements, 4, reinterpret_cast<char*>(rows.data()), 4);
    std::raise(SIGINT);
}

// An interrupt after a run of rows leaves the file with every row of the run, whole.
TEST_F(ManyStatementsDeathTest, AnInterruptAfterARunLeavesItsRows) {
    const std::vector<float> rows = table_rows(150);
    const run_outcome by_items = write(table_layout, 4, rows, false);
    fresh_layer();
    const std::string path = connect(11, std::string(9000, 'x'), "unknown");
    EXPECT_EXIT(write_rows_then_interrupt(rows), ::testing::ExitedWithCode(1), "^Interrupt\n$");
    // The run made item by item wrote one more row, the statement after it.
    EXPECT_EQ(file_content(path), by_items.file.substr(0, by_items.file.size() - 41));
}

// The data records that fit the capacity are read by one call, the others one statement each:
// the counts are those of records read one by one across the capacity.
TEST_F(ManyStatements, DataRecordsAcrossTheCapacity) {
    static float samples[CAPACITY];
    const std::string beyond = "    1.0000" + std::string(70, ' ');
    connect(11, plain_records(3) + beyond + "\n" + beyond + "\n");
    const data_counts counts = read_data_records(samples, CAPACITY / 8 - 3);
    EXPECT_EQ(counts.i, CAPACITY / 8 + 2);
    EXPECT_EQ(counts.in, 8 * (CAPACITY / 8 + 2) + 1);
    EXPECT_EQ(counts.last, CAPACITY);
    EXPECT_TRUE(counts.lost_sample);
    EXPECT_EQ(samples[CAPACITY - 24],
              static_cast<float>(std::strtod(plain_record(0).substr(0, 10).c_str(), nullptr)));
    f_clos(&close_unit11);
}

} // namespace
