// The miniSEED output read back by libmseed, an independent reader: the codes, the start to the
// microsecond, the rate and every sample bit for bit against the table, the layout of every
// record; and Debian's mseed2sac, whose SAC files of it equal the program's own.
#include "reading.h"
#include "sac_reader.h"
#include "support.h"

#include <gtest/gtest.h>
#include <libmseed.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Converts records to miniSEED and reads the result back into traces, which the tests compare with
// expected codes, starts and rates and with the program's other outputs. read_mseed walks the file
// record by record and joins neighbouring records of the same codes into one trace, whose start
// and rate are those of its first record. The tests need the traces in the order of the table's
// columns, because expect_samples_are_the_table pairs them by position. The last test instead has
// mseed2sac turn the miniSEED into SAC files and compares those with the SAC files of the same
// run.
struct mseed_trace {
    std::string id; // "NET.STA.LOC.CHA", as libmseed joins the codes
    std::string start;
    double rate = 0;
    std::vector<double> samples;
};

// Each record as libmseed parses it, every record checked against the layout the program
// writes: 4096 bytes, IEEE doubles, big-endian, quality D, blockettes 1000 and 1001, the
// sequence numbers from 1, and a trace's records one after another without a gap.
std::vector<mseed_trace> read_mseed(const std::string& bytes) {
    // A copy because msr_parse takes a pointer to mutable chars.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    std::vector<mseed_trace> traces;
    // The start expected of the next record, in libmseed's ticks. It is set at the end of each
    // turn and compared only when a record continues the current trace.
    hptime_t next = 0;
    // Counts through the whole file and does not restart with a new trace.
    int sequence = 0;
    for (std::size_t offset = 0; offset < buffer.size();) {
        MSRecord* msr = nullptr;
        // Only the bytes that remain are offered, so a cut last record cannot be read past its
        // end. The 0 lets libmseed find the record length itself, the 1 asks it to unpack the
        // samples, and the last 0 keeps it quiet.
        const int status = msr_parse(buffer.data() + offset,
                                     static_cast<int>(buffer.size() - offset), &msr, 0, 1, 0);
        if (status != MS_NOERROR) {
            ADD_FAILURE() << "libmseed cannot parse the record at byte " << offset;
            // Without a parsed record there is no length to step over, so the walk ends here with
            // the traces read so far.
            return traces;
        }
        EXPECT_EQ(msr->reclen, 4096);
        EXPECT_EQ(msr->encoding, DE_FLOAT64);
        EXPECT_EQ(msr->byteorder, 1);
        EXPECT_EQ(msr->dataquality, 'D');
        EXPECT_NE(msr->Blkt1000, nullptr);
        EXPECT_NE(msr->Blkt1001, nullptr);
        EXPECT_EQ(msr->sequence_number, ++sequence);
        // 'd' stands for doubles, which the cast of datasamples below takes for granted.
        EXPECT_EQ(msr->sampletype, 'd');
        const std::string id = std::string(msr->network) + "." + msr->station + "." +
                               msr->location + "." + msr->channel;
        // Only the latest trace is looked at, so records of one channel must lie together; a
        // return to earlier codes would open another trace and upset the count.
        if (traces.empty() || traces.back().id != id) {
            char start[64];
            ms_hptime2isotimestr(msr->starttime, start, 1);
            traces.push_back({id, start, msr->samprate, {}});
        } else {
            EXPECT_EQ(msr->starttime, next) << id << ": record " << sequence;
        }
        const auto* samples = static_cast<const double*>(msr->datasamples);
        // The samples are copied out here because msr_free below releases the record together with
        // them.
        traces.back().samples.insert(traces.back().samples.end(), samples,
                                     samples + msr->numsamples);
        // A full record of 504 samples at 200 a second lasts 2.52 s, or 2520000 ticks of a
        // microsecond. The cast truncates, so the added 0.5 rounds to the nearest tick.
        next = msr->starttime +
               static_cast<hptime_t>(
                   static_cast<double>(msr->numsamples) * HPTMODULUS / msr->samprate + 0.5);
        offset += static_cast<std::size_t>(msr->reclen);
        msr_free(&msr);
    }
    return traces;
}

// from_chars ignores the locale and gives the double nearest to the decimal text, without which a
// comparison of bits would mean nothing.
double cell_value(const std::string& cell) {
    double v = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), v);
    return v;
}

// Trace i against column i + 1 of the table, every sample's bits.
void expect_samples_are_the_table(const std::vector<mseed_trace>& traces,
                                  const std::vector<std::vector<std::string>>& rows) {
    for (std::size_t i = 0; i < traces.size(); ++i) {
        SCOPED_TRACE(traces[i].id);
        const std::vector<double>& samples = traces[i].samples;
        // Row 0 is the heading, hence the one more. A trace may be shorter than the table, whose
        // remaining cells are then empty.
        ASSERT_LE(samples.size() + 1, rows.size());
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const double cell = cell_value(rows[k + 1].at(i + 1));
            // Comparing bits also tells 0.0 from -0.0, which == would take as equal.
            if (std::bit_cast<std::uint64_t>(samples[k]) != std::bit_cast<std::uint64_t>(cell)) {
                ADD_FAILURE() << "sample " << k << ": " << samples[k] << ", table " << cell;
                // One difference is reported and the rest skipped; a wrong column would otherwise
                // print thousands of lines.
                return;
            }
        }
    }
}

struct real_case {
    std::string file;
    std::vector<std::string> options;
    std::vector<std::string> ids;
    std::string start;
    double rate;
    // The samples of the first trace only: the made-up file has 8 in its first channel and 6 in
    // its second.
    std::size_t points;
};

TEST(MiniSeed, OfEveryRealFileHoldsItsCodesStartRateAndTheTablesValues) {
    // The .AT2 case passes network, station and start as options, and its start has six decimals,
    // so this table also covers a time finer than a millisecond.
    const std::vector<real_case> cases = {
        {"CE89146.V2",
         {},
         {".89146..HNN", ".89146..HNE", ".89146..HNZ"},
         "2012-02-13T21:06:45.000000",
         200,
         12000},
        {"CE89146.V1",
         {},
         {".89146..HNN", ".89146..HNE", ".89146..HNZ"},
         "2012-02-13T21:06:45.000000",
         200,
         13200},
        {"CE89146.V2",
         {"--units", "g", "--network", "CE", "--location", "00"},
         {"CE.89146.00.HNN", "CE.89146.00.HNE", "CE.89146.00.HNZ"},
         "2012-02-13T21:06:45.000000",
         200,
         12000},
        {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c",
         {},
         {"AK.BMR..BNZ"},
         "2018-11-30T17:29:39.137000",
         200,
         42000},
        {"made_up_two_channels.V2",
         {},
         {"AK.BMR..HNE", "AK.BMR..HNZ"},
         "2018-11-30T17:29:39.137000",
         200,
         8},
        {"RSN763_LOMAP_GIL067.AT2",
         {"--network", "NC", "--station", "GIL", "--start", "1989-10-18T00:04:15.123456Z"},
         {"NC.GIL..HN1"},
         "1989-10-18T00:04:15.123456",
         200,
         7999},
    };
    for (const real_case& c : cases) {
        SCOPED_TRACE(c.file);
        folder dir;
        dir.write(c.file, test_data(c.file));
        // Both formats come from one run, so the samples are held against the very table written
        // beside them.
        std::vector<std::string> args = {"--to", "csv", "--to", "mseed", "-o", "out.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.file);
        ASSERT_EQ(run_smconvert(dir, args).status, 0);
        const std::vector<mseed_trace> traces = read_mseed(dir.read("out.mseed"));
        ASSERT_EQ(traces.size(), c.ids.size());
        for (std::size_t i = 0; i < traces.size(); ++i) {
            EXPECT_EQ(traces[i].id, c.ids[i]);
            EXPECT_EQ(traces[i].start, c.start);
            EXPECT_EQ(traces[i].rate, c.rate);
        }
        EXPECT_EQ(traces.front().samples.size(), c.points);
        expect_samples_are_the_table(traces, table_in(dir, "out.csv"));
    }
}

TEST(MiniSeed, RecordsAreWholeAndTheirFixedHeaderPadsTheCodesWithBlanks) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "mseed", "CE89146.V2"}).status, 0);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"CE89146.V2", "CE89146.V2.json", "CE89146.V2.mseed"}));
    const std::string bytes = dir.read("CE89146.V2.mseed");
    // 12000 samples a channel at 504 a record: 24 records each.
    EXPECT_EQ(bytes.size(), 72U * 4096);
    // The first 20 bytes are six digits of sequence number, the quality, a blank, five characters
    // of station, two of location, three of channel and two of network. Unset codes therefore show
    // as two blanks.
    EXPECT_EQ(bytes.substr(0, 20), "000001D 89146  HNN  ");
    EXPECT_EQ(bytes.substr(24 * 4096, 20), "000025D 89146  HNE  ");
}

TEST(MiniSeed, AStartWithMicrosecondsIsExactInEveryRecord) {
    folder dir;
    dir.write("GIL.AT2", test_data("RSN763_LOMAP_GIL067.AT2"));
    // The time in the fixed header counts in steps of 0.0001 s, and blockette 1001 carries the
    // microseconds beyond that. The second start would round up to midnight of the next day, so a
    // slip in splitting it would change the date.
    for (const std::string start : {"1989-10-18T00:04:15.000051Z", "1989-10-18T23:59:59.999951Z"}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(
            run_smconvert(dir, {"--to", "mseed", "--station", "GIL", "--start", start, "GIL.AT2"})
                .status,
            0);
        // read_mseed checks that each record starts where the one before ends.
        const std::vector<mseed_trace> traces = read_mseed(dir.read("GIL.AT2.mseed"));
        ASSERT_EQ(traces.size(), 1U);
        EXPECT_EQ(traces[0].start + "Z", start);
    }
}

// Unlike the table, which has one start, each trace carries its own: the second file begins 5 ms
// later, and only its trace may move.
TEST(MiniSeed, AChannelOfALaterStartStartsAtItsOwnTime) {
    folder dir;
    v2_channel up;
    up.number = 2;
    up.words = " Up";
    std::string later = v2_file({up});
    const std::string stated = "2/13/12, 21:06:45.0 UTC";
    later.replace(later.find(stated), stated.size(), "2/13/12, 21:06:45.005 UTC");
    dir.write("A.V2", v2_file({v2_channel{}}));
    dir.write("B.V2", later);
    ASSERT_EQ(
        run_smconvert(dir, {"--force", "--to", "mseed", "-o", "ab.csv", "A.V2", "B.V2"}).status, 0);
    const std::vector<mseed_trace> traces = read_mseed(dir.read("ab.mseed"));
    ASSERT_EQ(traces.size(), 2U);
    EXPECT_EQ(traces[0].id, ".89146..HNN");
    EXPECT_EQ(traces[0].start, "2012-02-13T21:06:45.000000");
    EXPECT_EQ(traces[1].id, ".89146..HNZ");
    EXPECT_EQ(traces[1].start, "2012-02-13T21:06:45.005000");
}

// The SAC files mseed2sac makes of the program's miniSEED, against the program's own SAC files,
// on what miniSEED holds: the codes, the start, the interval, the count and the samples.
TEST(MiniSeed, Mseed2sacOfItGivesTheProgramsSacFiles) {
    // The shell's command -v returns a status other than 0 where the tool is absent, and the test
    // is then skipped, not failed.
    if (std::system("command -v mseed2sac >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mseed2sac is not installed (Debian: apt-get install mseed2sac)";
    struct sac_case {
        std::string file;
        std::vector<std::string> options;
        // The names mseed2sac chooses, in the order of the channels. They hold the day of the
        // year: 13 February is 31 + 13 = 044, and 30 November 2018 is 334.
        std::vector<std::string> mseed2sac_names;
    };
    const std::vector<sac_case> cases = {
        {"CE89146.V2",
         {"--network", "CE"},
         {"CE.89146..HNN.D.2012.044.210645.SAC", "CE.89146..HNE.D.2012.044.210645.SAC",
          "CE.89146..HNZ.D.2012.044.210645.SAC"}},
        {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c",
         {},
         {"AK.BMR..BNZ.D.2018.334.172939.SAC"}},
    };
    for (const sac_case& c : cases) {
        SCOPED_TRACE(c.file);
        folder dir;
        dir.write(c.file, test_data(c.file));
        std::vector<std::string> args = {"--to", "mseed", "--to", "sac", "-o", "out.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.file);
        ASSERT_EQ(run_smconvert(dir, args).status, 0);
        // mseed2sac writes into its working directory, so the command changes to the scratch
        // folder first.
        const std::string command =
            "cd '" + dir.path().string() + "' && mseed2sac out.mseed >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (std::size_t n = 0; n < c.mseed2sac_names.size(); ++n) {
            SCOPED_TRACE(c.mseed2sac_names[n]);
            const sac_file theirs = read_sac(dir.read(c.mseed2sac_names[n]));
            // The program numbers its SAC files by place from 1, so the second name, HNE, belongs
            // to out.chan2.sac although the record calls it channel 3.
            const sac_file ours = read_sac(dir.read("out.chan" + std::to_string(n + 1) + ".sac"));
            for (const std::size_t field : {sac::KSTNM, sac::KNETWK, sac::KHOLE, sac::KCMPNM})
                EXPECT_EQ(ours.k(field), theirs.k(field)) << "text field at " << field;
            for (const std::size_t word : {sac::NZYEAR, sac::NZJDAY, sac::NZHOUR, sac::NZMIN,
                                           sac::NZSEC, sac::NZMSEC, sac::NPTS})
                EXPECT_EQ(ours.i(word), theirs.i(word)) << "integer word " << word;
            // Floats compared exactly, as both programs should store the same begin time and
            // interval.
            EXPECT_EQ(ours.f(sac::B), theirs.f(sac::B));
            EXPECT_EQ(ours.f(sac::DELTA), theirs.f(sac::DELTA));
            ASSERT_EQ(ours.samples.size(), theirs.samples.size());
            // SAC samples are 32-bit, so both sides narrowed the same doubles, and their bits must
            // agree. The ASSERT ends the test at the first that does not.
            for (std::size_t k = 0; k < ours.samples.size(); ++k)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(ours.samples[k]),
                          std::bit_cast<std::uint32_t>(theirs.samples[k]))
                    << "sample " << k;
        }
    }
}

} // namespace
