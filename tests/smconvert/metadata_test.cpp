// The metadata beside the table, read back by a JSON parser: the schema the README documents,
// with the values CE89146's headers state, and valid JSON whatever bytes a name holds.
#include "../../smconvert/outputs/json.h"
#include "support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace smconvert_test;
using nlohmann::json;

json metadata_of(const folder& dir, const std::string& name) {
    return json::parse(dir.read(name));
}

TEST(Metadata, OfAVolume2FileHoldsWhatItsHeadersState) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--velocity", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.json");
    EXPECT_EQ(m["files"], json::parse(R"([{"name": "CE89146.V2", "format": "CDMG volume 2"}])"));
    EXPECT_EQ(m["station"], json::parse(R"({"number": "89146", "name": "Willow Creek",
                                            "latitude": 40.9406, "longitude": -123.6327})"));
    EXPECT_EQ(m["event"], "Mon Feb 13, 2012 13:06:45.0 PST");
    EXPECT_EQ(m["start_time"], "2/13/12, 21:06:45.0 UTC (GPS)");
    EXPECT_EQ(m["interval_s"], 0.005);
    EXPECT_EQ(m["rows"], 12000);
    ASSERT_EQ(m["channels"].size(), 6u);
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan1_360deg_accel_cm_s2", "file": "CE89146.V2", "label": "Chan  1: 360 Deg",
        "number": 1, "orientation": "360deg", "azimuth_deg": 360, "quantity": "acceleration",
        "units": "cm/s2", "interval_s": 0.005, "points": 12000,
        "peak": {"value": 77.28034, "time_s": 30.585}, "filter_band_hz": [0.3, 40]})"));
    EXPECT_EQ(m["channels"][2]["column"], "chan2_up_accel_cm_s2");
    EXPECT_EQ(m["channels"][2]["orientation"], "up");
    EXPECT_EQ(m["channels"][2]["azimuth_deg"], nullptr);
    EXPECT_EQ(m["channels"][2]["peak"], json::parse(R"({"value": 20.52918, "time_s": 30.585})"));
    EXPECT_EQ(m["channels"][1]["peak"], json::parse(R"({"value": -44.20005, "time_s": 30.575})"));
    EXPECT_EQ(m["channels"][3]["column"], "chan1_360deg_veloc_cm_s");
    EXPECT_EQ(m["channels"][3]["quantity"], "velocity");
    EXPECT_EQ(m["channels"][3]["units"], "cm/s");
    EXPECT_EQ(m["channels"][3]["peak"], json::parse(R"({"value": 3.149767, "time_s": 30.65})"));
}

TEST(Metadata, OfAVolume1FileHasTheUncorrectedPeakInG) {
    folder dir;
    dir.write("CE89146.V1", test_data("CE89146.V1"));
    ASSERT_EQ(run_smconvert(dir, {"CE89146.V1"}).status, 0);
    const json m = metadata_of(dir, "CE89146.json");
    EXPECT_EQ(m["files"][0]["format"], "CDMG volume 1");
    EXPECT_EQ(m["rows"], 13200);
    EXPECT_EQ(m["channels"][0]["units"], "g");
    EXPECT_EQ(m["channels"][0]["peak"], json::parse(R"({"value": 0.0791795, "time_s": 30.59})"));
    EXPECT_EQ(m["channels"][0]["filter_band_hz"], nullptr);
}

TEST(Metadata, PeakInTheAskedUnits) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--units", "m/s2", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.json");
    EXPECT_EQ(m["channels"][0]["units"], "m/s2");
    EXPECT_EQ(m["channels"][0]["column"], "chan1_360deg_accel_m_s2");
    EXPECT_NEAR(m["channels"][0]["peak"]["value"].get<double>(), 0.7728034, 1e-15);
}

TEST(Metadata, WhatTheFileDoesNotStateIsNull) {
    folder dir;
    dir.write("REC.V1", "Uncorrected Accelerogram Data\n"
                        "Chan  4: Roof\n"
                        "     1 Accelerogram points at 100 pts/sec in units of g . Format: "
                        "(8f9.6)\n"
                        " 1.000000\n");
    ASSERT_EQ(run_smconvert(dir, {"REC.V1"}).status, 0);
    const json m = metadata_of(dir, "REC.json");
    EXPECT_EQ(m["station"], json::parse(R"({"number": null, "name": null, "latitude": null,
                                            "longitude": null})"));
    EXPECT_EQ(m["event"], nullptr);
    EXPECT_EQ(m["start_time"], nullptr);
    EXPECT_EQ(m["interval_s"], 0.01);
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan4_unknown_accel_g", "file": "REC.V1", "label": "Chan  4: Roof",
        "number": 4, "orientation": "unknown", "azimuth_deg": null, "quantity": "acceleration",
        "units": "g", "interval_s": 0.01, "points": 1,
        "peak": {"value": null, "time_s": null}, "filter_band_hz": null})"));
}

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
    const std::string name = "q\"uote\\back\nline\ttab\x01\xff\xc3\xa9.V2";
    dir.write(name, v2_file({v2_channel{}}));
    ASSERT_EQ(run_smconvert(dir, {"-o", "odd.csv", name}).status, 0);
    const json m = metadata_of(dir, "odd.json");
    EXPECT_EQ(m["files"][0]["name"], "q\"uote\\back\nline\ttab\x01\xef\xbf\xbd\xc3\xa9.V2");
}

// The metadata of every CDMG and COSMOS file of tests/data, member by member, each value as the
// file's text or header states it (the line it comes from beside it).
TEST(Metadata, OfEveryCdmgAndCosmosFileIsWhatItsTextStates) {
    const auto channel = [](const std::string& column, const std::string& file,
                            const std::string& rest) {
        return json::parse(R"({"column": ")" + column + R"(", "file": ")" + file + R"(", )" + rest +
                           "}");
    };
    const struct {
        std::string file;
        std::string name; // in the folder of the run
        json station;
        json event, start_time, interval_s, rows;
        std::vector<json> channels;
    } cases[] = {
        {"CE89146.V1",
         "CE89146.V1",
         // "Station No. 89146   40.941N, 123.633W", "Willow Creek"; real-header values 29, 30.
         {{"number", "89146"},
          {"name", "Willow Creek"},
          {"latitude", 40.9406},
          {"longitude", -123.6327}},
         "Mon Feb 13, 2012 13:06:45.0 PST", // "Record of ..."
         "2/13/12, 21:06:45.0 UTC (GPS)",   // "Start time:  ..."
         0.005,                             // "at 200 pts/sec"
         13200,
         // Real-header values 7 and 8 of each channel: the uncorrected peak in g and its time.
         {channel("chan1_360deg_accel_g", "CE89146.V1",
                  R"("label": "Chan  1: 360 Deg", "number": 1, "orientation": "360deg",
                     "azimuth_deg": 360, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 13200,
                     "peak": {"value": 0.0791795, "time_s": 30.59}, "filter_band_hz": null)"),
          channel("chan3_90deg_accel_g", "CE89146.V1",
                  R"("label": "Chan  3:  90 Deg", "number": 3, "orientation": "90deg",
                     "azimuth_deg": 90, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 13200,
                     "peak": {"value": -0.0452896, "time_s": 30.575}, "filter_band_hz": null)"),
          channel("chan2_up_accel_g", "CE89146.V1",
                  R"("label": "Chan  2:  Up", "number": 2, "orientation": "up",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 13200,
                     "peak": {"value": 0.0210549, "time_s": 30.59}, "filter_band_hz": null)")}},
        {"CE89146.V2",
         "CE89146.V2",
         {{"number", "89146"},
          {"name", "Willow Creek"},
          {"latitude", 40.9406},
          {"longitude", -123.6327}},
         "Mon Feb 13, 2012 13:06:45.0 PST",
         "2/13/12, 21:06:45.0 UTC (GPS)",
         0.005, // "equally spaced at  .005 sec"
         12000,
         // Real-header values 65 and 66; "filtered with 3 dB pts at   .30 and 40.00 cyc/sec".
         {channel("chan1_360deg_accel_cm_s2", "CE89146.V2",
                  R"("label": "Chan  1: 360 Deg", "number": 1, "orientation": "360deg",
                     "azimuth_deg": 360, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 12000,
                     "peak": {"value": 77.28034, "time_s": 30.585}, "filter_band_hz": [0.3, 40])"),
          channel("chan3_90deg_accel_cm_s2", "CE89146.V2",
                  R"("label": "Chan  3:  90 Deg", "number": 3, "orientation": "90deg",
                     "azimuth_deg": 90, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 12000,
                     "peak": {"value": -44.20005, "time_s": 30.575},
                     "filter_band_hz": [0.3, 40])"),
          channel("chan2_up_accel_cm_s2", "CE89146.V2",
                  R"("label": "Chan  2:  Up", "number": 2, "orientation": "up",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 12000,
                     "peak": {"value": 20.52918, "time_s": 30.585},
                     "filter_band_hz": [0.3, 40])")}},
        {"cdmg-older/ce23583r_HESPERIA.RAW",
         "HESPERIA.RAW",
         // "STATION NO. 23583   34.405N, 117.311W" (the real header's 29 and 30 are .000),
         // "HESPERIA - 4TH & PALM".
         {{"number", "23583"},
          {"name", "HESPERIA - 4TH & PALM"},
          {"latitude", 34.405},
          {"longitude", -117.311}},
         nullptr,                    // no "Record of" line
         "06/28/92, 15:05:37.4 UTC", // "TRIGGER TIME: ..."
         0.005,                      // "EQUALLY SPACED AT .005 SEC."
         12001,
         // "MAX  =   .058 G, AT   9.425 SEC.": real-header values 7 and 8.
         {channel("chan1_90deg_accel_g", "HESPERIA.RAW",
                  R"("label": "CHAN  1:  90 DEG", "number": 1, "orientation": "90deg",
                     "azimuth_deg": 90, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 12001,
                     "peak": {"value": 0.058, "time_s": 9.425}, "filter_band_hz": null)"),
          channel("chan3_180deg_accel_g", "HESPERIA.RAW",
                  R"("label": "CHAN  3: 180 DEG", "number": 3, "orientation": "180deg",
                     "azimuth_deg": 180, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 12001,
                     "peak": {"value": -0.091, "time_s": 9.615}, "filter_band_hz": null)"),
          channel("chan2_up_accel_g", "HESPERIA.RAW",
                  R"("label": "CHAN  2: UP", "number": 2, "orientation": "up",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "g",
                     "interval_s": 0.005, "points": 12001,
                     "peak": {"value": 0.042, "time_s": 18.03}, "filter_band_hz": null)")}},
        {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c",
         "BMR.V2c",
         // "Statn No: 37-000011 ... Bremner River, AK, USA"; real-header values 1 and 2.
         {{"number", "37-000011"},
          {"name", "Bremner River, AK, USA"},
          {"latitude", 60.9677},
          {"longitude", -144.6051}},
         "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC", // line 2
         "2018/11/30 17:29:39.137 UTC", // "Rcrd start time: ..."
         0.005,                         // real-header value 62: 5 ms
         42000,
         // Real-header values 64 and 65; "Record filtered below  0.03 Hz ... and above 20.0 Hz".
         {channel("chan1_vertical_accel_cm_s2", "BMR.V2c",
                  R"("label": "ChanBNZ", "number": null, "orientation": "vertical",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 42000,
                     "peak": {"value": -6.851512, "time_s": 76.215},
                     "filter_band_hz": [0.03, 20])")}},
        {"made_up_two_channels.V2",
         "TWO.V2",
         {{"number", "37-000011"},
          {"name", "Bremner River, AK, USA"},
          {"latitude", 60.9677},
          {"longitude", -144.6051}},
         "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC",
         "2018/11/30 17:29:39.137 UTC",
         0.005,
         8,
         // Integer-header values 49 and 54: the channels 1 (90) and 3 (400, up).
         {channel("chan1_90deg_accel_cm_s2", "TWO.V2",
                  R"("label": "ChanHNE", "number": 1, "orientation": "90deg",
                     "azimuth_deg": 90, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 8,
                     "peak": {"value": -1.25, "time_s": 0.02}, "filter_band_hz": [0.03, 20])"),
          channel("chan3_up_accel_cm_s2", "TWO.V2",
                  R"("label": "ChanHNZ", "number": 3, "orientation": "up",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.005, "points": 6,
                     "peak": {"value": -0.04321, "time_s": 0.015},
                     "filter_band_hz": [0.03, 20])")}},
        {"cosmos-more/Cosmos12TimeSeriesTest.v1",
         "Cosmos12.v1",
         // "Statn No: 01-23075  Code:CE-J2236  CDMG Yucaipa - Bryant & Oak Glen"; "Coords:
         // 34.0460 -117.0350" and real-header values 1 and 2.
         {{"number", "01-23075"},
          {"name", "Yucaipa - Bryant & Oak Glen"},
          {"latitude", 34.046},
          {"longitude", -117.035}},
         "Somewhere in Los Angeles, CA            June 16,2005 13:53 PDT", // line 2
         "06/16/2005, 20:53:04.400 UTC",                                   // "Rcrd start time:"
         0.01, // real-header value 62: 10 ms
         7000,
         // "Sta Cha:  1: 340 deg" and integer-header value 54; "Record filtered below 0.30  Hz
         // ... and above 40.0 Hz"; real-header values 64 and 65.
         {channel("chan1_340deg_accel_cm_s2", "Cosmos12.v1",
                  R"("label": "Sta Cha:  1: 340 deg", "number": 1, "orientation": "340deg",
                     "azimuth_deg": 340, "quantity": "acceleration", "units": "cm/s2",
                     "interval_s": 0.01, "points": 7000,
                     "peak": {"value": -161.962, "time_s": 27.85},
                     "filter_band_hz": [0.3, 40])")}},
        {"cosmos-more/NP1795-n.305.v0c",
         "NP1795.v0c",
         // "Statn No: 02-001795 Code:NP-1795   USGS  SF FS 25 Bayview"; real-header values 1
         // and 2 ("Coords: 37.7466 -122.3868" to four decimals).
         {{"number", "02-001795"},
          {"name", "SF FS 25 Bayview"},
          {"latitude", 37.746639},
          {"longitude", -122.386787}},
         "Record of  Fort Bragg, CA Earthquake of Sun May 05, 2019 06:47 UTC",
         "2019/05/05 06:47:39.932 UTC",
         0.005,
         20000,
         // Counts ("units=counts (50)"); "No filtering!"; "Uncor max =   1341667 counts, at
         // 74.365 sec." as real-header values 64 and 65.
         {channel("chan1_360deg_accel_counts", "NP1795.v0c",
                  R"("label": "1795.HNN.NP.--", "number": null, "orientation": "360deg",
                     "azimuth_deg": 360, "quantity": "acceleration", "units": "counts",
                     "interval_s": 0.005, "points": 20000,
                     "peak": {"value": 1341667, "time_s": 74.365}, "filter_band_hz": null)"),
          channel("chan2_90deg_accel_counts", "NP1795.v0c",
                  R"("label": "1795.HNE.NP.--", "number": null, "orientation": "90deg",
                     "azimuth_deg": 90, "quantity": "acceleration", "units": "counts",
                     "interval_s": 0.005, "points": 20000,
                     "peak": {"value": 985881, "time_s": 45.29}, "filter_band_hz": null)"),
          channel("chan3_up_accel_counts", "NP1795.v0c",
                  R"("label": "1795.HNZ.NP.--", "number": null, "orientation": "up",
                     "azimuth_deg": null, "quantity": "acceleration", "units": "counts",
                     "interval_s": 0.005, "points": 20000,
                     "peak": {"value": 2378684, "time_s": 46.31}, "filter_band_hz": null)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        folder dir;
        dir.write(c.name, test_data(c.file));
        ASSERT_EQ(run_smconvert(dir, {"-o", "REC.csv", c.name}).status, 0);
        const json m = metadata_of(dir, "REC.json");
        EXPECT_EQ(m["station"], c.station);
        EXPECT_EQ(m["event"], c.event);
        EXPECT_EQ(m["start_time"], c.start_time);
        EXPECT_EQ(m["interval_s"], c.interval_s);
        EXPECT_EQ(m["rows"], c.rows);
        ASSERT_EQ(m["channels"].size(), c.channels.size());
        for (std::size_t i = 0; i < c.channels.size(); ++i)
            for (const auto& [key, value] : c.channels[i].items())
                EXPECT_EQ(m["channels"][i][key], value) << "channel " << i + 1 << ": " << key;
        EXPECT_EQ(m["channels"].back().size(), c.channels.back().size());
    }
}

TEST(JsonText, EscapesWhatJsonRequires) {
    EXPECT_EQ(smconvert::json_escaped("plain"), "plain");
    EXPECT_EQ(smconvert::json_escaped("\"\\\n\r\t\b\f\x01\x1f"),
              "\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f");
    EXPECT_EQ(smconvert::json_escaped("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
              "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // A lone continuation byte, an overlong form, a surrogate, a cut sequence.
    EXPECT_EQ(smconvert::json_escaped("\x80|\xc0\xaf|\xed\xa0\x80|\xe2\x82"),
              "\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd");
}

} // namespace
