// What smconvert refuses, with the exact line it says and its status: files it cannot convert
// (status 1, no table and no metadata written, existing ones unchanged) and command lines it
// does not take (status 2).
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Swaps only the first occurrence, so `from` must be long enough to name one place: "     2 points
// of accel" and not "     2 points", which the velocity announces too. If the text is not there
// the string comes back unchanged and the expectation names what was missing; otherwise a case
// would quietly run on an undamaged file. The check is an EXPECT because the fatal ASSERT forms
// cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One channel: its header on lines 1 to 9, the acceleration announced on line 10 and its two
// values on line 11, the velocity on lines 12 and 13, the displacement on lines 14 and 15, the
// end line 16.
std::string one_channel() {
    // Most cases below are this text with one piece replaced, so they depend on its exact spelling
    // and spacing: the values "  -.000010" and "   .000540", the interval "at  .005 sec", the
    // format "(8f10.6)". A change to the defaults of v2_channel makes those replacements miss.
    return v2_file({v2_channel{}});
}

// One channel whose acceleration has nine values, on lines 11 and 12.
std::string nine_values() {
    v2_channel c;
    c.accel = std::vector<std::string>(9, "  1.000000");
    return v2_file({c});
}

// One channel whose acceleration has eight values, on line 11.
std::string eight_values() {
    v2_channel c;
    c.accel = std::vector<std::string>(8, "  1.000000");
    return v2_file({c});
}

// One channel whose acceleration has `count` values, eight to a line from line 11.
std::string values_file(std::size_t count) {
    v2_channel c;
    // Counts of 15 and 16 give a last line of seven and of eight fields, 70 and 80 columns, to
    // test the edge between a line that is nearly full and one that is. With 16 values but 15
    // announced, the extra field takes columns 71 to 80 and its text starts in column 73, the
    // column the message names.
    c.accel = std::vector<std::string>(count, "  1.000000");
    return v2_file({c});
}

std::vector<v2_channel> two_channels(const std::string& second_interval) {
    v2_channel a, b;
    b.number = 2;
    b.words = " Up";
    b.interval = second_interval;
    return {a, b};
}

std::string volume_1(const std::string& rate) {
    return "Uncorrected Accelerogram Data             Processed: 02/13/12, CGS  146be002\n"
           "Chan  1: 360 Deg\n"
           "     2 Accelerogram points at " +
           rate +
           " pts/sec in units of g .      Format: (8f9.6)\n"
           "  .000010  .000010\n"
           "/&  ----------  End of Data for Channel  1  ----------\n";
}

// One file to refuse and everything the program must say about it. The rest of what a refusal
// means, its status and the untouched outputs, is the same for all cases and stands in the test
// itself.
struct refusal_case {
    // Becomes the end of the test's name through the function that closes the instantiation, so it
    // must be unique within the suite and made of letters and digits, without spaces or hyphens.
    const char* name;
    // The full content of REC.V2, not a path: real records are loaded and altered before they get
    // here.
    std::string file;
    // Put before the file name on the command line; empty for a plain conversion.
    std::vector<std::string> options;
    // The whole error output, its final newline included, compared exactly; one warning or line
    // more fails the case.
    std::string err;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside refusal_case.
// It prints the name alone, because a failure or a listing of tests would otherwise show the
// parameter as raw bytes.
void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state of its own: each case makes its folder in the test body, so cases share no files
// and can run in any order.
class Refusal : public testing::TestWithParam<refusal_case> {};

TEST_P(Refusal, SaysWhyAndWritesNothing) {
    folder dir;
    dir.write("REC.V2", GetParam().file);
    // Old outputs stand under the very names this run would write by default, REC.V2.csv and
    // REC.V2.json. A program that opened or emptied its outputs before it had checked the input
    // would be caught by the two comparisons at the end.
    dir.write("REC.V2.csv", "the old table\n");
    dir.write("REC.V2.json", "the old metadata\n");
    std::vector<std::string> args = GetParam().options;
    args.push_back("REC.V2");
    const outcome run = run_smconvert(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    // The exact list of names also catches a leftover, such as a temporary file under another
    // name, which the checks of the two old files would not see.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
    EXPECT_EQ(dir.read("REC.V2.csv"), "the old table\n");
    EXPECT_EQ(dir.read("REC.V2.json"), "the old metadata\n");
}

// Carries the newline that ends the error line, so it can only be the last piece of an expected
// message. Lines too short for their fields end in other words, "cut or damaged", and their cases
// spell them out.
const std::string damaged = "the file is damaged: fetch it again from its archive\n";

// The refusal of a count of values that the rest of the file cannot hold.
std::string count_beyond_file(const std::string& line, const std::string& count) {
    // The line stands twice because the refusal is placed at the announcement itself, before the
    // values are read. The count is a string since the message repeats the file's digits, even
    // those of a number too large for 64 bits.
    return "smconvert: REC.V2: line " + line + ": the rest of the file is too short for the " +
           count + " values that line " + line +
           " announces; correct the count or take a complete copy\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusal,
    testing::Values(
        refusal_case{"NotALayoutItReads",
                     "Station list\n1 2 3\n",
                     {},
                     "smconvert: REC.V2: " + none_of_the_formats + "\n"},
        refusal_case{"EmptyFile",
                     "",
                     {},
                     "smconvert: REC.V2: the file is empty; convert a published record\n"},
        refusal_case{"MoreDataLinesThanAnnounced",
                     replaced(nine_values(), "     9 points of accel", "     8 points of accel"),
                     {},
                     "smconvert: REC.V2: line 12: more data lines than the 8 points that line 10 "
                     "announces; the file is damaged: fetch it again from its archive\n"},
        refusal_case{"MoreValuesThanAnnouncedOnTheLastLine",
                     replaced(one_channel(), "     2 points of accel", "     1 points of accel"),
                     {},
                     "smconvert: REC.V2: line 11: a value in column 14, after the last of the 1 "
                     "announced points; " +
                         damaged},
        refusal_case{
            "FewerValuesThanAnnounced",
            replaced(one_channel(), "     2 points of accel", "     3 points of accel"),
            {},
            "smconvert: REC.V2: line 11: the line holds 20 columns, too few for its 3 fields "
            "of 10; the file is cut or damaged: fetch it again from its archive\n"},
        refusal_case{
            "FewerValuesThanAnnouncedOnFullLines",
            replaced(nine_values(), "     9 points of accel", "    10 points of accel"),
            {},
            "smconvert: REC.V2: line 12: the line holds 10 columns, too few for its 2 fields "
            "of 10; the file is cut or damaged: fetch it again from its archive\n"},
        refusal_case{
            "AFullDataLineOneColumnShort",
            replaced(nine_values(), "  1.000000  1.000000\r\n", " 1.000000  1.000000\r\n"),
            {},
            "smconvert: REC.V2: line 11: the line holds 79 columns, too few for its 8 fields "
            "of 10; the file is cut or damaged: fetch it again from its archive\n"},
        refusal_case{
            "ALastLineOfSevenFieldsOneColumnShort",
            replaced(values_file(15), "  1.000000\r\n     2 points of veloc",
                     " 1.000000\r\n     2 points of veloc"),
            {},
            "smconvert: REC.V2: line 12: the line holds 69 columns, too few for its 7 fields "
            "of 10; the file is cut or damaged: fetch it again from its archive\n"},
        refusal_case{"AValueAfterTheCountOnALastLineOfSevenOfEightFields",
                     replaced(values_file(16), "    16 points of accel", "    15 points of accel"),
                     {},
                     "smconvert: REC.V2: line 12: a value in column 73, after the last of the 15 "
                     "announced points; " +
                         damaged},
        refusal_case{"TheNextAnnouncementAmongTheValues",
                     replaced(eight_values(), "     8 points of accel", "     9 points of accel"),
                     {},
                     "smconvert: REC.V2: line 12: the field \"     2 poi\" (columns 1-10) is not a "
                     "number; " +
                         damaged},
        refusal_case{
            "AFieldThatIsNotANumber",
            replaced(one_channel(), "   .000540", "   .0O0540"),
            {},
            "smconvert: REC.V2: line 11: the field \"   .0O0540\" (columns 11-20) is not a "
            "number; " +
                damaged},
        refusal_case{"ABlankFieldAmongTheValues",
                     replaced(one_channel(), "  -.000010", "          "),
                     {},
                     "smconvert: REC.V2: line 11: a blank field (columns 1-10) among the announced "
                     "values; " +
                         damaged},
        refusal_case{
            "AHugeCountOfVolume2",
            replaced(one_channel(), "     2 points of accel", " 999999999 points of accel"),
            {},
            count_beyond_file("10", "999999999")},
        refusal_case{
            "AHugeCountOfDataNotTaken",
            replaced(one_channel(), "     2 points of veloc", " 999999999 points of veloc"),
            {},
            count_beyond_file("12", "999999999")},
        refusal_case{"ACountBeyondSixtyFourBits",
                     replaced(one_channel(), "     2 points of accel",
                              " 99999999999999999999999 points of accel"),
                     {},
                     count_beyond_file("10", "99999999999999999999999")},
        refusal_case{"AHugeCountOfVolume1",
                     replaced(test_data("CE89146.V1"), " 13200 Accelerogram points",
                              " 999999999 Accelerogram points"),
                     {},
                     count_beyond_file("28", "999999999")},
        refusal_case{
            "AHugeCountOfPeer",
            replaced(test_data("RSN763_LOMAP_GIL067.AT2"), "NPTS=   7999", "NPTS=999999999"),
            {},
            count_beyond_file("4", "999999999")},
        refusal_case{"AHugeCountOfCosmos",
                     replaced(test_data("us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c"),
                              "   42000 acceleration pts", "999999999 acceleration pts"),
                     {},
                     count_beyond_file("53", "999999999")},
        refusal_case{
            "VelocityWithoutAcceleration",
            replaced(one_channel(), "points of accel data", "points of accxl data"),
            {"--velocity"},
            "smconvert: REC.V2: line 12: the channel's velocity data are announced, but no "
            "acceleration data before them; " +
                damaged},
        refusal_case{"ChannelsOfDifferentIntervals",
                     v2_file(two_channels(".010")),
                     {},
                     "smconvert: REC.V2: line 26: the interval 0.01 s differs from the 0.005 s of "
                     "line 10; a table holds one interval: split the file by channel and convert "
                     "each part\n"},
        refusal_case{
            "UnitsItDoesNotKnow",
            replaced(one_channel(), "in cm/sec2.", "in furlongs/fortnight2."),
            {},
            "smconvert: REC.V2: line 10: units \"furlongs/fortnight2\" that smconvert does not "
            "know for accelerations; convert a file in g, cm/sec2, cm/sec or cm\n"},
        refusal_case{
            "AFormatItDoesNotKnow",
            replaced(one_channel(), "(8f10.6)", "(8i10)"),
            {},
            "smconvert: REC.V2: line 10: the format \"(8i10)\" is not one smconvert reads; it "
            "reads formats of one real field repeated, such as (8f10.6)\n"},
        refusal_case{"NoIntervalInTheAnnouncement",
                     replaced(one_channel(), "spaced at  .005 sec,", "spaced at  ? sec,"),
                     {},
                     "smconvert: REC.V2: line 10: the announcement does not say the interval as "
                     "\"equally spaced at .005 sec\"; " +
                         damaged},
        refusal_case{"AZeroInterval",
                     replaced(one_channel(), "at  .005 sec", "at  .000 sec"),
                     {},
                     "smconvert: REC.V2: line 10: the interval between points is zero; " + damaged},
        refusal_case{
            "ARateWithoutAnExactInterval",
            volume_1("3"),
            {},
            "smconvert: REC.V2: line 3: a rate of 3 points per second gives no exact "
            "decimal interval; smconvert writes exact times only, and needs a rate such as "
            "100, 200 or 250\n"},
        refusal_case{"ABlockWithoutData",
                     replaced(one_channel(), "/&  ----------  End of data for channel 1",
                              "Corrected accelerogram, channel 2\r\n/&  ----------  End of data "
                              "for channel 1"),
                     {},
                     "smconvert: REC.V2: line 16: the channel's block announces no data; " +
                         damaged},
        refusal_case{
            "TextAfterTheLastChannel",
            one_channel() + "\x1a\x1a\r\nNext record\r\n",
            {},
            "smconvert: REC.V2: line 18: text after the end line of a channel's data, where "
            "a channel's block or the end of the file should be; " +
                damaged},
        refusal_case{
            "VelocityOfVolume1",
            volume_1("200"),
            {"--velocity"},
            "smconvert: REC.V2: no velocity data for the channel \"Chan  1: 360 Deg\"; leave "
            "out --velocity (a PEER record's comes from its .VT2 or .DT2 file, given "
            "too)\n"},
        refusal_case{
            "DisplacementOfVolume1",
            volume_1("200"),
            {"--displacement"},
            "smconvert: REC.V2: no displacement data for the channel \"Chan  1: 360 Deg\"; "
            "leave out --displacement (a PEER record's comes from its .VT2 or .DT2 file, "
            "given too)\n"}),
    [](const testing::TestParamInfo<refusal_case>& info) { return info.param.name; });

// A command line that is refused for its own words. The arguments are complete here, file name
// included, because several cases are about where that name stands or that it is absent.
struct usage_case {
    const char* name;
    std::vector<std::string> args;
    // Only the part that differs: the test adds the program's name before it and the usage lines
    // after it.
    std::string problem;
};

void PrintTo(const usage_case& c, std::ostream* os) {
    *os << c.name;
}

// Kept apart from Refusal because the parameter type differs, and because status 2 tells a script
// that the command was wrong, where 1 tells it that the file or an output was.
class WrongUsage : public testing::TestWithParam<usage_case> {};

TEST_P(WrongUsage, SaysWhatAndHowToAskForHelp) {
    folder dir;
    // A file that converts well is there under the name most cases give, so the refusal can come
    // from the arguments alone.
    dir.write("REC.V2", one_channel());
    const outcome run = run_smconvert(dir, GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "smconvert: " + GetParam().problem +
                  "\nUsage: smconvert [OPTIONS] FILE [FILE...]\nTry 'smconvert --help'.\n");
    EXPECT_EQ(run.out, "");
    // No table, metadata or report may appear: the command line has to be judged in full before an
    // output is created.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"REC.V2"});
}

// Several cases meet names that the program derives itself. The table of REC.V2 is REC.V2.csv by
// default, and the metadata of t.csv is t.json, so a report given either name would overwrite an
// output although the two names never stand together on the command line. An option that comes
// last lacks its value, while an empty argument is a value that names nothing, and the two get
// different messages. Unit names are matched with their case: "SI" is taken and "si" is not.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrongUsage,
    testing::Values(
        usage_case{"NoFile", {}, "no FILE to convert"},
        usage_case{"OnlyOptions", {"--velocity", "-o", "x.csv"}, "no FILE to convert"},
        usage_case{"UnknownOption", {"--speed", "REC.V2"}, "unknown option '--speed'"},
        usage_case{"ShortOptionGlued", {"-ox.csv", "REC.V2"}, "unknown option '-ox.csv'"},
        usage_case{"TableWithoutItsName", {"REC.V2", "-o"}, "the option -o needs a value"},
        usage_case{"EmptyTableName", {"-o", "", "REC.V2"}, "the option -o needs a file name"},
        usage_case{
            "TableTwice", {"-o", "a.csv", "-o", "b.csv", "REC.V2"}, "the option -o is given twice"},
        usage_case{"UnitsUnknown",
                   {"--units", "ft/s2", "REC.V2"},
                   "--units takes SI (or m/s2), cgs (or cm/s2) or g, not 'ft/s2'"},
        usage_case{"UnitsInLowerCase",
                   {"--units", "si", "REC.V2"},
                   "--units takes SI (or m/s2), cgs (or cm/s2) or g, not 'si'"},
        usage_case{"UnitsWithoutValue", {"REC.V2", "--units"}, "the option --units needs a value"},
        usage_case{
            "ReportWithoutName", {"REC.V2", "--report"}, "the option --report needs a value"},
        usage_case{"ReportIsTheTable",
                   {"--report", "REC.V2.csv", "REC.V2"},
                   "--report names the table or its metadata; give it a name of its own"},
        usage_case{"ReportIsTheMetadata",
                   {"-o", "t.csv", "--report", "t.json", "REC.V2"},
                   "--report names the table or its metadata; give it a name of its own"},
        usage_case{"ReportIsTheMetadataNamed",
                   {"--metadata", "m.json", "--report", "m.json", "REC.V2"},
                   "--report names the table or its metadata; give it a name of its own"},
        usage_case{"ReportOnStandardOutput",
                   {"--report", "-", "REC.V2"},
                   "--report - would be the error stream, where the warnings go anyway; give "
                   "--report a file name"},
        usage_case{"MetadataIsTheTable",
                   {"-o", "t.csv", "--metadata", "t.csv", "REC.V2"},
                   "--metadata names the table; give it a name of its own"},
        usage_case{
            "MetadataWithoutName", {"REC.V2", "--metadata"}, "the option --metadata needs a value"},
        usage_case{"EmptyMetadataName",
                   {"--metadata", "", "REC.V2"},
                   "the option --metadata needs a file name"},
        usage_case{"BothOnStandardOutput",
                   {"-o", "-", "--metadata", "-", "REC.V2"},
                   "-o - and --metadata - would both write standard output; give --metadata a "
                   "file name"},
        usage_case{"StandardOutputWithOtherOutputs",
                   {"-o", "-", "--to", "mseed", "REC.V2"},
                   "-o - writes the table to standard output, and the other outputs of --to are "
                   "named after -o TABLE; give -o TABLE"},
        usage_case{"StandardInputWithoutTable",
                   {"-"},
                   "standard input (-) gives no name for the table: give -o TABLE, or -o - for "
                   "standard output"},
        usage_case{"SeveralFilesWithoutTable",
                   {"REC.V2", "REC.V2"},
                   "several FILEs go into one table, which -o TABLE names"}),
    [](const testing::TestParamInfo<usage_case>& info) { return info.param.name; });

// The velocity is decoded only for a table that takes it; its lines are checked all the same.
TEST(DataNotTaken, IsPassedOverWithoutItsFieldsRead) {
    folder dir;
    // The damaged field keeps its ten columns, so the check of the line's length still passes and
    // only decoding the field can find the letter. The same file therefore converts without
    // --velocity and is refused with it.
    dir.write("REC.V2", replaced(one_channel(), " -.0000192", " -.00x0192"));
    EXPECT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    const outcome velocity = run_smconvert(dir, {"--velocity", "REC.V2"});
    EXPECT_EQ(velocity.status, 1);
    EXPECT_EQ(velocity.err,
              "smconvert: REC.V2: line 13: the field \" -.00x0192\" (columns 1-10) is "
              "not a number; " +
                  damaged);
    dir.write("SHORT.V2", replaced(one_channel(), " -.0000192  .0000338", " -.0000192  .00003"));
    const outcome short_line = run_smconvert(dir, {"SHORT.V2"});
    EXPECT_EQ(short_line.status, 1);
    EXPECT_EQ(short_line.err,
              "smconvert: SHORT.V2: line 13: the line holds 18 columns, too few for "
              "its 2 fields of 10; the file is cut or damaged: fetch it again "
              "from its archive\n");
}

// The two failures come at different steps: a missing file fails when it is opened, a directory
// only when it is read, and the message says which. The texts after the last colon are the
// system's own, in the wording of Linux and in English, so another system or language could word
// them differently.
TEST(FilesItCannotRead, AreReportedWithTheSystemsMessage) {
    folder dir;
    std::filesystem::create_directory(dir.path() / "folder.V2");
    const outcome missing = run_smconvert(dir, {"missing.V2"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "smconvert: missing.V2: cannot open it: No such file or directory\n");
    const outcome folder_given = run_smconvert(dir, {"folder.V2"});
    EXPECT_EQ(folder_given.status, 1);
    EXPECT_EQ(folder_given.err, "smconvert: folder.V2: cannot read it: Is a directory\n");
    // Neither run may leave a table or metadata behind, not even an empty one for the name that
    // does not exist.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"folder.V2"});
}

// The input is good and the command line well formed, so the status is 1 and not 2: only a look at
// the file system shows that table.csv is a directory. The message names the output, not the
// record.
TEST(OutputsThatAreNoFiles, AreNeverReplaced) {
    folder dir;
    dir.write("REC.V2", one_channel());
    std::filesystem::create_directory(dir.path() / "table.csv");
    const outcome run = run_smconvert(dir, {"-o", "table.csv", "REC.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: table.csv: is not a regular file; choose another name\n");
    // The directory is still there and no table.json has joined it, so the metadata is not written
    // when its table is refused.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "table.csv"}));
}

} // namespace
