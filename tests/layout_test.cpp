// Layout texts: what the compiler makes of them and how a statement's items walk through them.
#include "layer.h"

#include <string>
#include <vector>

namespace {

const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";

// One expected operation; the parameters that an operation does not use are not compared.
struct Op {
    std::int32_t code;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    int literal_at = -1; // index of the literal's opening delimiter in the layout text
};

// The same operations with the literal found elsewhere in the text.
std::vector<Op> with_literal_at(std::vector<Op> ops, int at) {
    for (Op& op : ops)
        if (op.code == op_literal) op.literal_at = at;
    return ops;
}

struct Compiled {
    const char* text;
    std::vector<Op> ops;
    std::int32_t reversion;
    std::int32_t length;
};

const std::vector<Op> a80{{op_group_open, 0}, {op_repeat, 1}, {op_text, 80}, {op_layout_end, 0}};
const std::vector<Op> e10{
    {op_group_open, 0}, {op_repeat, 8}, {op_exponent, 10, 4}, {op_layout_end, 0}};
const std::vector<Op> row{
    {op_group_open, 0},    {op_repeat, 1}, {op_fixed, 7, 3},  {op_repeat, 3},   {op_group_open, 3},
    {op_literal, 0, 0, 8}, {op_repeat, 1}, {op_fixed, 10, 3}, {op_group_close}, {op_layout_end, 3}};

const Compiled compiled[] = {
    {"(a80)", a80, 0, 5},
    {"(8E10.4)", e10, 0, 8},
    {row_layout, row, 3, 19},
    {"(F7.3,3(',',F10.3))", row, 3, 19},
    {"(F7.3,3(\",\",F10.3))", row, 3, 19},
    // Blanks between items and inside numbers do not count; nothing after the final ")" is read.
    {"(A 80) and more", a80, 0, 6},
    {"( 8E1 0.4 )", e10, 0, 11},
    {"  ( F 7 . 3 , 3 ( ' , ' , F 1 0 . 3 ) ) after", with_literal_at(row, 18), 3, 39},
};

} // namespace

class LayoutCompiler : public LayerTest {};

TEST_F(LayoutCompiler, CompilesTheProgramsLayouts) {
    for (const Compiled& c : compiled) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(pars_f(c.text), 0);
        // The layout end carries the reversion point.
        EXPECT_EQ(f__syl[f__pc - 1].p1, c.reversion);
        EXPECT_EQ(f__fmtlen, c.length);
        for (std::size_t k = 0; k < c.ops.size(); ++k) {
            SCOPED_TRACE("operation " + std::to_string(k));
            const Op& want = c.ops[k];
            const syl& got = f__syl[k];
            ASSERT_EQ(got.op, want.code);
            switch (want.code) {
            case op_group_close: break;
            case op_literal: EXPECT_EQ(got.p2.s, c.text + want.literal_at); break;
            case op_exponent:
                EXPECT_EQ(got.p1, want.p1);
                EXPECT_EQ(got.p2.i[0], want.p2);
                EXPECT_EQ(got.p2.i[1], 0);
                break;
            case op_fixed:
                EXPECT_EQ(got.p1, want.p1);
                EXPECT_EQ(got.p2.i[0], want.p2);
                break;
            default: EXPECT_EQ(got.p1, want.p1);
            }
        }
    }
}

// Nothing of an operation compiled before into the same place remains: the exponent-form field
// has no exponent digit count where a literal kept its pointer.
TEST_F(LayoutCompiler, EveryOperationIsWrittenWhole) {
    ASSERT_EQ(pars_f("('x','y')"), 0);
    ASSERT_EQ(pars_f("(E10.4)"), 0);
    ASSERT_EQ(f__syl[2].op, op_exponent);
    EXPECT_EQ(f__syl[2].p2.i[1], 0);
}

// A list nests at most eight deep, the outer one included.
TEST_F(LayoutCompiler, NestingLimit) {
    EXPECT_EQ(pars_f("(((((((((A1)))))))))"), -1);
    ASSERT_EQ(pars_f("((((((((A1))))))))"), 0);
    EXPECT_EQ(f__pc, 25);
    EXPECT_EQ(f__syl[24].p1, 1);
}

TEST_F(LayoutCompiler, ThreeHundredOperationsAtMost) {
    // The outer list, the repeat count and the text field of each item, and the layout end.
    const auto fields = [](int n) {
        std::string text = "(A1";
        for (int k = 1; k < n; ++k)
            text += ",A1";
        return text + ")";
    };
    ASSERT_EQ(pars_f(fields(149).c_str()), 0);
    EXPECT_EQ(f__pc, 300);
    EXPECT_EQ(f__syl[299].op, op_layout_end);
    const std::string text = fields(150);
    EXPECT_DEATH(pars_f(text.c_str()), "^format too complicated:\n\\(A1,A1,.*,A1\\)\n$");
}

TEST_F(LayoutCompiler, RejectsInvalidLayouts) {
    const char* const invalid[] = {
        "8E10.4)",            // no opening parenthesis
        "(8E.4)",             // exponent-form field without its width
        "(8E)",               // likewise
        "(F.3)",              // fixed-point field without its width
        "(8Q10.4)",           // unknown letter
        "(8E10.4",            // list never closed
        "(F7.3,3(',',F10.3)", // outer list never closed
    };
    connect(11, "");
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(pars_f(text), -1);
        // A statement that asks for its errors gets "error in format" back from its start.
        const cilist c{1, 11, 0, text, 0};
        EXPECT_EQ(s_rsfe(&c), 100);
    }
}

// Records written through a layout on a file of the test's own.
class LayoutWalk : public LayerTest {
  protected:
    std::string write_record(const char* layout, std::vector<float> items) {
        const std::string path = connect(11, "", "unknown");
        const cilist c{0, 11, 0, layout, 0};
        EXPECT_EQ(s_wsfe(&c), 0);
        const std::int32_t one = 1;
        for (float& item : items)
            EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 0);
        EXPECT_EQ(e_wsfe(), 0);
        const cllist close{0, 11, nullptr};
        f_clos(&close);
        return file_content(path);
    }
};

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
}

// Once reverted, a layout without a field meets its end again with the item still in hand.
TEST_F(LayoutWalk, LayoutWithoutAFieldCannotTakeAnItem) {
    connect(11, "", "unknown");
    const cilist c{1, 11, 0, "('x')", 0};
    ASSERT_EQ(s_wsfe(&c), 0);
    const std::int32_t one = 1;
    float item = 1.0f;
    EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 100);
    EXPECT_EQ(f__pc, 0);
    EXPECT_EQ(f__cp, 0);
    EXPECT_EQ(f__rp, 0);
}

TEST_F(LayoutWalk, TableRowWalksTheGroupThreeTimes) {
    const std::string path = connect(11, "", "unknown");
    const cilist c{0, 11, 0, row_layout, 0};
    ASSERT_EQ(s_wsfe(&c), 0);
    const std::int32_t one = 1;
    float items[] = {0.005f, -1.0f, 2.0f, 999.5f};
    // The time stays on the first field; every component is edited by the field in the group,
    // whose count falls from 3 to 1.
    const struct {
        std::int32_t pc;
        std::int32_t group_count;
    } after[] = {{2, 1}, {7, 3}, {7, 2}, {7, 1}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("item " + std::to_string(k + 1));
        ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&items[k]), 4), 0);
        EXPECT_EQ(f__pc, after[k].pc);
        if (k > 0) {
            EXPECT_EQ(f__cnt[1], after[k].group_count);
        }
    }
    EXPECT_EQ(e_wsfe(), 0);
    EXPECT_EQ(f__fmtbuf, nullptr);
    const cllist close{0, 11, nullptr};
    f_clos(&close);
    EXPECT_EQ(file_content(path), "  0.005,    -1.000,     2.000,   999.500\n");
}
