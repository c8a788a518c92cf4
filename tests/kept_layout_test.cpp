// The compiled layout kept from one statement to the next, and the remembered walk that the
// next statements of the layout replay: the same statements give the same records, statuses,
// values and walk states whether every statement compiles and walks its layout afresh or
// reuses what the statement before it left.
#include "layer.h"
#include "recio/script.h"

#include <bit>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::int32_t one = 1;
const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";

enum class Path { fresh, kept };

// Fresh: another text is compiled before each statement, so that the statement compiles its own
// and walks it operation by operation.
void prepare(Path path) {
    if (path == Path::fresh) pars_f("(A1)");
}

// The walk state that the statement leaves after an item or its end.
struct WalkState {
    std::int32_t pc, cp, rp, count, ret;
    bool operator==(const WalkState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WalkState& w) {
    return out << "{pc " << w.pc << ", cp " << w.cp << ", rp " << w.rp << ", count " << w.count
               << ", ret " << w.ret << "}";
}

WalkState walk_state() {
    return {f__pc, f__cp, f__rp, f__cnt[f__cp], f__ret[f__rp]};
}

struct Outcome {
    std::vector<std::int32_t> statuses; // start, items, end of every statement
    std::vector<WalkState> states;      // after every item and end
    std::vector<std::uint32_t> values;  // the items read
    std::string file;                   // the file written
    bool operator==(const Outcome&) const = default;
};

template <class T> void print_list(std::ostream& out, const char* name, const std::vector<T>& v) {
    out << "\n  " << name << ":";
    for (const T& x : v)
        out << " " << x;
}

// Printed as values, so that a failing comparison shows where the two runs part.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    print_list(out, "statuses", o.statuses);
    print_list(out, "states", o.states);
    std::vector<float> values;
    for (std::uint32_t v : o.values)
        values.push_back(std::bit_cast<float>(v));
    print_list(out, "values", values);
    return out << "\n  file: \"" << o.file << "\"";
}

class KeptLayout : public LayerTest {
  protected:
    // Write statements that ask for their failures, one per row, on a new file; a statement
    // whose start fails gets no items.
    Outcome write_rows(const char* layout, std::vector<std::vector<float>> rows, Path path) {
        restart_layer();
        const std::string file = connect(11, "", "unknown");
        const cilist c{1, 11, 0, layout, 0};
        Outcome o;
        for (std::vector<float>& row : rows) {
            prepare(path);
            o.statuses.push_back(s_wsfe(&c));
            if (o.statuses.back() != 0) continue;
            for (float& item : row) {
                o.statuses.push_back(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item));
                o.states.push_back(walk_state());
            }
            o.statuses.push_back(e_wsfe());
            o.states.push_back(walk_state());
        }
        const cllist close{0, 11, nullptr};
        f_clos(&close);
        o.file = file_content(file);
        return o;
    }

    // Data reads that ask for their failures and the end of file, of `items` items each, until
    // one meets the end; a failure does not end a statement.
    Outcome read_records(const char* layout, const std::string& content, int items, Path path) {
        restart_layer();
        connect(11, content);
        const cilist c{1, 11, 1, layout, 0};
        Outcome o;
        for (int statement = 0; statement < 20; ++statement) {
            prepare(path);
            o.statuses.push_back(s_rsfe(&c));
            if (o.statuses.back() != 0) break;
            bool ended = false;
            for (int k = 0; k < items && !ended; ++k) {
                float v = -999.0f;
                o.statuses.push_back(do_fio(&one, reinterpret_cast<char*>(&v), sizeof v));
                o.states.push_back(walk_state());
                o.values.push_back(std::bit_cast<std::uint32_t>(v));
                ended = o.statuses.back() < 0;
            }
            if (ended) break;
            o.statuses.push_back(e_rsfe());
            o.states.push_back(walk_state());
        }
        const cllist close{0, 11, nullptr};
        f_clos(&close);
        return o;
    }
};

const std::vector<float> full_row{0.005f, -1.0f, 2.0f, 999.5f};

TEST_F(KeptLayout, WritesTheSameRecordsBothWays) {
    const struct {
        const char* layout;
        std::vector<std::vector<float>> rows;
    } cases[] = {
        // Full rows, a row ended early at the literal, rows that revert, an empty row.
        {row_layout,
         {full_row, full_row, {1.0f, 2.0f, 3.0f}, {1, 2, 3, 4, 5, 6}, {}, full_row, {1, 2}}},
        {"(F5.1)", {{1.5f}, {2.5f}, {1.5f, 2.5f, 3.5f}, {}, {4.5f}}},
        // Literals before the first field and after the last.
        {"('<',F4.1,2('|',F4.1),'>')", {{1, 2, 3}, {4, 5, 6}, {7}, {1, 2, 3, 4}, {}}},
        {"('only')", {{}, {}, {1.0f}, {}}},
        // A field this layer does not write fails; the walk goes on past it.
        {"(F5.1,E10.4,F5.1)", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}}},
        // Too large values, a failing field at the start.
        {"(E5.1,F3.1)", {{1, 2}, {3, 400}}},
        // Groups nested three to five deep, whose walk states after an item reach the depth
        // the script keeps and go beyond it; a statement that ends early leaves counts of the
        // deeper levels behind for the next one.
        {"(1(1(2(F4.1,'|'))))", {{1, 2}, {}, {1}, {1, 2, 3}, {1}}},
        {"(F4.1,2(1(1(2(F4.1,'|')))),'>')", {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2}, {}}},
        {"(1(1(1(2('<',F4.1)))))", {{1, 2}, {1, 2}, {1}, {1, 2, 3}}},
        {"(2(1(1(1(1(F4.1,'|'))))),F4.1)", {{1, 2, 3}, {1, 2, 3}, {1}}},
        // Statements of 16 items, the most the script holds, and of more.
        {"(16F4.1)", {std::vector<float>(16, 1.5f), std::vector<float>(16, 2.5f)}},
        {"(17F4.1)", {std::vector<float>(17, 1.5f), std::vector<float>(17, 2.5f)}},
        {"(F4.1,20(',',F4.1),';')",
         {std::vector<float>(21, 1.5f), std::vector<float>(21, 2.5f), std::vector<float>(5, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const Outcome fresh = write_rows(c.layout, c.rows, Path::fresh);
        const Outcome kept = write_rows(c.layout, c.rows, Path::kept);
        EXPECT_EQ(kept, fresh);
        EXPECT_EQ(kept.file, fresh.file);
    }
}

TEST_F(KeptLayout, TableRowsReplayTheRememberedWalk) {
    const Outcome o = write_rows(row_layout, {full_row, full_row}, Path::kept);
    EXPECT_EQ(o.file, "  0.005,    -1.000,     2.000,   999.500\n"
                      "  0.005,    -1.000,     2.000,   999.500\n");
    EXPECT_EQ(f__kept.text, row_layout);
    EXPECT_EQ(f__script.items, 4);
    EXPECT_EQ(f__script.mode, script_mode::off);
}

TEST_F(KeptLayout, ReadsTheSameValuesBothWays) {
    const std::string good = "    1.0000   -2.5000     12345      .25  1.234E+1         0"
                             "     7.125    -0.001";
    const struct {
        const char* layout;
        std::string content;
        int items;
    } cases[] = {
        {"(8E10.4)", good + "\n" + good + "\n\n" + good + "\n", 8},
        // A bad field in the middle of a record, then good records.
        {"(8E10.4)", good + "\n    1.0000  12.5A     3.0\n" + good + "\n", 8},
        // The end of the file in the middle of a record.
        {"(8E10.4)", good + "\n    1.0000    2.0000    3.0000", 8},
        {"(8E10.4)", good + "\n" + good.substr(0, 25), 8},
        // Fewer items than the layout, and more: the record ends early, or the walk reverts to
        // the next record.
        {"(8E10.4)", good + "\n" + good + "\n" + good + "\n", 3},
        {"(8E10.4)", good + "\n" + good + "\n" + good + "\n" + good + "\n", 11},
        {"(2E10.4)", good + "\n" + good + "\n" + good + "\n", 2},
        {"(2E10.4)", good + "\n" + good + "\n" + good + "\n" + good + "\n", 3},
        // Nested groups, and statements of more items than the script holds.
        {"(1(2(1(2(2E10.4)))))", good + "\n" + good + "\n" + good + "\n", 8},
        {"(8E10.4)", good + good + "\n" + good + good + "\n", 17},
        {"(20E5.1)", good + good + "\n" + good + good + "\n", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " on \"" + c.content + "\", " +
                     std::to_string(c.items) + " items");
        const Outcome fresh = read_records(c.layout, c.content, c.items, Path::fresh);
        const Outcome kept = read_records(c.layout, c.content, c.items, Path::kept);
        EXPECT_EQ(kept, fresh);
    }
}

// A caller may put another text where the last one stood: the characters decide, not the
// address.
TEST_F(KeptLayout, TextChangedAtTheSameAddressIsCompiledAgain) {
    char text[16];
    const char* const texts[] = {"(F5.1)", "(F6.2)", "(F5.1", "(F5.1", "(F5.1)", "(F5.1,'x')"};
    const std::string expected = "  1.5\n  2.50\n  5.5\n  6.5x\n";
    for (Path path : {Path::fresh, Path::kept}) {
        restart_layer();
        const std::string file = connect(11, "", "unknown");
        const cilist c{1, 11, 0, text, 0};
        std::vector<std::int32_t> statuses;
        float item = 1.5f;
        for (const char* t : texts) {
            std::strcpy(text, t);
            prepare(path);
            statuses.push_back(s_wsfe(&c));
            if (statuses.back() != 0) {
                item += 1;
                continue;
            }
            statuses.push_back(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item));
            statuses.push_back(e_wsfe());
            item += 1;
        }
        const cllist close{0, 11, nullptr};
        f_clos(&close);
        EXPECT_EQ(statuses,
                  (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(file_content(file), expected);
    }
}

using KeptLayoutDeathTest = KeptLayout;

// An invalid text fails at every statement, and its report shows as much of it as the last
// layout compiled was long, whichever way that layout was reached.
TEST_F(KeptLayoutDeathTest, InvalidTextAfterAKeptLayoutIsFatal) {
    for (Path path : {Path::fresh, Path::kept}) {
        restart_layer();
        const std::string file = connect(11, "", "unknown");
        static char text[16];
        const cilist c{0, 11, 0, text, 0};
        std::strcpy(text, "(F5.1)");
        for (int k = 0; k < 2; ++k) {
            prepare(path);
            ASSERT_EQ(s_wsfe(&c), 0);
            ASSERT_EQ(e_wsfe(), 0);
        }
        std::strcpy(text, "(F5.1(");
        EXPECT_DEATH(s_wsfe(&c), "^startio: error in format\napparent state: unit 11 named " +
                                     file +
                                     "\nlast format: \\(F5\\.1\\(\n"
                                     "lately writing sequential formatted external IO\n");
        const cllist close{0, 11, nullptr};
        f_clos(&close);
    }
}

} // namespace
