// The options of smconvert as a user gives them: where the table goes (beside the file, named
// after it, or on standard output), its header row, the velocity and displacement columns, the
// units, the report, several files into one table.
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Channel 1 (360 Deg) of a record, with values whose conversions are plain to write down.
v2_channel north() {
    // The number, words and interval stay at the defaults of v2_channel. The tables below rely on
    // them: the header reads chan1_360deg and the times step by 0.005.
    v2_channel c;
    c.accel = {"  1.000000", "  2.000000"};
    c.veloc = {" 2.0000000", " 3.0000000"};
    c.displ = {" 4.0000000", " 5.0000000"};
    return c;
}

v2_channel up() {
    v2_channel c;
    c.number = 2;
    c.words = " Up";
    // The file writes these numbers without a leading zero. The table must show -.500000 as -0.5
    // and .000000 as plain 0.
    c.accel = {"  -.500000", "   .000000"};
    // -.0000001 is small enough that common number formatting would switch to an exponent; the
    // tables expect it in full, as -0.0000001.
    c.veloc = {" -.0000001", " 1.0000000"};
    c.displ = {"  .1250000", " -.1250000"};
    return c;
}

// Volume 1 is in g: one channel of 1, 0.5 and -2 g.
std::string volume_1_in_g() {
    // The format 8f9.6 gives each value nine columns, so .500000 and -2.000000 touch with no blank
    // between them; a reader that split at blanks would see two values instead of three. The count
    // of 3 in the heading has to match the values, and 100 pts/sec makes the interval 0.01 s.
    return "Uncorrected Accelerogram Data             Processed: 02/13/12, CGS  146be002\n"
           "Chan  1: 360 Deg\n"
           "     3 Accelerogram points at 100 pts/sec in units of g .      Format: (8f9.6)\n"
           " 1.000000  .500000-2.000000\n"
           "/&  ----------  End of Data for Channel  1  ----------\n";
}

// The suffix .csv is added to the whole name, so both dots of rec.01.V2 survive. names() lists
// just the top folder, which is why the files inside "in" are looked up with exists(). That "in"
// is the sole entry shows that nothing was put in the folder the run started from.
TEST(Table, GoesBesideTheFileByDefault) {
    folder dir;
    std::filesystem::create_directory(dir.path() / "in");
    dir.write("in/rec.01.V2", v2_file({north()}));
    const outcome run = run_smconvert(dir, {"in/rec.01.V2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in"});
    EXPECT_TRUE(dir.exists("in/rec.01.V2.csv"));
    EXPECT_TRUE(dir.exists("in/rec.01.V2.json"));
}

// The two inputs differ only in their suffix. Names made by replacing the suffix would both be
// REC.csv, and the second run would overwrite the table of the first.
TEST(Table, OfEachVolumeOfARecordKeepsItsOwnName) {
    folder dir;
    dir.write("REC.V2", v2_file({north()}));
    dir.write("REC.V1", volume_1_in_g());
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    ASSERT_EQ(run_smconvert(dir, {"REC.V1"}).status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V1", "REC.V1.csv", "REC.V1.json",
                                                     "REC.V2", "REC.V2.csv", "REC.V2.json"}));
    // The headers show that each table still holds its own volume: cm/s2 for volume 2 and g for
    // volume 1.
    EXPECT_EQ(lines_of(dir.read("REC.V2.csv")).at(0), "time_s,chan1_360deg_accel_cm_s2");
    EXPECT_EQ(lines_of(dir.read("REC.V1.csv")).at(0), "time_s,chan1_360deg_accel_g");
}

TEST(Table, FileWithoutSuffixGetsCsvAdded) {
    folder dir;
    dir.write("record", v2_file({north()}));
    EXPECT_EQ(run_smconvert(dir, {"record"}).status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"record", "record.csv", "record.json"}));
}

// A dot in a folder's name is no suffix of the file's.
TEST(Table, FileWithoutSuffixInAFolderWithADotGetsCsvAdded) {
    // Both paths hold a dot before the last slash, in "./" and in "in.d/". A search for the last
    // dot in the whole path would take that one for the start of a suffix and build a wrong name.
    folder dir;
    std::filesystem::create_directory(dir.path() / "in.d");
    dir.write("record", v2_file({north()}));
    dir.write("in.d/record", v2_file({north()}));
    EXPECT_EQ(run_smconvert(dir, {"./record"}).status, 0);
    EXPECT_EQ(run_smconvert(dir, {"in.d/record"}).status, 0);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"in.d", "record", "record.csv", "record.json"}));
    EXPECT_TRUE(dir.exists("in.d/record.csv"));
    EXPECT_TRUE(dir.exists("in.d/record.json"));
}

TEST(Table, GoesWhereOptionOSays) {
    folder dir;
    std::filesystem::create_directory(dir.path() / "out");
    dir.write("REC.V2", v2_file({north()}));
    EXPECT_EQ(run_smconvert(dir, {"-o", "out/table.csv", "REC.V2"}).status, 0);
    // The top folder gains no REC.V2.csv or REC.V2.json: -o moves the metadata along with the
    // table.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "out"}));
    EXPECT_TRUE(dir.exists("out/table.csv"));
    EXPECT_TRUE(dir.exists("out/table.json"));
    // The metadata takes its name from the table. A final .csv is replaced, so table.csv gives
    // table.json, while another suffix is kept and .json added, so table.txt gives table.txt.json.
    EXPECT_EQ(run_smconvert(dir, {"-o", "out/table.txt", "REC.V2"}).status, 0);
    EXPECT_TRUE(dir.exists("out/table.txt.json"));
}

TEST(Table, ReplacesAnOldOne) {
    folder dir;
    dir.write("REC.V2", v2_file({north()}));
    // The old file is far longer than the new table of two short rows. Writing over it without
    // cutting it off would leave a tail of x behind, and the comparison of the whole content would
    // fail.
    dir.write("REC.V2.csv", std::string(100000, 'x'));
    EXPECT_EQ(run_smconvert(dir, {"--no-header", "REC.V2"}).status, 0);
    EXPECT_EQ(dir.read("REC.V2.csv"), "0.000,1\n0.005,2\n");
}

// One run of the program and the table it must give. The name becomes part of the test's name, so
// GoogleTest accepts only letters, digits and underscores in it, and it must be unique within the
// suite. The options go before the file name, which the test adds itself.
struct options_case {
    const char* name;
    std::vector<std::string> options;
    std::string table;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as options_case. Without it a failure would print the raw bytes of the struct.
void PrintTo(const options_case& c, std::ostream* os) {
    *os << c.name;
}

class Options : public testing::TestWithParam<options_case> {};

// The file holds two channels, so each case also shows the order of columns between channels. The
// error stream must be empty: units asked for by option bring no warning.
TEST_P(Options, GiveTheirTable) {
    folder dir;
    dir.write("REC.V2", v2_file({north(), up()}));
    // A copy, because GetParam() returns a const reference and the file name is still to be added.
    std::vector<std::string> args = GetParam().options;
    args.push_back("REC.V2");
    const outcome run = run_smconvert(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("REC.V2.csv"), GetParam().table);
}

// Columns are grouped by quantity: accelerations, then velocities, then displacements, even when
// --displacement is given before --velocity. SI divides centimetres by 100, so .1250000 cm becomes
// 0.00125 m and -.0000001 cm/s becomes -0.000000001 m/s. With g only the accelerations change,
// divided by 980.665: 1 becomes 0.0010197162129779282, and the velocities stay in cm/s. The lambda
// at the end names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    OneFile, Options,
    testing::Values(options_case{"None",
                                 {},
                                 "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2\n"
                                 "0.000,1,-0.5\n"
                                 "0.005,2,0\n"},
                    options_case{"NoHeader", {"--no-header"}, "0.000,1,-0.5\n0.005,2,0\n"},
                    options_case{"Velocity",
                                 {"--velocity"},
                                 "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2,"
                                 "chan1_360deg_veloc_cm_s,chan2_up_veloc_cm_s\n"
                                 "0.000,1,-0.5,2,-0.0000001\n"
                                 "0.005,2,0,3,1\n"},
                    options_case{"Displacement",
                                 {"--displacement"},
                                 "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2,"
                                 "chan1_360deg_displ_cm,chan2_up_displ_cm\n"
                                 "0.000,1,-0.5,4,0.125\n"
                                 "0.005,2,0,5,-0.125\n"},
                    options_case{
                        "VelocityAndDisplacement",
                        {"--displacement", "--velocity"},
                        "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2,"
                        "chan1_360deg_veloc_cm_s,chan2_up_veloc_cm_s,chan1_360deg_displ_cm,"
                        "chan2_up_displ_cm\n"
                        "0.000,1,-0.5,2,-0.0000001,4,0.125\n"
                        "0.005,2,0,3,1,5,-0.125\n"},
                    options_case{"UnitsSIForEveryQuantity",
                                 {"--velocity", "--displacement", "--units", "SI"},
                                 "time_s,chan1_360deg_accel_m_s2,chan2_up_accel_m_s2,"
                                 "chan1_360deg_veloc_m_s,chan2_up_veloc_m_s,chan1_360deg_displ_m,"
                                 "chan2_up_displ_m\n"
                                 "0.000,0.01,-0.005,0.02,-0.000000001,0.04,0.00125\n"
                                 "0.005,0.02,0,0.03,0.01,0.05,-0.00125\n"},
                    options_case{"UnitsMetresAsSI",
                                 {"--units", "m/s2", "--velocity"},
                                 "time_s,chan1_360deg_accel_m_s2,chan2_up_accel_m_s2,"
                                 "chan1_360deg_veloc_m_s,chan2_up_veloc_m_s\n"
                                 "0.000,0.01,-0.005,0.02,-0.000000001\n"
                                 "0.005,0.02,0,0.03,0.01\n"},
                    options_case{"UnitsCgsAsTheFileStatesThem",
                                 {"--units", "cgs", "--displacement"},
                                 "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2,"
                                 "chan1_360deg_displ_cm,chan2_up_displ_cm\n"
                                 "0.000,1,-0.5,4,0.125\n"
                                 "0.005,2,0,5,-0.125\n"},
                    options_case{"UnitsGKeepCentimetresForVelocity",
                                 {"--units", "g", "--velocity"},
                                 "time_s,chan1_360deg_accel_g,chan2_up_accel_g,"
                                 "chan1_360deg_veloc_cm_s,chan2_up_veloc_cm_s\n"
                                 "0.000,0.0010197162129779282,-0.0005098581064889641,2,-0."
                                 "0000001\n"
                                 "0.005,0.0020394324259558564,0,3,1\n"},
                    options_case{"UnitsAsTheFileStatesThem",
                                 {"--units", "cm/s2"},
                                 "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2\n"
                                 "0.000,1,-0.5\n"
                                 "0.005,2,0\n"}),
    [](const testing::TestParamInfo<options_case>& info) { return info.param.name; });

// One g is 980.665 cm/s2, so .500000 g gives 490.3325 and -2 g gives -1961.33. The cells must be
// free of the trailing digits that a binary product can bring. The times have two decimals here,
// since the interval is 0.01 s.
TEST(Units, FromGAsTheProductsShortestText) {
    folder dir;
    dir.write("REC.V1", volume_1_in_g());
    ASSERT_EQ(run_smconvert(dir, {"--units", "cm/s2", "-o", "cm.csv", "REC.V1"}).status, 0);
    EXPECT_EQ(dir.read("cm.csv"), "time_s,chan1_360deg_accel_cm_s2\n"
                                  "0.00,980.665\n"
                                  "0.01,490.3325\n"
                                  "0.02,-1961.33\n");
    // The factor to m/s2 is 9.80665, so .500000 g gives 4.903325.
    ASSERT_EQ(run_smconvert(dir, {"--units", "m/s2", "-o", "m.csv", "REC.V1"}).status, 0);
    EXPECT_EQ(dir.read("m.csv"), "time_s,chan1_360deg_accel_m_s2\n"
                                 "0.00,9.80665\n"
                                 "0.01,4.903325\n"
                                 "0.02,-19.6133\n");
}

TEST(Units, ToGFromCentimetres) {
    v2_channel c;
    // Multiples of 980.665 must come back as whole numbers: 980.665000 gives 1, -1961.3300 gives
    // -2, and zero stays 0 with no decimals.
    c.accel = {"980.665000", "-1961.3300", "   .000000"};
    folder dir;
    dir.write("REC.V2", v2_file({c}));
    ASSERT_EQ(run_smconvert(dir, {"--units", "g", "REC.V2"}).status, 0);
    EXPECT_EQ(dir.read("REC.V2.csv"), "time_s,chan1_360deg_accel_g\n"
                                      "0.000,1\n"
                                      "0.005,-2\n"
                                      "0.010,0\n");
}

// A power of ten moves the decimal point of the file's own digits: the cell is those digits,
// never the text of a binary product (-0.00000010000000000000001).
TEST(Units, ByAPowerOfTenMoveTheFilesDigits) {
    v2_channel c;
    // From cm/s2 to m/s2 the point moves two places left. So .000108 becomes 0.00000108, and
    // 77.280340 becomes 0.7728034 with its last zero dropped. The leading zeros that this adds
    // must be written out, with no exponent.
    c.accel = {"  -.000010", "   .000108", " 77.280340", "-12.345678", "   .000003"};
    folder dir;
    dir.write("REC.V2", v2_file({c}));
    ASSERT_EQ(run_smconvert(dir, {"--units", "SI", "--no-header", "-o", "-", "REC.V2"}).out,
              "0.000,-0.0000001\n"
              "0.005,0.00000108\n"
              "0.010,0.7728034\n"
              "0.015,-0.12345678\n"
              "0.020,0.00000003\n");
}

// A table of a volume 1 (in g) and a volume 2 (in cm/s2) of one record.
class SeveralUnits : public testing::Test {
  protected:
    void SetUp() override {
        v2_channel c = north();
        // Volume 1 has 100 points a second. The interval has to agree with it, because files of
        // different intervals are refused.
        c.interval = ".010";
        // Three values, as many as volume 1 has. With the two of north() a warning about a short
        // column would join the one on units.
        c.accel = {"  1.000000", "  2.000000", "   .000010"};
        dir.write("REC.V2", v2_file({c}));
        dir.write("REC.V1", volume_1_in_g());
    }
    // GoogleTest builds a new fixture for each test, so the tests share no files through this
    // folder.
    folder dir;
};

// The order of the files on the command line chooses the unit. The first run keeps cm/s2 and
// multiplies the values of REC.V1, so .500000 g becomes 490.3325; the second run keeps g and
// divides those of REC.V2. The warning names the file whose values were changed. Both files hold
// channel 1 at 360 Deg, so the second column takes the ending _2.
TEST_F(SeveralUnits, OfOneQuantityAreThoseOfTheFirstFile) {
    const outcome v2_first = run_smconvert(dir, {"-o", "-", "REC.V2", "REC.V1"});
    EXPECT_EQ(v2_first.status, 0);
    EXPECT_EQ(v2_first.err, "smconvert: REC.V1: warning: the accelerations of REC.V1 are in g and "
                            "those of REC.V2 in cm/s2: a table holds one unit a quantity, so "
                            "they are written in cm/s2 (multiplied by 980.665)\n");
    EXPECT_EQ(v2_first.out, "time_s,chan1_360deg_accel_cm_s2,chan1_360deg_accel_cm_s2_2\n"
                            "0.00,1,980.665\n"
                            "0.01,2,490.3325\n"
                            "0.02,0.00001,-1961.33\n");
    const outcome v1_first = run_smconvert(dir, {"-o", "-", "REC.V1", "REC.V2"});
    EXPECT_EQ(v1_first.status, 0);
    EXPECT_EQ(v1_first.err, "smconvert: REC.V2: warning: the accelerations of REC.V2 are in cm/s2 "
                            "and those of REC.V1 in g: a table holds one unit a quantity, so "
                            "they are written in g (divided by 980.665)\n");
    EXPECT_EQ(lines_of(v1_first.out).at(0), "time_s,chan1_360deg_accel_g,chan1_360deg_accel_g_2");
    // Both tables went to standard output, so neither a table nor metadata joined the two inputs.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V1", "REC.V2"}));
}

// With --units both files are converted to a unit that the user chose, so there is nothing to warn
// about: 1 cm/s2 becomes 0.01, .000010 becomes 0.0000001, and 1 g becomes 9.80665.
TEST_F(SeveralUnits, AskedForNeedNoWarning) {
    const outcome run = run_smconvert(dir, {"--units", "SI", "-o", "-", "REC.V2", "REC.V1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "time_s,chan1_360deg_accel_m_s2,chan1_360deg_accel_m_s2_2\n"
                       "0.00,0.01,9.80665\n"
                       "0.01,0.02,4.903325\n"
                       "0.02,0.0000001,-19.6133\n");
}

TEST_F(SeveralUnits, AreInTheReport) {
    const outcome run =
        run_smconvert(dir, {"--report", "mix.report", "-o", "mix.csv", "REC.V2", "REC.V1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("mix.report"), run.err);
    // Two empty texts would be equal as well, so the comparison above counts only if there was a
    // warning.
    EXPECT_NE(run.err, "");
}

// Standard input and output, as a filter uses them.
TEST(StandardOutput, TakesTheTableAndNoFileIsMade) {
    folder dir;
    dir.write("REC.V2", v2_file({north(), up()}));
    const outcome run = run_smconvert(dir, {"-o", "-", "REC.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2\n"
                       "0.000,1,-0.5\n"
                       "0.005,2,0\n");
    // With the table on standard output no metadata file is made either, unless --metadata asks
    // for one.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"REC.V2"});
}

// The metadata of a run whose table is `table`: it names its table among the outputs.
std::string naming_the_table(std::string metadata, const std::string& table) {
    // The format line is part of the search, so that the entry of the table is found and not
    // another mention of the name. The line break and the indentation must match the JSON exactly.
    // If the text is not found, the metadata comes back unchanged.
    const std::string named = "\"name\": \"REC.V2.csv\",\n      \"format\": \"csv\"";
    const std::size_t at = metadata.find(named);
    if (at != std::string::npos)
        metadata.replace(at, named.size(),
                         "\"name\": \"" + table + "\",\n      \"format\": \"csv\"");
    return metadata;
}

TEST(StandardOutput, TakesTheMetadataWhereItsOptionSays) {
    folder dir;
    dir.write("REC.V2", v2_file({north(), up()}));
    // This plain run gives the reference: the runs below must yield the same table, and the same
    // metadata apart from the table's name.
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    const std::string table = dir.read("REC.V2.csv"), metadata = dir.read("REC.V2.json");
    // Shows that the replacement finds its place. Otherwise a new layout of the JSON would look
    // like a wrong table name in the comparisons below.
    ASSERT_NE(naming_the_table(metadata, "-"), metadata);

    const outcome table_out = run_smconvert(dir, {"-o", "-", "--metadata", "m.json", "REC.V2"});
    EXPECT_EQ(table_out.status, 0);
    EXPECT_EQ(table_out.out, table);
    EXPECT_EQ(dir.read("m.json"), naming_the_table(metadata, "-"));

    // The other way round: standard output carries the metadata alone, and the table goes to its
    // file.
    const outcome metadata_out = run_smconvert(dir, {"--metadata", "-", "-o", "t.csv", "REC.V2"});
    EXPECT_EQ(metadata_out.status, 0);
    EXPECT_EQ(metadata_out.out, naming_the_table(metadata, "t.csv"));
    EXPECT_EQ(dir.read("t.csv"), table);

    // n.json is also the name that -o n.csv leads to by itself; asking for it outright must work
    // too.
    EXPECT_EQ(run_smconvert(dir, {"--metadata", "n.json", "-o", "n.csv", "REC.V2"}).status, 0);
    EXPECT_EQ(dir.read("n.json"), naming_the_table(metadata, "n.csv"));
    // There is no t.json: --metadata replaces the usual place of the metadata and does not add a
    // second copy.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json",
                                                     "m.json", "n.csv", "n.json", "t.csv"}));
}

TEST(StandardInput, IsTheFileDash) {
    folder dir;
    const std::string file = v2_file({north(), up()});
    dir.write("REC.V2", file);
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    const outcome to_file = run_smconvert(dir, {"-o", "t.csv", "-"}, {.input = file});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.err, "");
    EXPECT_EQ(dir.read("t.csv"), dir.read("REC.V2.csv"));
    // The table is called t.csv, so the name "-" in the metadata can only be that of the input.
    EXPECT_NE(dir.read("t.json").find("\"name\": \"-\""), std::string::npos);
    const outcome filter = run_smconvert(dir, {"-o", "-", "-"}, {.input = file});
    EXPECT_EQ(filter.status, 0);
    EXPECT_EQ(filter.out, dir.read("REC.V2.csv"));
    // A refused input leaves standard output empty, so the next program in a pipe gets no part of
    // a table. The message begins with "-" where a file name would stand.
    const outcome refused = run_smconvert(dir, {"-o", "-", "-"}, {.input = "not a record\n"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("smconvert: -: ", 0), 0u) << refused.err;
}

// A table named after the input would be /dev/stdin.csv, outside the user's folders. The run is
// refused until -o names the table; the same input then converts, and the metadata follows the
// table's name.
TEST(StandardInput, ByADeviceNameNeedsATableName) {
    folder dir;
    const std::string file = v2_file({north()});
    const outcome run = run_smconvert(dir, {"/dev/stdin"}, {.input = file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: /dev/stdin: names a stream or a device, so no table is named "
                       "after it; give -o TABLE, or -o - for standard output\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
    const outcome named = run_smconvert(dir, {"-o", "t.csv", "/dev/stdin"}, {.input = file});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"t.csv", "t.json"}));
}

TEST(Help, DescribesTheOptions) {
    folder dir;
    const outcome run = run_smconvert(dir, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // rfind with position 0 looks only at the start of the text, so this checks that the help
    // begins with the usage line.
    EXPECT_EQ(run.out.rfind("Usage: smconvert [OPTIONS] FILE [FILE...]\n", 0), 0u);
    for (const char* option :
         {"-o TABLE", "--metadata FILE", "--no-header", "--velocity", "--displacement", "--units U",
          "--report FILE", "--force", "-h, --help", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // REC.V2 does not exist in this folder. Getting the same help text shows that --help is obeyed
    // before any file is read, wherever it stands among the arguments.
    EXPECT_EQ(run_smconvert(dir, {"REC.V2", "--help"}).out, run.out);
    EXPECT_EQ(run_smconvert(dir, {"-h"}).out, run.out);
    EXPECT_EQ(run_smconvert(dir, {"-o", "-", "-h", "REC.V2"}).out, run.out);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(Version, IsOneLine) {
    folder dir;
    const outcome run = run_smconvert(dir, {"--version"});
    EXPECT_EQ(run.status, 0);
    // The whole output is compared, so a new version number has to be changed here as well.
    EXPECT_EQ(run.out, "smconvert 1.0\n");
}

// A report beside a table whose second channel is one point short.
class Report : public testing::Test {
  protected:
    // SHORT.V2 has two accelerations in channel 1 and one in channel 2, so its table has an empty
    // cell. WHOLE.V2 has two in both and converts without a warning.
    void SetUp() override {
        v2_channel short_up = up();
        short_up.accel = {"  -.500000"};
        dir.write("SHORT.V2", v2_file({north(), short_up}));
        dir.write("WHOLE.V2", v2_file({north(), up()}));
    }
    folder dir;
    // The rows are counted from 1 without the header. One point out of two leaves row 2 empty,
    // hence "rows 2 to 2".
    const std::string warning =
        "smconvert: SHORT.V2: warning: the column chan2_up_accel_cm_s2 ends after 1 points: its "
        "cells in rows 2 to 2 of the table's 2 are empty\n";
};

TEST_F(Report, HoldsTheWarningsOfTheErrorStream) {
    const outcome run = run_smconvert(dir, {"--report", "SHORT.report", "SHORT.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, warning);
    EXPECT_EQ(dir.read("SHORT.report"), warning);
    // The last row keeps its final comma: a missing point leaves an empty cell, not a shorter row
    // and not a zero.
    EXPECT_EQ(dir.read("SHORT.V2.csv"), "time_s,chan1_360deg_accel_cm_s2,chan2_up_accel_cm_s2\n"
                                        "0.000,1,-0.5\n"
                                        "0.005,2,\n");
}

// A report left from an earlier run would seem to speak of the new table, so a run without
// warnings removes it.
TEST_F(Report, WithoutWarningsAnOldOneIsRemoved) {
    dir.write("WHOLE.report", "an old warning\n");
    const outcome run = run_smconvert(dir, {"--report", "WHOLE.report", "WHOLE.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(dir.exists("WHOLE.report"));
    // Now there is no old report to remove, and that must not count as an error.
    EXPECT_EQ(run_smconvert(dir, {"--report", "WHOLE.report", "WHOLE.V2"}).status, 0);
    EXPECT_FALSE(dir.exists("WHOLE.report"));
}

// Unlike a run without warnings, a refused one makes no new table, so the old report has to stay
// as it was.
TEST_F(Report, IsNotTouchedByARefusal) {
    dir.write("BAD.V2", "not a record\n");
    dir.write("BAD.report", "an old warning\n");
    EXPECT_EQ(run_smconvert(dir, {"--report", "BAD.report", "BAD.V2"}).status, 1);
    EXPECT_EQ(dir.read("BAD.report"), "an old warning\n");
}

TEST_F(Report, IsInPlaceBeforeTheTable) {
    // Tracing may be missing or forbidden on a machine, in containers for example; the test is
    // then skipped, not failed.
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    dir.write("SHORT.report", "an old warning\n");
    const std::string trace = (dir.path() / "trace").string();
    // Only calls that rename or remove files are traced, since they put the outputs in place. With
    // -qq strace leaves out its lines about the exit of the process, which hold no quoted name for
    // the loop below to cut out.
    const outcome run = run_smconvert(
        dir, {"--report", "SHORT.report", "SHORT.V2"},
        {{"strace", "-qq", "-o", trace, "-e", "trace=rename,renameat,renameat2,unlink,unlinkat"}});
    ASSERT_EQ(run.status, 0) << run.err;
    // The outputs' own names, not the old copies kept until all are in place.
    std::vector<std::string> targets;
    for (const std::string& line : lines_of(read_file(trace))) {
        // The last quoted text on a line is the name the call acts on; for a rename that is the
        // new name. In rename("a", "SHORT.V2.csv") = 0 the last quote closes SHORT.V2.csv, the
        // search from just before it finds the opening one, and substr takes what lies between.
        const std::size_t last_quote = line.rfind('"');
        const std::size_t opening = line.rfind('"', last_quote - 1);
        const std::string target = line.substr(opening + 1, last_quote - opening - 1);
        if (!target.starts_with(".SHORT.")) targets.push_back(target);
    }
    // The table comes last. Whoever sees the new table therefore finds its metadata and its report
    // already there.
    EXPECT_EQ(targets, (std::vector<std::string>{"SHORT.V2.json", "SHORT.report", "SHORT.V2.csv"}));
}

// Two files of one record: channel 1 in one, channels 2 (Up) and 3 (90 Deg) in the other.
class SeveralFiles : public testing::Test {
  protected:
    // Channel 3 has three points and the other two channels have two, so a common table needs
    // empty cells in its last row.
    void SetUp() override {
        v2_channel east = north();
        east.number = 3;
        east.words = " 90 Deg";
        east.accel = {"  3.000000", "  3.300000", "  3.330000"};
        dir.write("A.V2", v2_file({up(), east}));
        dir.write("B.V2", v2_file({north()}));
    }
    folder dir;
};

// The columns follow neither the order of the files nor the channel numbers: 360 Deg and 90 Deg
// come first and Up last, although A.V2 with Up is given first. The warnings come in the order of
// the columns, so B.V2 is named before A.V2.
TEST_F(SeveralFiles, MakeOneTableInTheOrderOfARecord) {
    const outcome run = run_smconvert(dir, {"-o", "both.csv", "A.V2", "B.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "smconvert: B.V2: warning: the column chan1_360deg_accel_cm_s2 ends after 2 "
                       "points: its cells in rows 3 to 3 of the table's 3 are empty\n"
                       "smconvert: A.V2: warning: the column chan2_up_accel_cm_s2 ends after 2 "
                       "points: its cells in rows 3 to 3 of the table's 3 are empty\n");
    EXPECT_EQ(dir.read("both.csv"),
              "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,chan2_up_accel_cm_s2\n"
              "0.000,1,3,-0.5\n"
              "0.005,2,3.3,0\n"
              "0.010,,3.33,\n");
}

// The message gives the line of SLOW.V2 where the interval stands, so a change to the heading that
// v2_file writes can shift the number 10. It does not offer --force, as the messages about
// different records do.
TEST_F(SeveralFiles, OfDifferentIntervalsAreRefused) {
    v2_channel slow = north();
    slow.interval = ".010";
    dir.write("SLOW.V2", v2_file({slow}));
    const outcome run = run_smconvert(dir, {"-o", "both.csv", "A.V2", "SLOW.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: SLOW.V2: line 10: the interval 0.01 s differs from the 0.005 s "
                       "of A.V2; a table holds one interval: convert the files into separate "
                       "tables\n");
    // The refusal must leave neither of the two outputs behind.
    EXPECT_FALSE(dir.exists("both.csv"));
    EXPECT_FALSE(dir.exists("both.json"));
}

TEST_F(SeveralFiles, OfDifferentRecordsAreRefusedUnlessForced) {
    std::string other = v2_file({north()});
    // The new text is as long as the old, 17 characters, so nothing after it on the line moves to
    // another column. If the heading no longer held the old text, replace would throw and the test
    // would fail at once.
    other.replace(other.find("Station No. 89146"), 17, "Station No. 24399");
    dir.write("OTHER.V2", other);
    const outcome run = run_smconvert(dir, {"-o", "both.csv", "A.V2", "OTHER.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: OTHER.V2: the file is of another record than A.V2 (station "
                       "\"24399\", not \"89146\"); convert the files into separate tables, or "
                       "give --force to put them into one\n");
    EXPECT_FALSE(dir.exists("both.csv"));
    // Once forced, the columns are named and ordered as for files of one record.
    const outcome forced = run_smconvert(dir, {"--force", "-o", "both.csv", "A.V2", "OTHER.V2"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(lines_of(dir.read("both.csv")).at(0),
              "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,chan2_up_accel_cm_s2");
}

TEST_F(SeveralFiles, OfDifferentStartTimesAreRefusedUnlessForced) {
    std::string later = v2_file({north()});
    // The station stays the same and only the start moves, by ten minutes, so the start time alone
    // must be enough for a refusal.
    later.replace(later.find("21:06:45.0"), 10, "21:16:45.0");
    dir.write("LATER.V2", later);
    const outcome run = run_smconvert(dir, {"-o", "both.csv", "A.V2", "LATER.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: LATER.V2: the file is of another record than A.V2 (start "
                       "2012-02-13T21:16:45.0Z, not 2012-02-13T21:06:45.0Z); convert the files "
                       "into separate tables, or give --force to put them into one\n");
    EXPECT_EQ(run_smconvert(dir, {"--force", "-o", "both.csv", "A.V2", "LATER.V2"}).status, 0);
}

// Giving the same file twice is allowed and needs no --force, since both are of one record. The
// first column keeps its plain name and the second gets _2, so no two columns share a name.
TEST_F(SeveralFiles, SameChannelTwiceIsNamedApart) {
    EXPECT_EQ(run_smconvert(dir, {"-o", "twice.csv", "B.V2", "B.V2"}).status, 0);
    EXPECT_EQ(lines_of(dir.read("twice.csv")).at(0),
              "time_s,chan1_360deg_accel_cm_s2,chan1_360deg_accel_cm_s2_2");
}

} // namespace
