// Layout texts: which ones a statement takes and which it refuses, and how its items walk
// through them, seen in the records the statements read and write and in the reports.
#include "layer.h"
#include "support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";
const std::int32_t one = 1;

class Layout : public LayerTest {
  protected:
    // One write statement of `items` through `layout` on a file of its own; the file it leaves.
    std::string write_record(const char* layout, std::vector<float> items) {
        const std::string path = connect(11, "", "unknown");
        const cilist c{0, 11, 0, layout, 0};
        EXPECT_EQ(s_wsfe(&c), 0);
        for (float& item : items)
            EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 0);
        EXPECT_EQ(e_wsfe(), 0);
        close_unit();
        return file_content(path);
    }

    // One read statement of `count` items of `len` bytes through `layout` from a file holding
    // `content`; the items' bytes one after another.
    std::string read_items(const char* layout, const std::string& content, int count,
                           std::int32_t len) {
        connect(11, content);
        const cilist c{1, 11, 1, layout, 0};
        std::string items(static_cast<std::size_t>(count * len), '?');
        EXPECT_EQ(s_rsfe(&c), 0);
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(do_fio(&one, items.data() + k * len, len), 0) << "item " << k + 1;
        EXPECT_EQ(e_rsfe(), 0);
        close_unit();
        return items;
    }

    std::vector<float> read_reals(const char* layout, const std::string& content, int count) {
        const std::string bytes = read_items(layout, content, count, sizeof(float));
        std::vector<float> values(static_cast<std::size_t>(count));
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }

    static void close_unit() {
        const cllist close{0, 11, nullptr};
        f_clos(&close);
    }
};

class LayoutCompiler : public Layout {};

// One text field of 80 columns: a record's first 80 characters, blank padded, and a second item
// from the next record.
TEST_F(LayoutCompiler, TextLayoutsTakeEightyColumnsOfARecord) {
    const std::string eighty = "0123456789abcdefghijklmnopqrstuvwxyz" + std::string(44, '-');
    // Blanks between items and inside numbers do not count; nothing after the final ")" is read.
    for (const char* layout : {"(a80)", "(A 80) and more", "( A8 0 )"}) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(read_items(layout, eighty + "past the field\nsecond\n", 2, 80),
                  eighty + blank_padded("second"));
    }
}

// Eight exponent-form fields of ten columns with four implied decimals, then a ninth item from
// the next record.
TEST_F(LayoutCompiler, ExponentLayoutsTakeEightFieldsOfTenColumns) {
    const std::string record = "    1.0000     10000      -2.5     25000"
                               "     30000       0.5   1.25E+1     -0.25"
                               "    9.0000\n";
    const std::vector<float> values{1.0f, 1.0f, -2.5f, 2.5f, 3.0f, 0.5f, 12.5f, -0.25f, 7.0f};
    for (const char* layout : {"(8E10.4)", "(8e10.4)", "( 8E1 0.4 )"}) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(read_reals(layout, record + "    7.0000\n", 9), values);
    }
}

// The time field, then the group of a literal comma and a component field three times; items
// past the fourth go on from the group in a new record.
TEST_F(LayoutCompiler, RowLayoutsWriteTheTimeAndThreeComponents) {
    const std::vector<float> items{0.0f, 1.5f, 2.5f, -3.25f, 4.5f, 5.5f};
    const struct {
        const char* layout;
        const char* records;
    } cases[] = {
        {row_layout, "  0.000,     1.500,     2.500,    -3.250\n,     4.500,     5.500,\n"},
        {"(F7.3,3(',',F10.3))",
         "  0.000,     1.500,     2.500,    -3.250\n,     4.500,     5.500,\n"},
        {"(f7.3,3(\",\",f10.3))",
         "  0.000,     1.500,     2.500,    -3.250\n,     4.500,     5.500,\n"},
        {"  ( F 7 . 3 , 3 ( ' , ' , F 1 0 . 3 ) ) after",
         "  0.000 ,      1.500 ,      2.500 ,     -3.250\n ,      4.500 ,      5.500 , \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(write_record(c.layout, items), c.records);
    }
}

using LayoutCompilerDeathTest = LayoutCompiler;

// The fatal report shows a statement's layout up to the ")" that closes it.
TEST_F(LayoutCompilerDeathTest, ReportShowsTheLayoutUpToItsLastParenthesis) {
    const struct {
        const char* layout;
        const char* shown;
    } cases[] = {
        {"(a80)", "(a80)"},
        {"(A 80) and more", "(A 80)"},
        {"( 8E1 0.4 ) (", "( 8E1 0.4 )"},
        {row_layout, row_layout},
        {"  ( F 7 . 3 , 3 ( ' , ' , F 1 0 . 3 ) ) after",
         "  ( F 7 . 3 , 3 ( ' , ' , F 1 0 . 3 ) )"},
        {"('))',F5.1))", "('))',F5.1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        connect(11, "");
        const cilist statement{0, 11, 0, c.layout, 0};
        ASSERT_EQ(s_rsfe(&statement), 0);
        EXPECT_DEATH(f__fatal_message("fmt", "stopped"),
                     "\nlast format: " + literally(c.shown) + "\nlately reading ");
        e_rsfe();
        close_unit();
    }
}

// A layout compiled where a longer one stood reads and writes as it does alone.
TEST_F(LayoutCompiler, NothingOfTheLayoutBeforeRemains) {
    const std::string path = connect(11, "", "unknown");
    connect(12, "    1.0000\n");
    const cilist literals{0, 11, 0, "('x','y')", 0};
    const cilist row{0, 11, 0, "(F7.3,3(',',F10.3))", 0};
    const cilist field{0, 11, 0, "(F5.1)", 0};
    const cilist read{0, 12, 0, "(E10.4)", 0};
    float items[] = {1.5f, -2.0f, 3.0f, 4.5f};
    float value = 0.0f;

    ASSERT_EQ(s_wsfe(&row), 0);
    for (float& item : items)
        ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 0);
    ASSERT_EQ(e_wsfe(), 0);
    ASSERT_EQ(s_wsfe(&literals), 0);
    ASSERT_EQ(e_wsfe(), 0);
    ASSERT_EQ(s_rsfe(&read), 0);
    ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&value), sizeof value), 0);
    ASSERT_EQ(e_rsfe(), 0);
    ASSERT_EQ(s_wsfe(&field), 0);
    ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&items[0]), sizeof items[0]), 0);
    ASSERT_EQ(e_wsfe(), 0);
    ASSERT_EQ(s_wsfe(&literals), 0);
    ASSERT_EQ(e_wsfe(), 0);
    close_unit();

    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(file_content(path), "  1.500,    -2.000,     3.000,     4.500\nxy\n  1.5\nxy\n");
}

// A list nests at most eight deep, the outer one included; the deepest layout walks to its field
// and back to its start.
TEST_F(LayoutCompiler, NestingLimit) {
    connect(11, "ab\ncd\n");
    const cilist too_deep{1, 11, 0, "(((((((((A1)))))))))", 0};
    EXPECT_EQ(s_rsfe(&too_deep), 100);
    close_unit();
    EXPECT_EQ(read_items("((((((((A1))))))))", "ab\ncd\n", 2, 1), "ac");
}

// The outer list, the repeat count and the text field of each item, and the layout end: 149
// fields fill the 300 operations that a layout may have, and one more field is too many.
TEST_F(LayoutCompiler, ThreeHundredOperationsAtMost) {
    const auto fields = [](int n) {
        std::string text = "(A1";
        for (int k = 1; k < n; ++k)
            text += ",A1";
        return text + ")";
    };
    std::string record;
    for (int k = 0; k < 149; ++k)
        record += static_cast<char>('a' + k % 26);
    EXPECT_EQ(read_items(fields(149).c_str(), record + "\nZ\n", 150, 1), record + "Z");
    const std::string text = fields(150);
    connect(11, record + "\n");
    const cilist too_many{1, 11, 0, text.c_str(), 0};
    EXPECT_DEATH(s_rsfe(&too_many), "^format too complicated:\n\\(A1,A1,.*,A1\\)\n$");
}

// A statement that asks for its errors gets "error in format" back from its start.
TEST_F(LayoutCompiler, RejectsInvalidLayouts) {
    const char* const invalid[] = {
        "8E10.4)",            // no opening parenthesis
        "(8E.4)",             // exponent-form field without its width
        "(8E)",               // likewise
        "(F.3)",              // fixed-point field without its width
        "(8Q10.4)",           // unknown letter
        "(8E10.4",            // list never closed
        "(F7.3,3(',',F10.3)", // outer list never closed
        "(F7.3,',)",          // literal never closed
    };
    connect(11, "");
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        const cilist c{1, 11, 0, text, 0};
        EXPECT_EQ(s_rsfe(&c), 100);
        EXPECT_EQ(f__init, STARTED);
    }
}

TEST_F(LayoutCompilerDeathTest, LiteralNeverClosedIsABadString) {
    const std::string path = connect(11, "");
    const cilist c{0, 11, 0, "(F7.3,',)", 0};
    EXPECT_DEATH(s_rsfe(&c), "^bad string: error in format\napparent state: unit 11 named " +
                                 literally(path) + "\n");
}

class LayoutWalk : public Layout {};

TEST_F(LayoutWalk, LiteralsByEveryDelimiter) {
    const struct {
        const char* layout;
        std::vector<float> items;
        const char* record;
    } cases[] = {
        {row_layout, {0.0f, 1.5f, 2.5f, -3.25f}, "  0.000,     1.500,     2.500,    -3.250\n"},
        {"(F7.3,3(',',F10.3))",
         {0.0f, 1.5f, 2.5f, -3.25f},
         "  0.000,     1.500,     2.500,    -3.250\n"},
        {"(F7.3,3(\",\",F10.3))",
         {0.0f, 1.5f, 2.5f, -3.25f},
         "  0.000,     1.500,     2.500,    -3.250\n"},
        // A doubled delimiter inside a literal stands for one delimiter character.
        {"('it''s',F5.1)", {2.5f}, "it's  2.5\n"},
        {"(\"say \"\"hi\"\"\",F5.1)", {2.5f}, "say \"hi\"  2.5\n"},
        {"(\x02"
         "a\x02\x02"
         "b\x02,F5.1)",
         {2.5f},
         "a\x02"
         "b  2.5\n"},
        {"('''''')", {}, "''\n"},
        // Blanks inside a literal are its own characters.
        {"(' a ',F5.1)", {2.5f}, " a   2.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(write_record(c.layout, c.items), c.record);
    }
}

// Handed only three items, the table layout ends its record with the literal that comes
// before the fourth field.
TEST_F(LayoutWalk, ThreeItemsEndTheRowWithAComma) {
    EXPECT_EQ(write_record(row_layout, {0.0f, 1.5f, 2.5f}), "  0.000,     1.500,     2.500,\n");
}

// Items beyond the last field end the record and go on from the reversion point: the repeat
// count of the last group in the outer list, or the start without a group.
TEST_F(LayoutWalk, ItemsBeyondTheLastFieldRevert) {
    EXPECT_EQ(write_record("(F5.1)", {1.5f, 2.5f}), "  1.5\n  2.5\n");
    EXPECT_EQ(write_record("(F4.1,2(F5.1))", {1.5f, 2.5f, 3.5f, 4.5f, 5.5f}),
              " 1.5  2.5  3.5\n  4.5  5.5\n");
    EXPECT_EQ(write_record("('<',F4.1,2('|',F4.1),2(';',F4.1),'>')", {1, 2, 3, 4, 5, 6, 7}),
              "< 1.0| 2.0| 3.0; 4.0; 5.0>\n; 6.0; 7.0>\n");
}

// Once reverted, a layout without a field meets its end again with the item still in hand:
// the item fails, and the statement's end walks the layout from its start once more.
TEST_F(LayoutWalk, LayoutWithoutAFieldCannotTakeAnItem) {
    const std::string path = connect(11, "", "unknown");
    const cilist c{1, 11, 0, "('x')", 0};
    ASSERT_EQ(s_wsfe(&c), 0);
    float item = 1.0f;
    EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 100);
    EXPECT_EQ(e_wsfe(), 0);
    close_unit();
    EXPECT_EQ(file_content(path), "x\nxx\n");
}

// The time stays on the first field; every component is edited by the field in the group, which
// is taken three times; the statement's end puts the literal of a group round not finished.
TEST_F(LayoutWalk, TableRowWalksTheGroupThreeTimes) {
    const std::string path = connect(11, "", "unknown");
    const cilist c{0, 11, 0, row_layout, 0};
    const float items[] = {0.005f, -1.0f, 2.0f, 999.5f, 4.5f, 5.5f};
    for (int count = 0; count <= 6; ++count) {
        SCOPED_TRACE(std::to_string(count) + " items");
        ASSERT_EQ(s_wsfe(&c), 0);
        for (int k = 0; k < count; ++k) {
            float item = items[k];
            ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 0);
        }
        ASSERT_EQ(e_wsfe(), 0);
        EXPECT_EQ(f__fmtbuf, nullptr);
    }
    close_unit();
    EXPECT_EQ(file_content(path), "\n"
                                  "  0.005,\n"
                                  "  0.005,    -1.000,\n"
                                  "  0.005,    -1.000,     2.000,\n"
                                  "  0.005,    -1.000,     2.000,   999.500\n"
                                  "  0.005,    -1.000,     2.000,   999.500\n"
                                  ",     4.500,\n"
                                  "  0.005,    -1.000,     2.000,   999.500\n"
                                  ",     4.500,     5.500,\n");
}

} // namespace
