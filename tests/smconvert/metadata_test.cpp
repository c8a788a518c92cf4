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

json metadata_of(const folder& dir, const std::string& name) {
    return json::parse(dir.read(name));
}

// The metadata's outputs without their sizes and digests, each of which must be its file's.
json outputs_named(const folder& dir, const json& metadata) {
    json named = metadata["outputs"];
    for (json& o : named) {
        const std::string bytes = dir.read(o["name"].get<std::string>());
        EXPECT_EQ(o["bytes"], bytes.size()) << o["name"];
        EXPECT_EQ(o["sha256"], smconvert::sha256_hex(bytes)) << o["name"];
        o.erase("bytes");
        o.erase("sha256");
    }
    return named;
}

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
    EXPECT_EQ(m["event"], "Mon Feb 13, 2012 13:06:45.0 PST");
    EXPECT_EQ(m["start_time"], "2/13/12, 21:06:45.0 UTC (GPS)");
    EXPECT_EQ(m["start_time_utc"], "2012-02-13T21:06:45.0Z");
    EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": null, "latitude": null,
        "longitude": null, "depth_km": null, "magnitude": null})"));
    EXPECT_EQ(m["interval_s"], 0.005);
    EXPECT_EQ(m["rows"], 12000);
    EXPECT_EQ(outputs_named(dir, m),
              json::parse(R"([{"name": "CE89146.V2.csv", "format": "csv"}])"));
    EXPECT_EQ(m["table"],
              (json{{"bytes", m["outputs"][0]["bytes"]}, {"sha256", m["outputs"][0]["sha256"]}}));
    ASSERT_EQ(m["channels"].size(), 6u);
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
    const json m = metadata_of(dir, "CE89146.V1.json");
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
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(m["channels"][0]["units"], "m/s2");
    EXPECT_EQ(m["channels"][0]["column"], "chan1_360deg_accel_m_s2");
    EXPECT_NEAR(m["channels"][0]["peak"]["value"].get<double>(), 0.7728034, 1e-15);
}

// The factor of each conversion, as the table's columns took it.
TEST(Metadata, SaysHowEachColumnWasConverted) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    dir.write("CE89146.V1", test_data("CE89146.V1"));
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
        if (c.args.empty()) args.emplace_back("CE89146.V1");
        SCOPED_TRACE(args.front());
        ASSERT_EQ(run_smconvert(dir, args).status, 0);
        const json m = metadata_of(dir, "t.json");
        EXPECT_EQ(m["channels"][0]["conversion"], json::parse(c.first));
        EXPECT_EQ(m["channels"][3]["conversion"], json::parse(c.fourth));
    }
}

TEST(Metadata, WhatTheFileDoesNotStateIsNull) {
    folder dir;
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
    EXPECT_EQ(m["interval_s"], 0.01);
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan4_unknown_accel_g", "file": "REC.V1", "label": "Chan  4: Roof",
        "number": 4, "location": "", "channel_code": "HN1", "orientation": "unknown",
        "azimuth_deg": null, "quantity": "acceleration", "units": "g", "conversion": null, "interval_s": 0.01,
        "points": 1, "peak": {"value": null, "time_s": null}, "mean": null,
        "scale_factor": null, "filter_band_hz": null,
        "start_time_utc": null, "instrument": {"period_s": null, "damping": null,
                                               "sensitivity": null, "sensitivity_units": null}})"));
}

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
    EXPECT_EQ(m["start_time_utc"], "2018-11-30T17:29:39.137Z");
    EXPECT_EQ(m["event"], "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC");
    EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": "2018-11-30T17:29:29Z",
        "latitude": 61.3464, "longitude": -149.9552, "depth_km": 46.7, "magnitude": 7})"));
    EXPECT_EQ(m["channels"][0]["location"], "");
    EXPECT_EQ(m["channels"][0]["channel_code"], "BNZ");
}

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
    EXPECT_EQ(m["channels"][1]["location"], "00");
    EXPECT_EQ(m["channels"][1]["channel_code"], "HNE");
    EXPECT_EQ(outputs_named(dir, m), json::parse(R"([
        {"name": "CE89146.V2.chan1.sac", "format": "sac"},
        {"name": "CE89146.V2.chan2.sac", "format": "sac"},
        {"name": "CE89146.V2.chan3.sac", "format": "sac"},
        {"name": "CE89146.V2.mseed", "format": "mseed"},
        {"name": "CE89146.V2.csv", "format": "csv"}])"));
}

TEST(Metadata, WithoutATableItsDigestIsNull) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "mseed", "CE89146.V2"}).status, 0);
    const json m = metadata_of(dir, "CE89146.V2.json");
    EXPECT_EQ(outputs_named(dir, m),
              json::parse(R"([{"name": "CE89146.V2.mseed", "format": "mseed"}])"));
    EXPECT_EQ(m["table"], nullptr);
}

TEST(Metadata, AChannelOfALaterStartSaysItsOwn) {
    folder dir;
    std::string later = v2_file({v2_channel{}});
    const std::string stated = "2/13/12, 21:06:45.0 UTC";
    later.replace(later.find(stated), stated.size(), "2/13/12, 21:06:45.005 UTC");
    dir.write("A.V2", v2_file({v2_channel{}}));
    dir.write("B.V2", later);
    ASSERT_EQ(run_smconvert(dir, {"--force", "-o", "ab.csv", "A.V2", "B.V2"}).status, 0);
    const json m = metadata_of(dir, "ab.json");
    EXPECT_EQ(m["start_time_utc"], "2012-02-13T21:06:45.0Z");
    EXPECT_EQ(m["channels"][0]["start_time_utc"], nullptr);
    EXPECT_EQ(m["channels"][1]["start_time_utc"], "2012-02-13T21:06:45.005Z");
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
