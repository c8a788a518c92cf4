// The real field fed from text (real_from_text): the fields of a record held in memory, each
// starting where the one before it ended, with the same status, value and columns taken as the
// formatted read of the same record from a file.
#include "layer.h"
#include "recio/real_field.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

struct FieldOutcome {
    int status;
    const char* value; // decimal text of the value; null when the status is not REAL_FIELD_READ
    std::int32_t used;
};

// One record (without its line end) read as fields of w columns with d implied fraction digits.
struct RecordCase {
    std::string record;
    std::int32_t w;
    std::int32_t d;
    std::vector<FieldOutcome> fields;
};

const RecordCase record_cases[] = {
    // Plain numbers, which the plain step takes, and one that overflows its eight columns.
    {"  -0.00123     12345       .25",
     10,
     4,
     {{0, "-0.00123", 10}, {0, "1.2345", 10}, {0, "0.25", 10}}},
    {"  123456.789012", 15, 6, {{0, "123456.789012", 15}}},
    {"    12345678901234567", 21, 0, {{0, "12345678901234567", 21}}},
    // Run-together fields: the sign of the second follows the first's last digit.
    {" -99.17011-115.84550", 10, 5, {{0, "-99.17011", 10}, {0, "-115.8455", 10}}},
    // Blanks inside a field are ignored.
    {"1 2 3 4 5 - 1 . 5   ", 10, 4, {{0, "1.2345", 10}, {0, "-1.5", 10}}},
    // Exponents, with and without the letter.
    {"  1.234E+1   1.5D2     1.5-3  ",
     10,
     4,
     {{0, "12.34", 10}, {0, "150", 10}, {0, "0.0015", 10}}},
    {"   12345E2    -1E-50", 10, 4, {{0, "123.45", 10}, {0, "-1e-54", 10}}},
    // A comma ends a field early; the next starts after it.
    {"1.5,2.25,    3.0", 10, 5, {{0, "1.5", 4}, {0, "2.25", 5}, {0, "3", 8}}},
    // A short record: its line end ends the field, and every field after it reads zero.
    {"   12", 10, 4, {{0, "0.0012", 6}, {0, "0", 1}}},
    {"", 10, 4, {{0, "0", 1}}},
    {"  -1.5E", 10, 4, {{115, nullptr, 8}}},
    // Blank fields read zero.
    {"                    ", 10, 4, {{0, "0", 10}, {0, "0", 10}}},
    // More implied fraction digits than a power of ten that a double holds exactly.
    {"         1", 10, 25, {{0, "1e-25", 10}}},
    // Fields that break the rules.
    {" 1.23.4567", 10, 4, {{115, nullptr, 6}}},
    {"12.5A     ", 10, 4, {{115, nullptr, 5}}},
    {"   1.5E   ", 10, 4, {{115, nullptr, 10}}},
    {"1E123456789", 11, 0, {{115, nullptr, 11}}},
};

// The fields of one case, each from where the one before it ended; stops at the first status that
// is not REAL_FIELD_READ, as a data statement does.
std::vector<real_field> fields_from_text(const RecordCase& c) {
    std::vector<real_field> fields;
    const char* first = c.record.data();
    const char* const last = c.record.data() + c.record.size();
    for (std::size_t k = 0; k < c.fields.size(); ++k) {
        fields.push_back(real_from_text(first, last, c.w, c.d));
        if (fields.back().status != REAL_FIELD_READ) break;
        // A field that met the line end took it as a column without passing it.
        first += std::min<std::ptrdiff_t>(fields.back().used, last - first);
    }
    return fields;
}

// The case's fields as the layout of one data statement, "(nFw.d)".
std::string layout_of(const RecordCase& c) {
    char text[40];
    std::snprintf(text, sizeof text, "(%zuF%d.%d)", c.fields.size(), static_cast<int>(c.w),
                  static_cast<int>(c.d));
    return text;
}

} // namespace

TEST(RealFromText, FieldsOfARecord) {
    for (const auto& c : record_cases) {
        SCOPED_TRACE("record \"" + c.record + "\"");
        const std::vector<real_field> got = fields_from_text(c);
        ASSERT_EQ(got.size(), c.fields.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE("field " + std::to_string(k + 1));
            const FieldOutcome& want = c.fields[k];
            EXPECT_EQ(got[k].status, want.status);
            if (want.value) {
                EXPECT_EQ(bits(got[k].value), bits(std::strtod(want.value, nullptr)));
            }
            EXPECT_EQ(got[k].used, want.used);
        }
    }
}

class RealFromTextAsTheFormattedRead : public LayerTest {};

// Each record read from a file by one data statement of as many fields, into double-precision
// items: the same statuses, the same value bits, the stream moved by the columns taken up to the
// line end (which the column fetch gives without passing it).
TEST_F(RealFromTextAsTheFormattedRead, FieldsOfARecord) {
    const std::string before = "a record before, which fills the stream's buffer\n";
    for (const auto& c : record_cases) {
        SCOPED_TRACE("record \"" + c.record + "\"");
        connect(11, before + c.record + "\n");
        const cilist skip{0, 11, 0, nullptr, 0};
        ASSERT_EQ(s_rsle(&skip), 0);
        ASSERT_EQ(e_rsle(), 0);
        const std::string layout = layout_of(c);
        const cilist read{1, 11, 1, layout.c_str(), 0};
        ASSERT_EQ(s_rsfe(&read), 0);
        const std::vector<real_field> from_text = fields_from_text(c);
        long column = 0;
        for (std::size_t k = 0; k < from_text.size(); ++k) {
            SCOPED_TRACE("field " + std::to_string(k + 1));
            const std::int32_t one = 1;
            double item = -999.0;
            const std::int32_t status = do_fio(&one, reinterpret_cast<char*>(&item), sizeof item);
            EXPECT_EQ(status, from_text[k].status);
            if (status == REAL_FIELD_READ) {
                EXPECT_EQ(bits(item), bits(from_text[k].value));
                const long record_left = static_cast<long>(c.record.size()) - column;
                column += std::min<long>(from_text[k].used, std::max(record_left, 0L));
                EXPECT_EQ(std::ftell(f__cf), static_cast<long>(before.size()) + column);
            }
        }
        if (from_text.back().status == REAL_FIELD_READ) {
            EXPECT_EQ(e_rsfe(), 0);
        }
        const cllist close{0, 11, nullptr};
        f_clos(&close);
    }
}

// The fast steps that hand a field's number on before it becomes a double (the plain step's
// plain_field_number, the exponent step) against the field's rules, read_real on the same
// columns: every field a step takes, read_real reads to the same value from all its columns.
namespace {

real_field by_the_rules(const std::string& field, std::int32_t d) {
    text_columns columns{field.data(), field.data() + field.size()};
    return read_real(columns, static_cast<std::int32_t>(field.size()), d);
}

using fast_step = bool (*)(const char*, std::int32_t, std::int32_t, short_field&);

// Whether `step` takes the field; where it does, that it agrees with the rules.
bool taken_as_the_rules_read(fast_step step, const std::string& field, std::int32_t d) {
    short_field n{};
    if (!step(field.data(), static_cast<std::int32_t>(field.size()), d, n)) return false;
    const real_field r = by_the_rules(field, d);
    EXPECT_EQ(r.status, REAL_FIELD_READ) << '"' << field << "\" d " << d;
    EXPECT_EQ(bits(short_field_value(n)), bits(r.value)) << '"' << field << "\" d " << d;
    EXPECT_EQ(r.used, static_cast<std::int32_t>(field.size())) << '"' << field << '"';
    return true;
}

// Each text right-aligned in fields of several widths, and with a blank after it.
template <class Check> void in_fields(const std::string& number, Check check) {
    for (const std::size_t w : {9u, 12u, 15u, 16u, 20u})
        for (const std::size_t after : {0u, 1u})
            if (number.size() + after <= w)
                check(std::string(w - number.size() - after, ' ') + number +
                      std::string(after, ' '));
}

} // namespace

TEST(FastSteps, AgreeWithTheRulesOnEveryFieldOfTheirParts) {
    const char* const signs[] = {"", "-", "+"};
    const char* const wholes[] = {"", "0", "3", "12", "00", "987654321"};
    const char* const fractions[] = {"", ".", ".8075668", ".000010", ".1234567890123", ".5 5"};
    const char* const exponents[] = {"",     "E-03", "e+04", "D+00", "d-22", "E-29",
                                     "E+99", "E03",  "E-3",  "e+9",  "D-0",  "E-123",
                                     "-03",  "E 03", "E- 3", "X-03", "E-0A", "E-A"};
    int plain = 0, exponent = 0;
    for (const char* sign : signs)
        for (const char* whole : wholes)
            for (const char* fraction : fractions)
                for (const char* e : exponents) {
                    const std::string number = std::string(sign) + whole + fraction + e;
                    in_fields(number, [&](const std::string& field) {
                        for (const std::int32_t d : {0, 6, 7}) {
                            plain += taken_as_the_rules_read(plain_field_number, field, d);
                            exponent += taken_as_the_rules_read(exponent_field_number, field, d);
                        }
                    });
                }
    // Both steps take the shapes they are for: the cases above are no empty proof.
    EXPECT_GT(plain, 500);
    EXPECT_GT(exponent, 1000);
}

TEST(FastSteps, AgreeWithTheRulesOnRandomFields) {
    // Mostly the characters of numbers, and blanks anywhere.
    const std::string alphabet = "  0123456789012345678901234567890123456789..--+EeDd,X";
    std::srand(20250104);
    int taken = 0;
    for (int i = 0; i < 400000; ++i) {
        std::string field(9 + static_cast<std::size_t>(std::rand() % 8), ' ');
        const auto blanks = static_cast<std::size_t>(std::rand()) % field.size();
        for (std::size_t k = blanks; k < field.size(); ++k)
            field[k] = alphabet[static_cast<std::size_t>(std::rand()) % alphabet.size()];
        // Often an exponent of the usual shapes in the last four or three columns.
        if (std::rand() % 2) {
            const int e = std::rand() % 40;
            field.replace(field.size() - 4, 4,
                          {'E', std::rand() % 2 ? '-' : '+', static_cast<char>('0' + e / 10),
                           static_cast<char>('0' + e % 10)});
        } else if (std::rand() % 2) {
            field.replace(field.size() - 3, 3,
                          {std::rand() % 2 ? 'E' : 'd', std::rand() % 2 ? '-' : '+',
                           static_cast<char>('0' + std::rand() % 10)});
        }
        const std::int32_t d = std::rand() % 8;
        taken += taken_as_the_rules_read(exponent_field_number, field, d);
        taken += taken_as_the_rules_read(plain_field_number, field, d);
    }
    EXPECT_GT(taken, 1000);
}

TEST(FastSteps, ThePlainStepsNumberIsItsValue) {
    for (const char* field :
         {"  -.000010", "   .000000", "  77.28034", "-0.0000000", "   1234567"}) {
        short_field n{};
        double value = 0;
        ASSERT_TRUE(plain_field_number(field, 10, 6, n));
        ASSERT_TRUE(plain_field_value(field, 10, 6, value));
        EXPECT_EQ(bits(short_field_value(n)), bits(value)) << field;
    }
}
