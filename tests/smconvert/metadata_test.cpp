// The metadata beside the table, read back by a JSON parser: the schema the README documents,
// with the values CE89146's headers state, and valid JSON whatever bytes a name holds.
#include "../../smconvert/outputs/json.h"
#include "../../smconvert/sha256.h"
#include "support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace smconvert_test;
using nlohmann::json;

// Runs the converter in a scratch folder on recorded or made-up accelerograms and checks the JSON
// it leaves beside its outputs. A test writes its input files into a folder, runs the program
// there, asserts status 0, then takes the metadata through metadata_of, where json::parse throws
// on malformed text, so reading a file also proves it valid JSON. Expected values are mostly JSON
// literals compared as parsed values, so member order and spacing do not matter, but an extra or
// absent member inside a compared object does. The table of cases covers whole files member by
// member, and the last test calls the string escaper directly, without a run.
json metadata_of(const folder& dir, const std::string& name) {
    return json::parse(dir.read(name));
}

// The metadata's outputs without their sizes and digests, each of which must be its file's.
json outputs_named(const folder& dir, const json& metadata) {
    // A copy, since members are erased from it below. The caller's metadata keeps its sizes and
    // digests, which the volume 2 test still reads after this call to check the table member.
    json named = metadata["outputs"];
    for (json& o : named) {
        // The listed name is used as a path relative to the run's folder, so the name must be the
        // one the file was really written under.
        const std::string bytes = dir.read(o["name"].get<std::string>());
        EXPECT_EQ(o["bytes"], bytes.size()) << o["name"];
        // The digest is recomputed with the program's own sha256_hex, so this ties the stated
        // digest to the bytes of this very file; it is no check of the hash algorithm itself.
        EXPECT_EQ(o["sha256"], smconvert::sha256_hex(bytes)) << o["name"];
        // Dropped once checked, so that callers can compare what is left, the name and the format,
        // with a short literal that holds no digest.
        o.erase("bytes");
        o.erase("sha256");
    }
    // The array keeps the order of the metadata, and JSON arrays compare in order, so callers also
    // check the order in which the outputs are listed.
    return named;
}

// With --velocity the table has six columns: the three accelerations in the order of the file's
// blocks, channels 1, 3 and 2, and then the velocities from index 3. Index 1 is therefore channel
// 3 and index 2 is channel 2, the vertical one.
TEST(Metadata, OfAVolume2FileHoldsWhatItsHeadersState) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--velocity", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(m["files"], json::parse(R"([{"name": "CE89146.V2", "format": "CDMG volume 2"}])"));
    EXPECT_EQ(m["station"], json::parse(R"({"number": "89146", "name": "Willow Creek",
                                            "latitude": 40.9406, "longitude": -123.6327,
                                            "code": "89146", "network": "",
                                            "elevation_m": null})"));
    // The event line is kept as the file words it, in local time. 13:06:45 PST is 21:06:45 UTC,
    // eight hours on, which is the start the next two checks expect, once in the file's words and
    // once in ISO form.
    EXPECT_EQ(m["event"], "Mon Feb 13, 2012 13:06:45.0 PST");
    EXPECT_EQ(m["start_time"], "2/13/12, 21:06:45.0 UTC (GPS)");
    EXPECT_EQ(m["start_time_utc"], "2012-02-13T21:06:45.0Z");
    // A file that tells nothing of the earthquake still gets the object with its five members,
    // each null, so a reader of the metadata can look them up without testing for the object
    // first.
    EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": null, "latitude": null,
        "longitude": null, "depth_km": null, "magnitude": null})"));
    EXPECT_EQ(m["interval_s"], 0.005);
    EXPECT_EQ(m["rows"], 12000);
    EXPECT_EQ(outputs_named(dir, m),
              json::parse(R"([{"name": "CE89146.V2.csv", "format": "csv"}])"));
    // The table member repeats the size and digest of the csv. outputs_named has just checked both
    // against the file, so equality with the first output is enough here. The outer parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m["table"],
              (json{{"bytes", m["outputs"][0]["bytes"]}, {"sha256", m["outputs"][0]["sha256"]}}));
    // An ASSERT, not an EXPECT: the lines below index up to channel 3, and a shorter array must
    // stop the test before they do.
    ASSERT_EQ(m["channels"].size(), 6u);
    // The first channel is compared as a whole object, which pins its set of members as well as
    // their values. The later channels are only sampled for what differs between them.
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan1_360deg_accel_cm_s2", "file": "CE89146.V2", "label": "Chan  1: 360 Deg",
        "number": 1, "location": "", "channel_code": "HNN", "orientation": "360deg",
        "azimuth_deg": 360, "quantity": "acceleration", "units": "cm/s2", "conversion": null, "interval_s": 0.005,
        "points": 12000, "peak": {"value": 77.28034, "time_s": 30.585}, "mean": null,
        "scale_factor": null, "filter_band_hz": [0.3, 40], "start_time_utc": null,
        "instrument": {"period_s": 0.0109, "damping": 0.67, "sensitivity": 0.63,
                       "sensitivity_units": "v/g"}})"));
    EXPECT_EQ(m["channels"][2]["column"], "chan2_up_accel_cm_s2");
    EXPECT_EQ(m["channels"][2]["orientation"], "up");
    // A vertical channel has no azimuth, and the member is then present and null. m is const, so
    // operator[] does not add a missing member, and the key has to exist.
    EXPECT_EQ(m["channels"][2]["azimuth_deg"], nullptr);
    EXPECT_EQ(m["channels"][2]["peak"], json::parse(R"({"value": 20.52918, "time_s": 30.585})"));
    // The negative sign is kept: the peak is the signed value of largest size that the header
    // states, not its magnitude.
    EXPECT_EQ(m["channels"][1]["peak"], json::parse(R"({"value": -44.20005, "time_s": 30.575})"));
    // Index 3 starts the velocities, and it is channel 1 again: the same channel number appears
    // twice, told apart by the quantity and units in the column's name.
    EXPECT_EQ(m["channels"][3]["column"], "chan1_360deg_veloc_cm_s");
    EXPECT_EQ(m["channels"][3]["quantity"], "velocity");
    EXPECT_EQ(m["channels"][3]["units"], "cm/s");
    EXPECT_EQ(m["channels"][3]["peak"], json::parse(R"({"value": 3.149767, "time_s": 30.65})"));
}

// The volume 1 file holds the uncorrected record, so its peak is not the volume 2 peak in other
// units: 0.0791795 g is about 77.65 cm/s2, where volume 2 states 77.28034. It is also longer,
// 13200 points at 0.005 s or 66 s against 60 s, and has no filter band.
TEST(Metadata, OfAVolume1FileHasTheUncorrectedPeakInG) {
    folder dir;
    dir.write("CE89146.V1", test_data("CE89146.V1"));
    ASSERT_EQ(run_smconvert(dir, {"CE89146.V1"}).status, 0);
    const json m = metadata_of(dir, "CE89146.V1.json");
    EXPECT_EQ(m["files"][0]["format"], "CDMG volume 1");
    EXPECT_EQ(m["rows"], 13200);
    EXPECT_EQ(m["channels"][0]["units"], "g");
    EXPECT_EQ(m["channels"][0]["peak"], json::parse(R"({"value": 0.0791795, "time_s": 30.59})"));
    EXPECT_EQ(m["channels"][0]["filter_band_hz"], nullptr);
}

// Asking for other units must change the peak, the units member and the column's name together, or
// the metadata would describe a table that was not written.
TEST(Metadata, PeakInTheAskedUnits) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--units", "m/s2", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(m["channels"][0]["units"], "m/s2");
    EXPECT_EQ(m["channels"][0]["column"], "chan1_360deg_accel_m_s2");
    // 77.28034 cm/s2 is 0.7728034 m/s2. The tolerance leaves room for a few units in the last
    // place of a double of this size, about 1.1e-16 each, and for nothing larger.
    EXPECT_NEAR(m["channels"][0]["peak"]["value"].get<double>(), 0.7728034, 1e-15);
}

// The factor of each conversion, as the table's columns took it.
TEST(Metadata, SaysHowEachColumnWasConverted) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    dir.write("CE89146.V1", test_data("CE89146.V1"));
    // first is the conversion expected of channels[0], and fourth that of channels[3]. With
    // --velocity index 3 is the first velocity, which SI scales by 0.01 like the accelerations,
    // but which has no counterpart in g and so stays unconverted, null. Without options a volume 1
    // file is added after the volume 2 file, so index 3 is its first column, brought from g to the
    // cm/s2 of the others by multiplying by 980.665.
    const struct {
        std::vector<std::string> args;
        std::string first, fourth;
    } cases[] = {
        {{"--units", "SI", "--velocity"},
         R"({"from_units": "cm/s2", "factor": 0.01, "how": "decimal point moved"})",
         R"({"from_units": "cm/s", "factor": 0.01, "how": "decimal point moved"})"},
        {{"--units", "g", "--velocity"},
         R"({"from_units": "cm/s2", "factor": 980.665, "how": "divided"})",
         "null"},
        {{}, "null", R"({"from_units": "g", "factor": 980.665, "how": "multiplied"})"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (const char* arg : {"-o", "t.csv", "CE89146.V2"})
            args.emplace_back(arg);
        // Only the case without options takes the second file; its empty argument list is what
        // marks it.
        if (c.args.empty()) args.emplace_back("CE89146.V1");
        // front() is valid even for the case without options, because the output arguments have
        // been appended by now; that case is traced as -o.
        SCOPED_TRACE(args.front());
        // The three runs share one folder and write the same t.csv and t.json. Status 0 has to
        // hold before the metadata is read, or the JSON of the previous case could be compared
        // instead.
        ASSERT_EQ(run_smconvert(dir, args).status, 0);
        const json m = metadata_of(dir, "t.json");
        // The expected text "null" parses to a JSON null, so converted and unconverted columns go
        // through the same comparison.
        EXPECT_EQ(m["channels"][0]["conversion"], json::parse(c.first));
        EXPECT_EQ(m["channels"][3]["conversion"], json::parse(c.fourth));
    }
}

// A made-up file with a title, one channel line, a points line and a single sample, and nothing
// about station, start or instrument. It separates what is derived from the text that is there
// from what must stay null.
TEST(Metadata, WhatTheFileDoesNotStateIsNull) {
    folder dir;
    // The format 8f9.6 reads fields nine columns wide, and " 1.000000" with its leading blank
    // fills exactly one, matching the one point announced.
    dir.write("REC.V1", "Uncorrected Accelerogram Data\n"
                        "Chan  4: Roof\n"
                        "     1 Accelerogram points at 100 pts/sec in units of g . Format: "
                        "(8f9.6)\n"
                        " 1.000000\n");
    ASSERT_EQ(run_smconvert(dir, {"REC.V1"}).status, 0);
    const json m = metadata_of(dir, "REC.V1.json");
    EXPECT_EQ(m["station"], json::parse(R"({"number": null, "name": null, "latitude": null,
                                            "longitude": null, "code": null, "network": "",
                                            "elevation_m": null})"));
    EXPECT_EQ(m["event"], nullptr);
    EXPECT_EQ(m["start_time"], nullptr);
    EXPECT_EQ(m["start_time_utc"], nullptr);
    // Derived from the "100 pts/sec" of the points line: 1 / 100 is 0.01 s. No interval is written
    // in the file as such.
    EXPECT_EQ(m["interval_s"], 0.01);
    // The peak stays null although the file holds a sample of 1.0: a peak is reported where the
    // file states one and is not computed from the samples. "Roof" gives no direction, so the
    // orientation is "unknown", the azimuth null and the code HN1, while the number 4 comes from
    // the channel line.
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan4_unknown_accel_g", "file": "REC.V1", "label": "Chan  4: Roof",
        "number": 4, "location": "", "channel_code": "HN1", "orientation": "unknown",
        "azimuth_deg": null, "quantity": "acceleration", "units": "g", "conversion": null, "interval_s": 0.01,
        "points": 1, "peak": {"value": null, "time_s": null}, "mean": null,
        "scale_factor": null, "filter_band_hz": null,
        "start_time_utc": null, "instrument": {"period_s": null, "damping": null,
                                               "sensitivity": null, "sensitivity_units": null}})"));
}

// Unlike the CDMG files, this one names its network, station and channel itself, so the codes are
// taken over as they stand: BNZ here, not the HNZ that a vertical CDMG channel gets.
TEST(Metadata, OfACosmosFileHasItsCodesElevationAndTheEarthquake) {
    const std::string file = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";
    folder dir;
    dir.write(file, test_data(file));
    ASSERT_EQ(run_smconvert(dir, {"-o", "bmr.csv", file}).status, 0);
    const json m = metadata_of(dir, "bmr.json");
    EXPECT_EQ(m["station"]["code"], "BMR");
    EXPECT_EQ(m["station"]["network"], "AK");
    EXPECT_EQ(m["station"]["elevation_m"], 842);
    EXPECT_EQ(m["start_time"], "2018/11/30 17:29:39.137 UTC");
    // The milliseconds of the file's start are kept as written. The record starts 10.137 s after
    // the origin time of 17:29:29 checked below, so the two times cannot be swapped unnoticed.
    EXPECT_EQ(m["start_time_utc"], "2018-11-30T17:29:39.137Z");
    EXPECT_EQ(m["event"], "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC");
    // Numbers compare by value whether they are stored as integers or as floating point, so the 7
    // here matches a magnitude written either way.
    EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": "2018-11-30T17:29:29Z",
        "latitude": 61.3464, "longitude": -149.9552, "depth_km": 46.7, "magnitude": 7})"));
    EXPECT_EQ(m["channels"][0]["location"], "");
    EXPECT_EQ(m["channels"][0]["channel_code"], "BNZ");
}

// Codes given on the command line replace those taken or derived from the file, while the
// station's number stays what the file states, 89146. Three formats in one run show that each file
// written gets its own entry, with one SAC file for each channel.
TEST(Metadata, SaysTheCodesGivenAndNamesEveryFileWritten) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "sac", "--to", "mseed", "--to", "csv", "--network", "CE",
                                  "--station", "WLC", "--location", "00", "CE89146.V2"})
                  .status,
              0);
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(m["station"]["code"], "WLC");
    EXPECT_EQ(m["station"]["network"], "CE");
    EXPECT_EQ(m["station"]["number"], "89146");
    // Index 1 is the file's channel 3, at 90 degrees, hence HNE. The given location applies to a
    // channel other than the first too, which is why that one is looked at.
    EXPECT_EQ(m["channels"][1]["location"], "00");
    EXPECT_EQ(m["channels"][1]["channel_code"], "HNE");
    // The number in a SAC file's name is the channel's place in the table, not the number the file
    // gives it: chan2.sac holds the second column, which is the file's channel 3. The Mseed2sac
    // test in mseed_test.cpp relies on the same count.
    EXPECT_EQ(outputs_named(dir, m), json::parse(R"([
        {"name": "CE89146.V2.chan1.sac", "format": "sac"},
        {"name": "CE89146.V2.chan2.sac", "format": "sac"},
        {"name": "CE89146.V2.chan3.sac", "format": "sac"},
        {"name": "CE89146.V2.mseed", "format": "mseed"},
        {"name": "CE89146.V2.csv", "format": "csv"}])"));
}

// The metadata is written for a run without csv as well. Its table member then stays in place as
// null, so its presence does not depend on the formats asked for.
TEST(Metadata, WithoutATableItsDigestIsNull) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "mseed", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(outputs_named(dir, m),
              json::parse(R"([{"name": "CE89146.V2.mseed", "format": "mseed"}])"));
    EXPECT_EQ(m["table"], nullptr);
}

// The second file starts 5 ms after the first, one sample at 0.005 s. The table keeps the earlier
// start, and a channel names a start of its own only where it differs from that; null means that
// it shares the table's.
TEST(Metadata, AChannelOfALaterStartSaysItsOwn) {
    folder dir;
    std::string later = v2_file({v2_channel{}});
    const std::string stated = "2/13/12, 21:06:45.0 UTC";
    // The text must be present in what v2_file makes: if find gave npos, replace would throw. The
    // replacement is two characters longer, which only lengthens that line.
    later.replace(later.find(stated), stated.size(), "2/13/12, 21:06:45.005 UTC");
    dir.write("A.V2", v2_file({v2_channel{}}));
    dir.write("B.V2", later);
    // --force accompanies the merge of files whose starts differ. ListsTheFileOfEachChannel merges
    // two files of equal start without it.
    ASSERT_EQ(run_smconvert(dir, {"--force", "-o", "ab.csv", "A.V2", "B.V2"}).status, 0);
    const json m = metadata_of(dir, "ab.json");
    EXPECT_EQ(m["start_time_utc"], "2012-02-13T21:06:45.0Z");
    EXPECT_EQ(m["channels"][0]["start_time_utc"], nullptr);
    EXPECT_EQ(m["channels"][1]["start_time_utc"], "2012-02-13T21:06:45.005Z");
}

// The second file holds another channel, number 2 and vertical, so the two can stand side by side
// in one table. Files and channels are expected in the order of the arguments.
TEST(Metadata, ListsTheFileOfEachChannel) {
    folder dir;
    v2_channel up;
    up.number = 2;
    up.words = " Up";
    dir.write("A.V2", v2_file({v2_channel{}}));
    dir.write("B.V2", v2_file({up}));
    ASSERT_EQ(run_smconvert(dir, {"-o", "both.csv", "A.V2", "B.V2"}).status, 0);
    const json m = metadata_of(dir, "both.json");
    EXPECT_EQ(m["files"], json::parse(R"([{"name": "A.V2", "format": "CDMG volume 2"},
                                          {"name": "B.V2", "format": "CDMG volume 2"}])"));
    EXPECT_EQ(m["channels"][0]["file"], "A.V2");
    EXPECT_EQ(m["channels"][1]["file"], "B.V2");
}

TEST(Metadata, IsValidJsonWhateverTheNameHolds) {
    folder dir;
    // A quote, a backslash, a newline, a tab, the control byte 0x01, the byte 0xff that occurs
    // nowhere in UTF-8, and a valid two-byte character. The output is named odd.csv, so that the
    // metadata can be opened under a plain name.
    const std::string name = "q\"uote\\back\nline\ttab\x01\xff\xc3\xa9.V2";
    dir.write(name, v2_file({v2_channel{}}));
    ASSERT_EQ(run_smconvert(dir, {"-o", "odd.csv", name}).status, 0);
    const json m = metadata_of(dir, "odd.json");
    // The parser undoes the escapes, so the name returns byte for byte except for 0xff, which
    // becomes U+FFFD, the bytes ef bf bd.
    EXPECT_EQ(m["files"][0]["name"], "q\"uote\\back\nline\ttab\x01\xef\xbf\xbd\xc3\xa9.V2");
}

// The metadata of every CDMG and COSMOS file of tests/data, member by member, each value as the
// file's text or header states it (where it comes from beside it), null where it states none.
// The SEED codes where a file names none are those the outputs derive.
struct metadata_case {
    // The path below the test data. It may contain a folder, which is why the run uses the
    // separate plain name below, and the metadata is expected to show that one.
    std::string file;
    std::string name; // in the folder of the run
    // A JSON object with all members but files, outputs, table and warnings. The test adds the
    // warnings itself and accounts for the other three by count.
    std::string expected;
    // The complete texts expected, in order. Left empty, it demands that the run warn of nothing;
    // it does not mean that warnings go unchecked.
    std::vector<std::string> warnings = {};
};

// A fragment of an object, from the station to the interval, ending in a comma so that the rows
// can follow directly. The raw string needs its j delimiter because the start time holds (GPS)",
// whose bracket and quote would end a plain raw string early.
const std::string cdmg_station = R"j("station": {"number": "89146", "name": "Willow Creek",
    "latitude": 40.9406, "longitude": -123.6327, "code": "89146", "network": "",
    "elevation_m": null},
    "event": "Mon Feb 13, 2012 13:06:45.0 PST",
    "start_time": "2/13/12, 21:06:45.0 UTC (GPS)", "start_time_utc": "2012-02-13T21:06:45.0Z",
    "earthquake": {"origin_time_utc": null, "latitude": null, "longitude": null,
                   "depth_km": null, "magnitude": null},
    "interval_s": 0.005,)j";

// "Instr Period =  .0109 sec,  Damping =  .670,  Sensitivity =  .63  v/g" of each block.
std::string cdmg_instrument(const std::string& period) {
    // The period is pasted in as text and must be a valid JSON number, so it is 0.0109 and not the
    // .0109 of the file. Damping and sensitivity are fixed here, as the three channels of these
    // files share them.
    return R"("instrument": {"period_s": )" + period +
           R"(, "damping": 0.67, "sensitivity": 0.63, "sensitivity_units": "v/g"})";
}

// An instrument of which the file says nothing keeps its four members, each null, just like the
// earthquake object.
const std::string no_instrument = R"("instrument": {"period_s": null, "damping": null,
    "sensitivity": null, "sensitivity_units": null})";
// Shared by each channel in the cases below, including those of NP1795.v0c, whose units are
// counts: that file too gives no conversion, mean or scale factor.
const std::string not_counts =
    R"("conversion": null, "mean": null, "scale_factor": null, "start_time_utc": null)";

// The same kind of fragment for the .V2c file and for the made-up file that repeats its header. It
// holds no bracket followed by a quote, so the plain raw string delimiter is enough.
const std::string bmr_station = R"("station": {"number": "37-000011",
    "name": "Bremner River, AK, USA", "latitude": 60.9677, "longitude": -144.6051,
    "code": "BMR", "network": "AK", "elevation_m": 842},
    "event": "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC",
    "start_time": "2018/11/30 17:29:39.137 UTC", "start_time_utc": "2018-11-30T17:29:39.137Z",
    "earthquake": {"origin_time_utc": "2018-11-30T17:29:29Z", "latitude": 61.3464,
                   "longitude": -149.9552, "depth_km": 46.7, "magnitude": 7},
    "interval_s": 0.005,)";

// Builds each expected object by joining literals and the shared fragments, so a changed fragment
// changes several cases at once, and a misplaced comma shows up as a parse error in the test. Two
// derivations are worth knowing. Azimuths of 360 and 90 degrees give HNN and HNE, while 180 and
// 340 give HN1. Where a file has no channel number, as BMR.V2c and NP1795.v0c, number is null but
// the column is still named by place: chan1, chan2, chan3.
std::vector<metadata_case> metadata_cases() {
    // In TWO.V2 the channels differ in length, 8 and 6 points. The table takes the longer, 8 rows,
    // and the shorter leaves its cells in rows 7 to 8 empty, which is the one warning expected
    // among these cases.
    return {
        // "Station No. 89146   40.941N, 123.633W", "Willow Creek"; real-header values 29 and
        // 30; "Record of ..."; "Start time: ..."; "at 200 pts/sec"; real-header values 7 and 8,
        // the uncorrected peak in g and its time.
        {"CE89146.V1", "CE89146.V1",
         "{" + cdmg_station + R"( "rows": 13200, "channels": [
            {"column": "chan1_360deg_accel_g", "file": "CE89146.V1", "label": "Chan  1: 360 Deg",
             "number": 1, "location": "", "channel_code": "HNN", "orientation": "360deg",
             "azimuth_deg": 360, "quantity": "acceleration", "units": "g", "interval_s": 0.005,
             "points": 13200, "peak": {"value": 0.0791795, "time_s": 30.59},
             "filter_band_hz": null, )" +
             not_counts + ", " + cdmg_instrument("0.0109") + R"(},
            {"column": "chan3_90deg_accel_g", "file": "CE89146.V1", "label": "Chan  3:  90 Deg",
             "number": 3, "location": "", "channel_code": "HNE", "orientation": "90deg",
             "azimuth_deg": 90, "quantity": "acceleration", "units": "g", "interval_s": 0.005,
             "points": 13200, "peak": {"value": -0.0452896, "time_s": 30.575},
             "filter_band_hz": null, )" +
             not_counts + ", " + cdmg_instrument("0.01") + R"(},
            {"column": "chan2_up_accel_g", "file": "CE89146.V1", "label": "Chan  2:  Up",
             "number": 2, "location": "", "channel_code": "HNZ", "orientation": "up",
             "azimuth_deg": null, "quantity": "acceleration", "units": "g", "interval_s": 0.005,
             "points": 13200, "peak": {"value": 0.0210549, "time_s": 30.59},
             "filter_band_hz": null, )" +
             not_counts + ", " + cdmg_instrument("0.0102") + "}]}"},
        // As the volume 1; "equally spaced at  .005 sec"; real-header values 65 and 66;
        // "filtered with 3 dB pts at   .30 and 40.00 cyc/sec".
        {"CE89146.V2", "CE89146.V2",
         "{" + cdmg_station + R"( "rows": 12000, "channels": [
            {"column": "chan1_360deg_accel_cm_s2", "file": "CE89146.V2",
             "label": "Chan  1: 360 Deg", "number": 1, "location": "", "channel_code": "HNN",
             "orientation": "360deg", "azimuth_deg": 360, "quantity": "acceleration",
             "units": "cm/s2", "interval_s": 0.005, "points": 12000,
             "peak": {"value": 77.28034, "time_s": 30.585}, "filter_band_hz": [0.3, 40],
             )" +
             not_counts + ", " + cdmg_instrument("0.0109") + R"(},
            {"column": "chan3_90deg_accel_cm_s2", "file": "CE89146.V2",
             "label": "Chan  3:  90 Deg", "number": 3, "location": "", "channel_code": "HNE",
             "orientation": "90deg", "azimuth_deg": 90, "quantity": "acceleration",
             "units": "cm/s2", "interval_s": 0.005, "points": 12000,
             "peak": {"value": -44.20005, "time_s": 30.575}, "filter_band_hz": [0.3, 40],
             )" +
             not_counts + ", " + cdmg_instrument("0.01") + R"(},
            {"column": "chan2_up_accel_cm_s2", "file": "CE89146.V2", "label": "Chan  2:  Up",
             "number": 2, "location": "", "channel_code": "HNZ", "orientation": "up",
             "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
             "interval_s": 0.005, "points": 12000, "peak": {"value": 20.52918, "time_s": 30.585},
             "filter_band_hz": [0.3, 40], )" +
             not_counts + ", " + cdmg_instrument("0.0102") + "}]}"},
        // "STATION NO. 23583   34.405N, 117.311W" (its real header's 29 and 30 are .000),
        // "HESPERIA - 4TH & PALM"; no "Record of" line; "TRIGGER TIME: 06/28/92, 15:05:37.4
        // UTC"; "EQUALLY SPACED AT .005 SEC."; "MAX  =   .058 G, AT   9.425 SEC." as real-header
        // values 7 and 8; "INSTR PERIOD =  .0186 SEC,  DAMPING =  .660,  SENSITIVITY = 1.26
        // V/G.".
        {"cdmg-older/ce23583r_HESPERIA.RAW", "HESPERIA.RAW",
         R"({"station": {"number": "23583", "name": "HESPERIA - 4TH & PALM", "latitude": 34.405,
             "longitude": -117.311, "code": "23583", "network": "", "elevation_m": null},
             "event": null, "start_time": "06/28/92, 15:05:37.4 UTC",
             "start_time_utc": "1992-06-28T15:05:37.4Z",
             "earthquake": {"origin_time_utc": null, "latitude": null, "longitude": null,
                            "depth_km": null, "magnitude": null},
             "interval_s": 0.005, "rows": 12001, "channels": [
            {"column": "chan1_90deg_accel_g", "file": "HESPERIA.RAW", "label": "CHAN  1:  90 DEG",
             "number": 1, "location": "", "channel_code": "HNE", "orientation": "90deg",
             "azimuth_deg": 90, "quantity": "acceleration", "units": "g", "interval_s": 0.005,
             "points": 12001, "peak": {"value": 0.058, "time_s": 9.425}, "filter_band_hz": null,
             )" +
             not_counts + R"(, "instrument": {"period_s": 0.0186, "damping": 0.66,
             "sensitivity": 1.26, "sensitivity_units": "V/G"}},
            {"column": "chan3_180deg_accel_g", "file": "HESPERIA.RAW",
             "label": "CHAN  3: 180 DEG", "number": 3, "location": "", "channel_code": "HN1",
             "orientation": "180deg", "azimuth_deg": 180, "quantity": "acceleration",
             "units": "g", "interval_s": 0.005, "points": 12001,
             "peak": {"value": -0.091, "time_s": 9.615}, "filter_band_hz": null,
             )" +
             not_counts + R"(, "instrument": {"period_s": 0.019, "damping": 0.65,
             "sensitivity": 1.24, "sensitivity_units": "V/G"}},
            {"column": "chan2_up_accel_g", "file": "HESPERIA.RAW", "label": "CHAN  2: UP",
             "number": 2, "location": "", "channel_code": "HNZ", "orientation": "up",
             "azimuth_deg": null, "quantity": "acceleration", "units": "g", "interval_s": 0.005,
             "points": 12001, "peak": {"value": 0.042, "time_s": 18.03}, "filter_band_hz": null,
             )" +
             not_counts + R"(, "instrument": {"period_s": 0.0186, "damping": 0.64,
             "sensitivity": 1.27, "sensitivity_units": "V/G"}}]})"},
        // "Statn No: 37-000011 ... Bremner River, AK, USA"; real-header values 1, 2 and 3;
        // "RcrdId: US.1000hyfh.AK.BMR.BNZ.--"; line 2; "Rcrd start time: ..."; "Origin:" and
        // real-header values 10 to 13; real-header value 62, 5 ms; values 64 and 65; "Record
        // filtered below  0.03 Hz ... and above 20.0 Hz".
        {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c", "BMR.V2c",
         "{" + bmr_station + R"( "rows": 42000, "channels": [
            {"column": "chan1_vertical_accel_cm_s2", "file": "BMR.V2c", "label": "ChanBNZ",
             "number": null, "location": "", "channel_code": "BNZ", "orientation": "vertical",
             "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
             "interval_s": 0.005, "points": 42000, "peak": {"value": -6.851512, "time_s": 76.215},
             "filter_band_hz": [0.03, 20], )" +
             not_counts + ", " + no_instrument + "}]}"},
        // The header of the .V2c twice; integer-header values 49 and 54 (1 and 90; 3 and 400,
        // up); "End-of-data for ChanHNE acceleration".
        {"made_up_two_channels.V2",
         "TWO.V2",
         "{" + bmr_station + R"( "rows": 8, "channels": [
            {"column": "chan1_90deg_accel_cm_s2", "file": "TWO.V2", "label": "ChanHNE",
             "number": 1, "location": "", "channel_code": "HNE", "orientation": "90deg",
             "azimuth_deg": 90, "quantity": "acceleration", "units": "cm/s2",
             "interval_s": 0.005, "points": 8, "peak": {"value": -1.25, "time_s": 0.02},
             "filter_band_hz": [0.03, 20], )" +
             not_counts + ", " + no_instrument + R"(},
            {"column": "chan3_up_accel_cm_s2", "file": "TWO.V2", "label": "ChanHNZ",
             "number": 3, "location": "", "channel_code": "HNZ", "orientation": "up",
             "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
             "interval_s": 0.005, "points": 6, "peak": {"value": -0.04321, "time_s": 0.015},
             "filter_band_hz": [0.03, 20], )" +
             not_counts + ", " + no_instrument + "}]}",
         {"smconvert: TWO.V2: warning: the column chan3_up_accel_cm_s2 ends after 6 points: its "
          "cells in rows 7 to 8 of the table's 8 are empty"}},
        // "Statn No: 01-23075  Code:CE-J2236  CDMG Yucaipa - Bryant & Oak Glen"; "Coords:
        // 34.0460 -117.0350" and real-header values 1 to 3; line 2; "Rcrd start
        // time:06/16/2005, 20:53:04.400 UTC"; "Origin: 06/16/2005, 20:53:26.1 UTC" and
        // real-header values 10 to 13; value 62, 10 ms; "Sta Cha:  1: 340 deg" and
        // integer-header value 54; "Record filtered below 0.30  Hz ... and above 40.0 Hz".
        {"cosmos-more/Cosmos12TimeSeriesTest.v1", "Cosmos12.v1",
         R"({"station": {"number": "01-23075", "name": "Yucaipa - Bryant & Oak Glen",
             "latitude": 34.046, "longitude": -117.035, "code": "J2236", "network": "CE",
             "elevation_m": 15},
             "event": "Somewhere in Los Angeles, CA            June 16,2005 13:53 PDT",
             "start_time": "06/16/2005, 20:53:04.400 UTC",
             "start_time_utc": "2005-06-16T20:53:04.400Z",
             "earthquake": {"origin_time_utc": "2005-06-16T20:53:26.1Z", "latitude": 34.058,
                            "longitude": -117.011, "depth_km": 11.8, "magnitude": 4.8},
             "interval_s": 0.01, "rows": 7000, "channels": [
            {"column": "chan1_340deg_accel_cm_s2", "file": "Cosmos12.v1",
             "label": "Sta Cha:  1: 340 deg", "number": 1, "location": "", "channel_code": "HN1",
             "orientation": "340deg", "azimuth_deg": 340, "quantity": "acceleration",
             "units": "cm/s2", "interval_s": 0.01, "points": 7000,
             "peak": {"value": -161.962, "time_s": 27.85}, "filter_band_hz": [0.3, 40],
             )" +
             not_counts + ", " + no_instrument + "}]}"},
        // "Statn No: 02-001795 Code:NP-1795   USGS  SF FS 25 Bayview"; real-header values 1 to 3
        // ("Coords: 37.7466 -122.3868" to four decimals); "RcrdId: NC.73177305.NP.1795.HNE.--";
        // "Origin: 2019/05/05 06:47:34 UTC" and real-header values 10 to 12 (13, the
        // magnitude, is -999); "units=counts (50)"; "No filtering!"; "Uncor max =   1341667
        // counts, at  74.365 sec." as real-header values 64 and 65.
        {"cosmos-more/NP1795-n.305.v0c", "NP1795.v0c",
         R"({"station": {"number": "02-001795", "name": "SF FS 25 Bayview", "latitude": 37.746639,
             "longitude": -122.386787, "code": "1795", "network": "NP", "elevation_m": 1},
             "event": "Record of  Fort Bragg, CA Earthquake of Sun May 05, 2019 06:47 UTC",
             "start_time": "2019/05/05 06:47:39.932 UTC",
             "start_time_utc": "2019-05-05T06:47:39.932Z",
             "earthquake": {"origin_time_utc": "2019-05-05T06:47:34Z", "latitude": 39.561501,
                            "longitude": -123.753998, "depth_km": 0.45, "magnitude": null},
             "interval_s": 0.005, "rows": 20000, "channels": [
            {"column": "chan1_360deg_accel_counts", "file": "NP1795.v0c",
             "label": "1795.HNN.NP.--", "number": null, "location": "", "channel_code": "HNN",
             "orientation": "360deg", "azimuth_deg": 360, "quantity": "acceleration",
             "units": "counts", "interval_s": 0.005, "points": 20000,
             "peak": {"value": 1341667, "time_s": 74.365}, "filter_band_hz": null,
             )" +
             not_counts + ", " + no_instrument + R"(},
            {"column": "chan2_90deg_accel_counts", "file": "NP1795.v0c",
             "label": "1795.HNE.NP.--", "number": null, "location": "", "channel_code": "HNE",
             "orientation": "90deg", "azimuth_deg": 90, "quantity": "acceleration",
             "units": "counts", "interval_s": 0.005, "points": 20000,
             "peak": {"value": 985881, "time_s": 45.29}, "filter_band_hz": null,
             )" +
             not_counts + ", " + no_instrument + R"(},
            {"column": "chan3_up_accel_counts", "file": "NP1795.v0c", "label": "1795.HNZ.NP.--",
             "number": null, "location": "", "channel_code": "HNZ", "orientation": "up",
             "azimuth_deg": null, "quantity": "acceleration", "units": "counts",
             "interval_s": 0.005, "points": 20000, "peak": {"value": 2378684, "time_s": 46.31},
             "filter_band_hz": null, )" +
             not_counts + ", " + no_instrument + "}]}"},
    };
}

TEST(Metadata, OfEveryCdmgAndCosmosFileIsWhatItsTextStates) {
    for (const metadata_case& c : metadata_cases()) {
        SCOPED_TRACE(c.file);
        json expected = json::parse(c.expected);
        // Set even when empty, as an empty array, so that the loop below compares the warnings of
        // each case like any other member.
        expected["warnings"] = c.warnings;
        folder dir;
        // Written under the short name, in the folder itself, so the file members and warnings are
        // expected to carry that name and not the path in the test data.
        dir.write(c.name, test_data(c.file));
        ASSERT_EQ(run_smconvert(dir, {"-o", "REC.csv", c.name}).status, 0);
        const json m = metadata_of(dir, "REC.json");
        for (const auto& [key, value] : expected.items()) {
            // The channels are left to the loop further down, which can say which channel and
            // which member is wrong instead of printing both arrays whole.
            if (key != "channels") {
                EXPECT_EQ(m[key], value) << key;
            }
        }
        // Comparing only the expected members would let an unexpected one pass; the count catches
        // it. An expected object holds nine members with its warnings, so the metadata must have
        // twelve.
        EXPECT_EQ(m.size(), expected.size() + 3); // and the files, the outputs and the table
        // Both arrays are indexed by the same i below, so a difference in length has to stop the
        // test first.
        ASSERT_EQ(m["channels"].size(), expected["channels"].size());
        for (std::size_t i = 0; i < expected["channels"].size(); ++i) {
            for (const auto& [key, value] : expected["channels"][i].items())
                EXPECT_EQ(m["channels"][i][key], value) << "channel " << i + 1 << ": " << key;
            // Together with the loop above this makes the match exact: each expected member is
            // equal, and no further one is there.
            EXPECT_EQ(m["channels"][i].size(), expected["channels"][i].size());
        }
    }
}

TEST(JsonText, EscapesWhatJsonRequires) {
    EXPECT_EQ(smconvert::json_escaped("plain"), "plain");
    EXPECT_EQ(smconvert::json_escaped("\"\\\n\r\t\b\f\x01\x1f"),
              "\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f");
    // Valid sequences of two, three and four bytes pass through unescaped, since JSON text may
    // hold them as they are.
    EXPECT_EQ(smconvert::json_escaped("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
              "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // A lone continuation byte, an overlong form, a surrogate, a cut sequence.
    EXPECT_EQ(smconvert::json_escaped("\x80|\xc0\xaf|\xed\xa0\x80|\xe2\x82"),
              "\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd");
}

} // namespace
