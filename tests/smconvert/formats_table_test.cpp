// The table of formats: every data file claimed by its own format's predicate and by no other,
// the program's --identify and --record-key as a user runs them, files that no format claims
// refused with the table's names, and runs of the real files of each format, cell by cell.
#include "../../smconvert/formats.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smconvert_test;

const std::string real_peer = "RSN763_LOMAP_GIL067.AT2";
const std::string real_cosmos = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";

// Every file of tests/data (its folders too) and the format that reads it; "" for a file of a
// format the program does not read.
const std::map<std::string, std::string> formats_of_files = {
    {"CE89146.V1", "CDMG volume 1"},
    {"CE89146.V2", "CDMG volume 2"},
    {"RSN763_LOMAP_GIL067.AT2", "PEER NGA"},
    {"made_up_GIL067.DT2", "PEER NGA"},
    {"made_up_GIL067.VT2", "PEER NGA"},
    {"made_up_GIL337.AT2", "PEER NGA"},
    {"made_up_old_style_GIL067.AT2", "PEER NGA"},
    {"made_up_two_channels.V2", "COSMOS v01.20"},
    {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c", "COSMOS v01.20"},
    {"bhrc/5520-1.V1", "BHRC"},
    {"cdmg-older/CE89146.V3", "CDMG volume 3"},
    {"cdmg-older/ce23583r_HESPERIA.RAW", "CDMG volume 1"},
    {"cosmos-more/Cosmos12TimeSeriesTest.v1", "COSMOS v01.20"},
    {"cosmos-more/NP1795-n.305.v0c", "COSMOS v01.20"},
    {"cwb/1-EAS.dat", "Taiwan CWA"},
    {"esm/HI.ARS1..HNE.D.20190728.160908.C.ACC.ASC", "ESM"},
    {"esm/HI.ARS1..HNN.D.20190728.160908.C.ACC.ASC", "ESM"},
    {"esm/HI.ARS1..HNZ.D.20190728.160908.C.ACC.ASC", "ESM"},
    {"geonet/20161113_110259_WTMC_20.V1A", "GeoNet V1A"},
    {"geonet/20161113_110259_WTMC_20.V2A", "GeoNet V2A"},
    {"kiknet/AICH040010061330.EW2", "KiK-net"},
    {"kiknet/AICH040010061330.NS2", "KiK-net"},
    {"kiknet/AICH040010061330.UD2", "KiK-net"},
    {"knet/AOM0011801241951.EW", "K-NET"},
    {"knet/AOM0011801241951.NS", "K-NET"},
    {"knet/AOM0011801241951.UD", "K-NET"},
    {"nsmn/20170720223109_0921.txt", "AFAD"},
    {"renadic/arica0911131.v1", "RENADIC"},
    {"smc/0111b.smc", "SMC"},
    {"smc/891018_1.cra-1.0210a.smc", "SMC"},
    {"unam/ACAC1709.191", "UNAM"},
    {"usc/017m30lw.s0a", "USC"},
};

// The folder is found from the path of one file known to lie in it, CE89146.V2, so that file has
// to stay directly under tests/data: moved into a subfolder, it would take the root of the walk
// below along with it.
std::string data_folder() {
    return std::filesystem::path(test_data_path("CE89146.V2")).parent_path().string();
}

// The files of tests/data, named from it, without its README.
std::vector<std::string> data_files() {
    // A directory walk gives its entries in no fixed order, so the names are sorted to keep the
    // order of the checks the same from run to run. generic_string() writes forward slashes on
    // every platform, which is how the keys of formats_of_files are spelt: bhrc/5520-1.V1, with
    // its folder. A README.md is left out at whatever depth it lies.
    std::vector<std::string> files;
    const std::filesystem::path root = data_folder();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The names of the formats whose predicates claim the text.
std::vector<std::string> claimants(const std::string& text) {
    // The loop goes on after a first claim, so that two formats claiming one text both show in the
    // result. A predicate is handed what head_of returns for the text, so it has to decide from
    // that. A text that no format claims gives an empty vector.
    std::vector<std::string> names;
    for (const smconvert::format* f : smconvert::formats())
        if (f->claims(smconvert::head_of(text))) names.emplace_back(f->name);
    return names;
}

} // namespace

// The whole vector of claimants has to equal the one expected name, so a second format that also
// claims a file fails the test just as a missing claim does. A new data file therefore needs its
// row in formats_of_files, and a new predicate must be narrow enough to leave the files of the
// other formats alone.
TEST(Detection, EveryDataFileIsClaimedByItsOwnFormatAndNoOther) {
    const std::vector<std::string> files = data_files();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto expected = formats_of_files.find(file);
        // ASSERT leaves the test here, because expected could not be dereferenced below without a
        // row. The files that sort after this one are then not looked at in that run.
        ASSERT_NE(expected, formats_of_files.end()) << "a data file without its row here";
        const std::vector<std::string> claimed = claimants(test_data(file));
        // The text after << is built only when the check fails, which is just when claimed holds a
        // name, so front() is not reached on an empty vector.
        if (expected->second.empty())
            EXPECT_TRUE(claimed.empty()) << "claimed by " << claimed.front();
        else
            EXPECT_EQ(claimed, std::vector<std::string>{expected->second});
    }
    // The loop has shown that each file has a row, and neither side holds a name twice. Equal
    // sizes therefore mean that no row is left over for a file that was renamed or removed.
    EXPECT_EQ(files.size(), formats_of_files.size()) << "a row here without its data file";
}

TEST(Detection, TheFormatsNamesAreTheirRecordsFormat) {
    for (const auto& [file, name] : formats_of_files) {
        // A slash in the key marks a file in a subfolder, and those rows are passed over here.
        // What remains lies directly in tests/data and must be read in full, with the record
        // naming its format exactly as the table does.
        if (name.empty() || file.find('/') != std::string::npos) continue;
        SCOPED_TRACE(file);
        EXPECT_EQ(smconvert::read_record(test_data(file)).format, name);
    }
}

TEST(Identify, NamesEachFilesFormatOnALineOfItsOwn) {
    folder dir;
    std::vector<std::string> args = {"--identify"};
    std::string expected;
    // Arguments and expected output grow in the same pass over the map, so the n-th line printed
    // has to answer the n-th argument, with the path repeated as it was given.
    for (const auto& [file, name] : formats_of_files) {
        args.push_back(data_folder() + "/" + file);
        expected += data_folder() + "/" + file + "\t" + (name.empty() ? "unknown" : name) + "\n";
    }
    const outcome run = run_smconvert(dir, args);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0); // every file of tests/data is of a format the program knows
    // The test puts nothing into dir and names the data files by their path in the data folder, so
    // a name found here would be a file that --identify had written.
    EXPECT_TRUE(dir.names().empty());
}

TEST(Identify, StatusZeroWhenEveryFileIsKnown) {
    folder dir;
    dir.write("a.V2", test_data("CE89146.V2"));
    dir.write(real_peer, test_data(real_peer));
    const outcome run = run_smconvert(dir, {"--identify", "a.V2", real_peer});
    EXPECT_EQ(run.out, "a.V2\tCDMG volume 2\n" + real_peer + "\tPEER NGA\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Identify, OddNamesEmptyFilesAndFilesItCannotRead) {
    folder dir;
    // A tab parts the name from the answer and a newline ends it, so a name holding either would
    // break the output for a program that splits it. They are expected as \t and \n, and a
    // backslash of the name is doubled so that it cannot be taken for the start of an escape.
    dir.write("tab\there\nand\\.V2", test_data("CE89146.V2"));
    dir.write("empty", "");
    dir.write("plain.txt", "time,value\n0,1\n");
    std::filesystem::create_directory(dir.path() / "folder");
    const outcome run = run_smconvert(
        dir, {"--identify", "tab\there\nand\\.V2", "empty", "plain.txt", "missing", "folder"});
    // A file that cannot be read does not stop the run: each argument gets its line, in the order
    // given. An empty file is unknown, while a missing one and a folder are unreadable, with the
    // system's own wording of the error. The one known file does not save the status, which is 1.
    EXPECT_EQ(run.out, "tab\\there\\nand\\\\.V2\tCDMG volume 2\n"
                       "empty\tunknown\n"
                       "plain.txt\tunknown\n"
                       "missing\tunreadable: cannot open it: No such file or directory\n"
                       "folder\tunreadable: cannot read it: Is a directory\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Identify, ReadsNoMoreThanTheHeadOfADevice) {
    folder dir;
    // /dev/zero has no end, so a program that tried to read the whole file before looking at it
    // would not come back. The test passes only if reading stops after a bounded head.
    const outcome run = run_smconvert(dir, {"--identify", "/dev/zero"});
    EXPECT_EQ(run.out, "/dev/zero\tunknown\n");
    EXPECT_EQ(run.status, 1);
}

TEST(RecordKey, FilesOfOneRecordShareTheirKey) {
    folder dir;
    dir.write("GIL067.AT2", test_data(real_peer));
    dir.write("GIL337.AT2", test_data("made_up_GIL337.AT2"));
    dir.write("a.V2", test_data("CE89146.V2"));
    dir.write("a.V1", test_data("CE89146.V1"));
    dir.write("plain.txt", "time,value\n");
    // The first 6000 characters are enough for the format to be recognised but not for the record
    // to be read. The answer must be "refused" with a line, where plain.txt, which no format
    // claims, gets "unknown".
    dir.write("cut.V2", test_data("CE89146.V2").substr(0, 6000));
    const outcome run = run_smconvert(
        dir, {"--record-key", "GIL067.AT2", "GIL337.AT2", "a.V2", "a.V1", "plain.txt", "cut.V2"});
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    // The key is all that follows the first tab, further tabs included. On a line without a tab,
    // find gives npos, adding 1 wraps it to 0, and the whole line is compared.
    const auto key = [](const std::string& line) { return line.substr(line.find('\t') + 1); };
    // Two components of one PEER record differ in their file and direction but must share the key.
    // The same holds below for the volume 1 and volume 2 files of one CDMG record, although two
    // different formats read them.
    EXPECT_EQ(key(lines[0]), key(lines[1]));
    EXPECT_TRUE(key(lines[0]).starts_with("1\t"));
    EXPECT_EQ(key(lines[2]), "3\t.89146 2012-02-13T21:06:45.0Z");
    EXPECT_EQ(key(lines[3]), key(lines[2]));
    EXPECT_EQ(lines[4], "plain.txt\tunknown");
    EXPECT_TRUE(lines[5].starts_with("cut.V2\trefused: line ")) << lines[5];
    EXPECT_EQ(run.status, 1);
}

TEST(Unclaimed, AFileOfAnotherFormatIsRefusedWithTheNamesOfTheFormats) {
    // Every file of tests/data is claimed: files made up for the test, one of them spectra that
    // name GNS Science on their first line, which the CDMG volume 3 leaves to another network.
    const std::string message = none_of_the_formats;
    const std::pair<std::string, std::string> files[] = {
        {"table", "time_s,accel\n0,1\n"},
        {"spectra", "Response spectra 20161113_110256_WTMC_20 GNS Science\n"
                    "Corrected accelerogram 20161113_110256_WTMC_20 GNS Science\n"}};
    for (const auto& [file, text] : files) {
        SCOPED_TRACE(file);
        folder dir;
        dir.write("record", text);
        const outcome run = run_smconvert(dir, {"record"});
        EXPECT_EQ(run.err, "smconvert: record: " + message + "\n");
        EXPECT_EQ(run.status, 1);
        // The input is still the only file in the folder, so a refused run leaves no table behind.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"record"});
    }
}

TEST(Runs, EveryCellIsTheFilesValueAndEveryTimeExact) {
    const struct {
        std::string file, table;
        std::size_t first_data_line, count, per_line;
        std::vector<std::string> options;
        std::string header;
        double scale;
    } cases[] = {
        {real_peer, "RSN763_LOMAP_GIL067.AT2.csv", 5, 7999, 5, {}, "time_s,chan1_67deg_accel_g", 1},
        {real_peer,
         "RSN763_LOMAP_GIL067.AT2.csv",
         5,
         7999,
         5,
         {"--units", "cm/s2"},
         "time_s,chan1_67deg_accel_cm_s2",
         980.665},
        {real_cosmos,
         "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c.csv",
         54,
         42000,
         1,
         {},
         "time_s,chan1_vertical_accel_cm_s2",
         1},
    };
    for (const auto& c : cases) {
        // The same file runs once without options and once with --units, so the unit, options[1],
        // is added to the trace to tell the two cases apart.
        SCOPED_TRACE(c.file + (c.options.empty() ? "" : " " + c.options[1]));
        smconvert_test::folder dir;
        const std::string text = test_data(c.file);
        dir.write(c.file, text);
        std::vector<std::string> args = c.options;
        args.push_back(c.file);
        const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::vector<std::string>> rows = table_in(dir, c.table);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(smconvert_test::lines_of(dir.read(c.table)).at(0), c.header);
        expect_column(rows, 1, written_values(text, c.first_data_line, c.count, c.per_line, 15),
                      c.scale);
    }
}

// The database's older files write every header line in their own way, the first one included:
// such a file is known by its content as an NGA file is, whatever its line ends.
TEST(Runs, OlderPeerRecordIsKnownByItsFirstLine) {
    const std::vector<std::string> older = {
        "PEER STRONG MOTION DATABASE RECORD. PROCESSING BY PACIFIC ENGINEERING.",
        "IMPERIAL VALLEY 10/15/79 2319, EL CENTRO ARRAY #6, 230",
        "ACCELERATION TIME HISTORY IN UNITS OF G",
        "   7   .0100    NPTS, DT",
        "   .1234567E-02  -.2000000E-03   .0000000E+00   .5000000E+00  -.1000000E+01",
        "   .3000000E-05   .7000000E+01                                             "};
    // The two line ends differ in length, 1 and 2 characters, which is how the trace below names
    // them. Both runs must give the same table, byte for byte, so a carriage return may not reach
    // a header item or a value.
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CR LF");
        std::string file;
        for (const std::string& line : older)
            file += line + eol;
        smconvert_test::folder dir;
        dir.write("ELC230.AT2", file);
        const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, {"ELC230.AT2"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(dir.read("ELC230.AT2.csv"), "time_s,chan1_230deg_accel_g\n"
                                              "0.00,0.001234567\n"
                                              "0.01,-0.0002\n"
                                              "0.02,0\n"
                                              "0.03,0.5\n"
                                              "0.04,-1\n"
                                              "0.05,0.000003\n"
                                              "0.06,7\n");
    }
}

// A COSMOS file of a version that the reader does not take is still known as a COSMOS file,
// and the refusal says so.
TEST(Runs, TwoComponentsOfOneRecordMakeOneTable) {
    smconvert_test::folder dir;
    const std::string first = test_data(real_peer), second = test_data("made_up_GIL337.AT2");
    dir.write(real_peer, first);
    dir.write("made_up_GIL337.AT2", second);
    // Both files hold 7999 values at the same interval, so one time column serves the two. The
    // order of the arguments decides the columns: the first file becomes chan1 and the second
    // chan2.
    const smconvert_test::outcome run =
        smconvert_test::run_smconvert(dir, {"-o", "table.csv", real_peer, "made_up_GIL337.AT2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "table.csv");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"time_s", "chan1_67deg_accel_g", "chan2_337deg_accel_g"}));
    expect_column(rows, 1, written_values(first, 5, 7999, 5, 15));
    expect_column(rows, 2, written_values(second, 5, 7999, 5, 15));
}
