// What every output refuses, each with its exact line and nothing written; the command line of
// the outputs; and the refusals of records the seismological formats cannot hold, through the
// table of outputs in the test's own process.
#include "../../smconvert/outputs/outputs.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Stands in for a record with gaps in its header: it states no start time, no station code and no
// coordinates, so one file serves the miniSEED, SAC and StationXML cases that are refused for want
// of one of these.
const std::string peer_file = "RSN763_LOMAP_GIL067.AT2";

// The input's name is kept apart from the options because the loop below needs it three times: to
// copy the file into the folder, to end the command line, and as the one name that may remain
// afterwards.
struct refused_run {
    const char* shows;
    std::string file; // of tests/data
    std::vector<std::string> args;
    // Compared whole, line end included, so a second message on standard error fails the case as
    // surely as a wrong one.
    std::string err;
};

TEST(OutputRefusal, SaysWhyAndWritesNothing) {
    // Where a record lacks several items, the options supply the others, so that the refusal under
    // test is the one reached. The PEER record without a start is given --station GIL, for
    // example, and the one without a station code is given --start.
    const std::vector<refused_run> cases = {
        {"a station code too long",
         "CE89146.V2",
         {"--to", "mseed", "--station", "AOM001"},
         "smconvert: CE89146.V2: the station code \"AOM001\" has 6 characters, more than the 5 "
         "that miniSEED holds; give a shorter one with --station\n"},
        {"a network code too long",
         "CE89146.V2",
         {"--to", "csv", "--to", "mseed", "--network", "NCX"},
         "smconvert: CE89146.V2: the network code \"NCX\" has 3 characters, more than the 2 that "
         "miniSEED holds; give a shorter one with --network\n"},
        {"a location code too long",
         "CE89146.V2",
         {"--to", "mseed", "--location", "001"},
         "smconvert: CE89146.V2: the location code \"001\" has 3 characters, more than the 2 "
         "that miniSEED holds; give a shorter one with --location\n"},
        {"a station code too long for SAC",
         "CE89146.V2",
         {"--to", "sac", "--station", "WILLOWCRK"},
         "smconvert: CE89146.V2: the station code \"WILLOWCRK\" has 9 characters, more than the 8 "
         "that SAC holds; give a shorter one with --station\n"},
        {"no start for miniSEED",
         peer_file,
         {"--to", "mseed", "--station", "GIL"},
         "smconvert: RSN763_LOMAP_GIL067.AT2: the file states no start time, which miniSEED "
         "needs (its readers would take 1970-01-01); give it with --start TIME in UTC, such as "
         "--start 2012-02-13T21:06:45Z\n"},
        {"no start for SAC",
         peer_file,
         {"--to", "sac", "--station", "GIL"},
         "smconvert: RSN763_LOMAP_GIL067.AT2: the file states no start time, which SAC needs "
         "(its readers would take 1970-01-01); give it with --start TIME in UTC, such as "
         "--start 2012-02-13T21:06:45Z\n"},
        {"no station code",
         peer_file,
         {"--to", "mseed", "--start", "1989-10-18T00:04:15Z"},
         "smconvert: RSN763_LOMAP_GIL067.AT2: the file states no station code or number, which "
         "miniSEED needs; give it with --station\n"},
        {"no coordinates",
         peer_file,
         {"--to", "stationxml", "--station", "GIL"},
         "smconvert: RSN763_LOMAP_GIL067.AT2: the file states no coordinates of the station, "
         "which StationXML requires; leave out --to stationxml\n"},
        {"another start",
         "CE89146.V2",
         {"--to", "mseed", "--start", "2012-02-13T21:06:46Z"},
         "smconvert: CE89146.V2: the file states its start, 2012-02-13T21:06:45.0Z, not the "
         "2012-02-13T21:06:46Z of --start; leave out --start\n"},
        {"the report under an output's name",
         "CE89146.V2",
         {"--to", "mseed", "--report", "CE89146.V2.mseed"},
         "smconvert: CE89146.V2.mseed: two outputs of the run are due under this name; give "
         "--report or -o another name\n"},
    };
    // A new folder for each case keeps one run's leftovers from showing up in the next one's list
    // of names.
    for (const refused_run& c : cases) {
        SCOPED_TRACE(c.shows);
        folder dir;
        dir.write(c.file, test_data(c.file));
        std::vector<std::string> args = c.args;
        args.push_back(c.file);
        const outcome run = run_smconvert(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        // The input alone may be left. For the case that asks for csv before mseed, this also
        // proves that the table is not written when a later output is refused.
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.file});
    }
}

// The table is asked for first and nothing stands in its way, yet it must not appear either: a
// name that cannot be used for one output stops them all.
TEST(OutputRefusal, AnOutputNameThatIsAFolder) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    std::filesystem::create_directory(dir.path() / "CE89146.V2.chan2.sac");
    const outcome run = run_smconvert(dir, {"--to", "csv", "--to", "sac", "CE89146.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: CE89146.V2.chan2.sac: is not a regular file; choose another name\n");
    // The folder made above counts as a name of its own, so two names are the untouched state
    // here.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"CE89146.V2", "CE89146.V2.chan2.sac"}));
    // Guards against an output or a temporary being put inside the folder that bears the output's
    // name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "CE89146.V2.chan2.sac"));
}

// Both files come from the same default channel, so their traces share every code. The table can
// still tell them apart, because the second column gets the suffix _2, but miniSEED has nothing
// except the codes. The refusal names B.V2, the later file, in which the clash arises.
TEST(OutputRefusal, TwoTracesOfTheSameCodes) {
    folder dir;
    dir.write("A.V2", v2_file({v2_channel{}}));
    dir.write("B.V2", v2_file({v2_channel{}}));
    const outcome run = run_smconvert(dir, {"--to", "mseed", "-o", "ab.csv", "A.V2", "B.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: B.V2: the columns chan1_360deg_accel_cm_s2 and "
                       "chan1_360deg_accel_cm_s2_2 would both be the trace .89146..HNN, and "
                       "miniSEED tells traces apart by their codes; convert their files "
                       "separately\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.V2", "B.V2"}));
}

// Wrong usage ends with status 2, where a refused file ends with 1. Only the first line of
// standard error is compared, so text may follow it.
TEST(OutputOptions, WrongUsage) {
    struct usage_case {
        std::vector<std::string> args;
        std::string first_line;
    };
    // The two bad starts fail for different reasons: the first has a blank for the T and no Z,
    // while the second has the right form but names 30 February, a day that does not exist.
    const std::vector<usage_case> cases = {
        {{"--to", "wav"},
         "smconvert: --to takes csv (TABLE), mseed (NAME.mseed), sac (NAME.chanN.sac), at2 "
         "(NAME.chanN.AT2, .VT2, .DT2) or stationxml (NAME.xml), not 'wav'"},
        {{"--start", "2012-02-13 21:06:45"},
         "smconvert: --start takes a time in UTC as ISO 8601 (2012-02-13T21:06:45Z), not "
         "'2012-02-13 21:06:45'"},
        {{"--start", "2012-02-30T21:06:45Z"},
         "smconvert: --start takes a time in UTC as ISO 8601 (2012-02-13T21:06:45Z), not "
         "'2012-02-30T21:06:45Z'"},
        {{"--station"}, "smconvert: the option --station needs a value"},
    };
    for (const usage_case& c : cases) {
        folder dir;
        std::vector<std::string> args = c.args;
        // An option that lacks its value must stay last on the command line, or the file name
        // would be taken as that value. REC.V2 itself is not created, so status 2 also shows that
        // the options are judged before the input is looked for.
        if (args.size() > 1) args.push_back("REC.V2");
        const outcome run = run_smconvert(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lines_of(run.err).at(0), c.first_line);
    }
}

// Three rules in one run: naming mseed twice counts once, the name given to -o lends its folder
// and stem to the other outputs even though no table is asked for, and the metadata ce.json comes
// without being asked for.
TEST(OutputOptions, OnlyTheOutputsAskedForAreWritten) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    // The same command is run twice. This first run must fail because the program does not make
    // the folder of -o itself.
    ASSERT_EQ(run_smconvert(dir, {"--to", "stationxml", "--to", "mseed", "--to", "mseed", "-o",
                                  "out/ce.csv", "CE89146.V2"})
                  .status,
              1); // the folder is not there
    std::filesystem::create_directory(dir.path() / "out");
    ASSERT_EQ(run_smconvert(dir, {"--to", "stationxml", "--to", "mseed", "--to", "mseed", "-o",
                                  "out/ce.csv", "CE89146.V2"})
                  .status,
              0);
    // Nothing new may stand beside the input: the failed first run left no trace, and the second
    // put its files in the folder of -o only.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"CE89146.V2", "out"}));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out"))
        written.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no stated order, so they are sorted before the
    // comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"ce.json", "ce.mseed", "ce.xml"}));
}

// A record the seismological formats cannot hold, made in memory: values with times of their
// own, and counts.
smconvert::record record_of(const std::vector<double>& times, const std::string& units) {
    smconvert::record r;
    // Station code, start and coordinates are all filled in, so that no refusal for a missing item
    // can come before the one under test.
    r.station_code = "STA";
    r.start_utc = smconvert::instant{2020, 1, 2, 3, 4, 5, 0, 0};
    r.latitude = 1;
    r.longitude = 2;
    // This and the series below are references into vectors, so neither vector may grow while they
    // are in use.
    smconvert::channel& ch = r.channels.emplace_back();
    ch.orientation = "up";
    ch.vertical = true;
    // The refusals must begin with this name, not with the OWN.csv or OWN that the writer is given
    // for its outputs.
    ch.source = "OWN.txt";
    smconvert::series& s = ch.data.emplace_back();
    s.units = units;
    // Five units of the third decimal, that is 0.005 s.
    s.step = {5, 3};
    s.values = {1, 2, 3};
    // Left empty, the values are equally spaced by the step; filled, each value has its own time.
    s.times = times;
    return r;
}

// Turns both outcomes into text that one comparison can check: "FILE: message" for a refusal,
// "written" otherwise. Only file_refusal is caught, so an exception of another type fails the test
// instead of passing for a refusal.
std::string refusal_of(const char* output, const smconvert::record& r) {
    const smconvert::plan p = smconvert::plan_columns(r, {});
    try {
        smconvert::output_named(output)->write({r, p, "OWN.csv", "OWN", true});
    } catch (const smconvert::file_refusal& f) {
        return f.file + ": " + f.why.message;
    }
    return "written";
}

TEST(OutputRefusal, ValuesWithTimesOfTheirOwnAndCounts) {
    // The gaps are 0.01 s and then 0.005 s, so no single interval describes them.
    const smconvert::record uneven = record_of({0, 0.01, 0.015}, "cm/s2");
    EXPECT_EQ(refusal_of("mseed", uneven),
              "OWN.txt: the values of chan1_up_accel_cm_s2 have times of their own, not equally "
              "spaced, and miniSEED holds equally spaced samples only; leave out --to mseed (the "
              "table, --to csv, holds them)");
    EXPECT_EQ(refusal_of("sac", uneven),
              "OWN.txt: the values of chan1_up_accel_cm_s2 have times of their own, not equally "
              "spaced, and SAC holds equally spaced samples only; leave out --to sac (the table, "
              "--to csv, holds them)");
    EXPECT_EQ(refusal_of("at2", uneven),
              "OWN.txt: the values of chan1_up_accel_cm_s2 have times of their own, not equally "
              "spaced, and a PEER file holds equally spaced samples only; leave out --to at2 (the "
              "table, --to csv, holds them)");
    // The table and StationXML take the same record, so the refusals above belong to the formats
    // of fixed interval and not to the record.
    EXPECT_EQ(refusal_of("csv", uneven), "written");
    EXPECT_EQ(refusal_of("stationxml", uneven), "written");
    // No times here, so spacing cannot be the cause: at2 refuses the unit alone, and the other two
    // formats take counts.
    const smconvert::record counts = record_of({}, "counts");
    EXPECT_EQ(refusal_of("at2", counts),
              "OWN.txt: the values of chan1_up_accel_counts are counts, which a PEER file cannot "
              "hold (it holds g, cm/s and cm); leave out --to at2");
    EXPECT_EQ(refusal_of("mseed", counts), "written");
    EXPECT_EQ(refusal_of("sac", counts), "written");
    smconvert::record beyond = record_of({}, "g");
    // Index 1 is the second value, and the message counts from 1, hence "value 2". The unit is g
    // so that the refusal of counts cannot come first.
    beyond.channels[0].data[0].values[1] = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(refusal_of("at2", beyond),
              "OWN.txt: value 2 of chan1_up_accel_g is beyond the range of a double, which a PEER "
              "file's E15.7 field cannot write; leave out --to at2");
}

} // namespace
