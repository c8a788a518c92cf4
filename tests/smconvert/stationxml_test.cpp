// The StationXML output parsed back by libxml2: well-formed, every element that FDSN StationXML
// 1.1 requires in the order its schema gives, and the values the record states.
#include "support.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// The document, parsed by libxml2, and XPath over it with "s:" for StationXML's namespace.
class station_xml {
  public:
    // XML_PARSE_NONET keeps the parser off the network. Text that is not well-formed gives a null
    // document, and context_ then stays null too, so a test asserts well_formed() before it asks
    // for text or children.
    explicit station_xml(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "out.xml", nullptr,
                             XML_PARSE_NONET)) {
        if (doc_) {
            context_ = xmlXPathNewContext(doc_);
            // XPath 1.0 has no default namespace: a bare "Station" finds only elements of no
            // namespace, and so nothing here. Each element in a path needs the prefix; attributes
            // such as @code do not.
            xmlXPathRegisterNs(
                context_, reinterpret_cast<const xmlChar*>("s"),
                reinterpret_cast<const xmlChar*>("http://www.fdsn.org/xml/station/1"));
        }
    }
    ~station_xml() {
        // The context refers to the document, so it is freed first.
        if (context_) xmlXPathFreeContext(context_);
        if (doc_) xmlFreeDoc(doc_);
    }
    // The object owns two raw pointers, which a copy would free a second time.
    station_xml(const station_xml&) = delete;
    station_xml& operator=(const station_xml&) = delete;

    bool well_formed() const { return doc_ != nullptr; }

    // The string value of an XPath expression.
    std::string text(const std::string& path) const {
        // string() takes the first node found and gives "" when there is none, so a missing
        // element reads like an empty one; children() is what shows whether it is there. "(none)"
        // comes back only when the expression cannot be evaluated.
        xmlXPathObjectPtr result = xmlXPathEvalExpression(
            reinterpret_cast<const xmlChar*>(("string(" + path + ")").c_str()), context_);
        std::string value = result && result->stringval
                                ? reinterpret_cast<const char*>(result->stringval)
                                : "(none)";
        xmlXPathFreeObject(result);
        return value;
    }

    // The names of the child elements of the one element the path finds, in order.
    std::vector<std::string> children(const std::string& path) const {
        std::vector<std::string> names;
        xmlXPathObjectPtr result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context_);
        // Anything but exactly one match gives an empty list, so a path that finds two elements or
        // none fails the comparison. The type test skips the blank text that indentation leaves
        // between the children.
        if (result && result->nodesetval && result->nodesetval->nodeNr == 1)
            for (xmlNodePtr child = result->nodesetval->nodeTab[0]->children; child;
                 child = child->next)
                if (child->type == XML_ELEMENT_NODE)
                    names.emplace_back(reinterpret_cast<const char*>(child->name));
        xmlXPathFreeObject(result);
        return names;
    }

  private:
    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
};

using names = std::vector<std::string>;

const std::string STATION = "/s:FDSNStationXML/s:Network/s:Station";

// XPath positions count from 1, so the first channel is n = 1.
std::string channel_path(int n) {
    return STATION + "/s:Channel[" + std::to_string(n) + "]";
}

TEST(StationXml, OfAVolume2FileHoldsTheStationAndItsChannelsInTheSchemasOrder) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "stationxml", "--network", "CE", "CE89146.V2"}).status,
              0);
    EXPECT_EQ(dir.names(), (names{"CE89146.V2", "CE89146.V2.json", "CE89146.V2.xml"}));
    const station_xml x(dir.read("CE89146.V2.xml"));
    ASSERT_TRUE(x.well_formed());
    EXPECT_EQ(x.text("/s:FDSNStationXML/@schemaVersion"), "1.1");
    EXPECT_EQ(x.children("/s:FDSNStationXML"), (names{"Source", "Created", "Network"}));
    EXPECT_EQ(x.text("/s:FDSNStationXML/s:Source"), "smconvert");
    // The time of making changes from run to run, so only its length is checked here; the last
    // test fixes the time and checks its value.
    EXPECT_EQ(x.text("/s:FDSNStationXML/s:Created").size(), 20U); // 2012-02-13T21:06:45Z
    EXPECT_EQ(x.text("/s:FDSNStationXML/s:Network/@code"), "CE");
    EXPECT_EQ(x.text(STATION + "/@code"), "89146");
    EXPECT_EQ(x.text(STATION + "/@startDate"), "2012-02-13T21:06:45.000000Z");
    // The end lies 59.995 s after the start: 11999 steps of 0.005 s at 200 samples a second.
    EXPECT_EQ(x.text(STATION + "/@endDate"), "2012-02-13T21:07:44.995000Z");
    EXPECT_EQ(x.children(STATION), (names{"Comment", "Latitude", "Longitude", "Elevation", "Site",
                                          "Channel", "Channel", "Channel"}));
    EXPECT_EQ(x.text(STATION + "/s:Latitude"), "40.9406");
    EXPECT_EQ(x.text(STATION + "/s:Longitude"), "-123.6327");
    EXPECT_EQ(x.text(STATION + "/s:Elevation"), "0");
    EXPECT_EQ(x.text(STATION + "/s:Comment/s:Value"),
              "Elevation: not stated in the record; 0 stands for it.");
    EXPECT_EQ(x.text(STATION + "/s:Site/s:Name"), "Willow Creek");
    struct expected_channel {
        std::string code, azimuth, dip;
    };
    // StationXML counts dip downward from the horizontal, so a vertical that points up has -90;
    // its azimuth has no meaning of its own and is given as 0.
    const std::vector<expected_channel> channels = {
        {"HNN", "0", "0"}, {"HNE", "90", "0"}, {"HNZ", "0", "-90"}};
    for (int n = 1; n <= 3; ++n) {
        const expected_channel& e = channels[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE(e.code);
        const std::string c = channel_path(n);
        EXPECT_EQ(x.children(c),
                  (names{"Comment", "Comment", "Latitude", "Longitude", "Elevation", "Depth",
                         "Azimuth", "Dip", "SampleRate", "CalibrationUnits"}));
        EXPECT_EQ(x.text(c + "/@code"), e.code);
        EXPECT_EQ(x.text(c + "/@locationCode"), "");
        EXPECT_EQ(x.text(c + "/@startDate"), "2012-02-13T21:06:45.000000Z");
        EXPECT_EQ(x.text(c + "/@endDate"), "2012-02-13T21:07:44.995000Z");
        EXPECT_EQ(x.text(c + "/s:Latitude"), "40.9406");
        EXPECT_EQ(x.text(c + "/s:Depth"), "0");
        EXPECT_EQ(x.text(c + "/s:Azimuth"), e.azimuth);
        EXPECT_EQ(x.text(c + "/s:Dip"), e.dip);
        EXPECT_EQ(x.text(c + "/s:SampleRate"), "200");
        EXPECT_EQ(x.text(c + "/s:CalibrationUnits/s:Name"), "CM/S**2");
    }
}

TEST(StationXml, OfACosmosFileHasItsCodesAndElevation) {
    const std::string file = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";
    folder dir;
    dir.write(file, test_data(file));
    // No --network is given, so the network code checked below has to come from the record. -o
    // names a table, and the XML takes its stem: bmr.csv gives bmr.xml.
    ASSERT_EQ(
        run_smconvert(dir, {"--to", "stationxml", "--units", "g", "-o", "bmr.csv", file}).status,
        0);
    const station_xml x(dir.read("bmr.xml"));
    ASSERT_TRUE(x.well_formed());
    EXPECT_EQ(x.text("/s:FDSNStationXML/s:Network/@code"), "AK");
    EXPECT_EQ(x.text(STATION + "/@code"), "BMR");
    EXPECT_EQ(x.children(STATION),
              (names{"Latitude", "Longitude", "Elevation", "Site", "Channel"}));
    EXPECT_EQ(x.text(STATION + "/s:Elevation"), "842");
    EXPECT_EQ(x.text(STATION + "/s:Site/s:Name"), "Bremner River, AK, USA");
    // A vertical whose sense the file does not state: no azimuth and no dip.
    EXPECT_EQ(x.children(channel_path(1)), (names{"Comment", "Latitude", "Longitude", "Elevation",
                                                  "Depth", "SampleRate", "CalibrationUnits"}));
    EXPECT_EQ(x.text(channel_path(1) + "/@code"), "BNZ");
    EXPECT_EQ(x.text(channel_path(1) + "/@startDate"), "2018-11-30T17:29:39.137000Z");
    EXPECT_EQ(x.text(channel_path(1) + "/@endDate"), "2018-11-30T17:33:09.132000Z");
    EXPECT_EQ(x.text(channel_path(1) + "/s:CalibrationUnits/s:Name"), "G");
}

TEST(StationXml, IsWellFormedWhateverTheStationsNameHolds) {
    folder dir;
    std::string text = test_data("CE89146.V2");
    const std::string name = "Willow Creek";
    // The name gets the characters that XML gives a meaning, then a byte that UTF-8 never uses and
    // a control character that XML 1.0 forbids even when escaped. Each of the last two has to come
    // back as U+FFFD, the bytes EF BF BD. replace throws if the name is not found, so the test
    // cannot pass on unchanged text.
    text.replace(text.find(name), name.size(), "A&B <C> \"D\" 'E' \xff\x01");
    dir.write("ODD.V2", text);
    ASSERT_EQ(run_smconvert(dir, {"--to", "stationxml", "ODD.V2"}).status, 0);
    const station_xml x(dir.read("ODD.V2.xml"));
    ASSERT_TRUE(x.well_formed());
    EXPECT_EQ(x.text(STATION + "/s:Site/s:Name"), "A&B <C> \"D\" 'E' \xef\xbf\xbd\xef\xbf\xbd");
}

} // namespace

TEST(StationXml, SourceDateEpochStandsForTheTimeOfMaking) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    run_options fixed;
    // The wrapper stands before the program on the command line, so env sets the variable for that
    // run alone and the test's own environment stays as it is. 1700000000 seconds after the start
    // of 1970 is 2023-11-14T22:13:20Z.
    fixed.wrapper = {"env", "SOURCE_DATE_EPOCH=1700000000"};
    ASSERT_EQ(
        run_smconvert(dir, {"--to", "stationxml", "--network", "CE", "CE89146.V2"}, fixed).status,
        0);
    const std::string first = dir.read("CE89146.V2.xml"), metadata = dir.read("CE89146.V2.json");
    EXPECT_NE(first.find("  <Created>2023-11-14T22:13:20Z</Created>\n"), std::string::npos);
    // The second run meets the first one's files in the folder, and both outputs have to match
    // them byte for byte.
    ASSERT_EQ(
        run_smconvert(dir, {"--to", "stationxml", "--network", "CE", "CE89146.V2"}, fixed).status,
        0);
    EXPECT_EQ(dir.read("CE89146.V2.xml"), first);
    EXPECT_EQ(dir.read("CE89146.V2.json"), metadata);
}
