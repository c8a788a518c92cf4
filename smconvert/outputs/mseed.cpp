// miniSEED 2 (NAME.mseed), written by the program itself: one time series a channel, in
// records of 4096 bytes, big-endian, each a fixed header, blockette 1000 (the encoding, the
// byte order, the record length), blockette 1001 (the start's microseconds) and the samples as
// IEEE doubles (encoding 5), so that every value of the table survives.
#include "../join.h"
#include "../scan/time.h"
#include "outputs.h"
#include "seed_codes.h"

#include <bit>
#include <cstring>
#include <numeric>

namespace smconvert {

namespace {

constexpr std::string_view FORMAT = "miniSEED";
constexpr std::string_view TO = "mseed";
constexpr code_limits CODES{2, 5, 2, 3};

constexpr std::size_t RECORD_BYTES = 4096;
constexpr std::uint8_t RECORD_LENGTH_POWER = 12; // 2^12 bytes
constexpr std::size_t HEADER_BYTES = 48;
constexpr std::size_t BLOCKETTE_BYTES = 8;
constexpr std::size_t DATA_OFFSET = HEADER_BYTES + 2 * BLOCKETTE_BYTES;
constexpr std::size_t SAMPLE_BYTES = 8;
constexpr std::size_t SAMPLES_PER_RECORD = (RECORD_BYTES - DATA_OFFSET) / SAMPLE_BYTES;
constexpr std::uint16_t DATA_ONLY_BLOCKETTE = 1000, DATA_EXTENSION_BLOCKETTE = 1001;
constexpr std::uint8_t IEEE_DOUBLES = 5, BIG_ENDIAN_WORDS = 1;
constexpr char QUALITY_CONTROLLED = 'D';
constexpr std::uint32_t LAST_SEQUENCE_NUMBER = 999999;
// The fixed header's time is in ten-thousandths of a second; blockette 1001 adds -50 to +49
// microseconds to it.
constexpr std::int64_t HEADER_TIME_STEP_US = 100;
constexpr std::int64_t LARGEST_RATE_TERM = 32767;

// The rate as the fixed header states it: a factor and a multiplier of 16 bits.
struct rate_terms {
    std::int16_t factor, multiplier;
};

// 1/interval exactly: the interval is units / 10^decimals, so the rate is 10^decimals / units,
// a whole rate as factor (times a multiplier where it is large), a fraction as factor and
// divisor.
rate_terms rate_of(const column& c) {
    const interval step = c.data->step;
    std::uint64_t numerator = 1;
    for (int i = 0; i < step.decimals; ++i)
        numerator *= 10;
    std::uint64_t denominator = step.units;
    const std::uint64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    const auto fits = [](std::uint64_t n) { return n <= LARGEST_RATE_TERM; };
    const auto term = [](std::uint64_t n) { return static_cast<std::int16_t>(n); };
    if (denominator == 1)
        for (std::uint64_t m = 1; m <= LARGEST_RATE_TERM && m <= numerator; ++m)
            if (numerator % m == 0 && fits(numerator / m)) return {term(numerator / m), term(m)};
    if (numerator == 1 && fits(denominator))
        return {static_cast<std::int16_t>(-term(denominator)), 1};
    if (fits(numerator) && fits(denominator))
        return {term(numerator), static_cast<std::int16_t>(-term(denominator))};
    refuse_file(c.ch->source, 0,
                {"the interval of ", c.name,
                 " gives a sample rate that miniSEED's header cannot state exactly; "
                 "leave out --to mseed"});
}

// Big-endian fields at their offsets in one record.
struct record_bytes {
    unsigned char* at;

    void u8(std::size_t offset, std::uint8_t v) const { at[offset] = v; }
    void u16(std::size_t offset, std::uint16_t v) const {
        at[offset] = static_cast<unsigned char>(v >> 8);
        at[offset + 1] = static_cast<unsigned char>(v);
    }
    void u64(std::size_t offset, std::uint64_t v) const {
        for (int i = 0; i < 8; ++i)
            at[offset + static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(v >> (56 - 8 * i));
    }
    // Left-aligned and padded with blanks, as the fixed header's codes are.
    void text(std::size_t offset, std::size_t width, std::string_view s) const {
        std::memset(at + offset, ' ', width);
        std::memcpy(at + offset, s.data(), s.size());
    }
};

// The fixed header's start time (year, day of the year, hour, minute, second, ten-thousandths)
// of the instant rounded to a ten-thousandth, and the microseconds blockette 1001 adds.
void put_start(const record_bytes& b, std::int64_t start_us) {
    const std::int64_t shifted = start_us + HEADER_TIME_STEP_US / 2;
    const std::int64_t rounded =
        (shifted / HEADER_TIME_STEP_US - (shifted % HEADER_TIME_STEP_US < 0)) * HEADER_TIME_STEP_US;
    const instant t = instant_of_microseconds(rounded);
    b.u16(20, static_cast<std::uint16_t>(t.year));
    b.u16(22, static_cast<std::uint16_t>(day_of_year(t)));
    b.u8(24, static_cast<std::uint8_t>(t.hour));
    b.u8(25, static_cast<std::uint8_t>(t.minute));
    b.u8(26, static_cast<std::uint8_t>(t.second));
    b.u8(27, 0);
    b.u16(28, static_cast<std::uint16_t>(t.fraction / HEADER_TIME_STEP_US));
    b.u8(DATA_OFFSET - BLOCKETTE_BYTES + 5,
         static_cast<std::uint8_t>(static_cast<std::int8_t>(start_us - rounded)));
}

struct trace_header {
    const record& r;
    const channel& ch;
    rate_terms rate;
};

void put_header(const record_bytes& b, const trace_header& h, std::uint32_t sequence,
                std::size_t samples, std::int64_t start_us) {
    char number[8];
    std::snprintf(number, sizeof number, "%06u", sequence);
    b.text(0, 6, number);
    b.u8(6, QUALITY_CONTROLLED);
    b.text(7, 1, "");
    b.text(8, 5, h.r.station_code);
    b.text(13, 2, h.ch.location);
    b.text(15, 3, h.ch.channel_code);
    b.text(18, 2, h.r.network);
    b.u16(30, static_cast<std::uint16_t>(samples));
    b.u16(32, static_cast<std::uint16_t>(h.rate.factor));
    b.u16(34, static_cast<std::uint16_t>(h.rate.multiplier));
    b.u8(39, 2); // the two blockettes
    b.u16(44, DATA_OFFSET);
    b.u16(46, HEADER_BYTES);
    // Blockette 1000, then blockette 1001, which ends the chain.
    b.u16(HEADER_BYTES, DATA_ONLY_BLOCKETTE);
    b.u16(HEADER_BYTES + 2, HEADER_BYTES + BLOCKETTE_BYTES);
    b.u8(HEADER_BYTES + 4, IEEE_DOUBLES);
    b.u8(HEADER_BYTES + 5, BIG_ENDIAN_WORDS);
    b.u8(HEADER_BYTES + 6, RECORD_LENGTH_POWER);
    b.u16(HEADER_BYTES + BLOCKETTE_BYTES, DATA_EXTENSION_BLOCKETTE);
    put_start(b, start_us);
}

std::size_t records_of(const column& c) {
    return (c.data->values.size() + SAMPLES_PER_RECORD - 1) / SAMPLES_PER_RECORD;
}

void check(const output_request& q) {
    check_equally_spaced(q.p, FORMAT, TO);
    check_code_lengths(q.r, q.p, CODES, FORMAT, TO);
    check_distinct_codes(q.r, q.p, FORMAT);
}

std::vector<output_file> write_mseed(const output_request& q) {
    check(q);
    const std::vector<trace> traces = traces_of(q.p);
    std::size_t records = 0;
    for (const trace& t : traces)
        records += records_of(*t.c);
    byte_buffer bytes(records * RECORD_BYTES);
    std::uint32_t sequence = 0;
    for (const trace& t : traces) {
        const column& c = *t.c;
        const trace_header h{q.r, *c.ch, rate_of(c)};
        const std::int64_t start_us = start_microseconds(q.r, *c.ch, FORMAT);
        const std::vector<double>& values = c.data->values;
        for (std::size_t k = 0; k < values.size(); k += SAMPLES_PER_RECORD) {
            char* const room = bytes.room(RECORD_BYTES);
            std::memset(room, 0, RECORD_BYTES);
            const record_bytes b{reinterpret_cast<unsigned char*>(room)};
            const std::size_t n = std::min(SAMPLES_PER_RECORD, values.size() - k);
            sequence = sequence % LAST_SEQUENCE_NUMBER + 1;
            put_header(b, h, sequence, n, start_us + offset_microseconds(c, k));
            for (std::size_t i = 0; i < n; ++i)
                b.u64(DATA_OFFSET + i * SAMPLE_BYTES,
                      std::bit_cast<std::uint64_t>(c.convert(values[k + i])));
            bytes.commit(room + RECORD_BYTES);
        }
    }
    std::vector<output_file> files;
    files.push_back({join({q.stem, ".mseed"}), std::move(bytes)});
    return files;
}

} // namespace

const output_format mseed_output{TO, write_mseed, "NAME.mseed"};

} // namespace smconvert
