// SAC (NAME.chanN.sac), one file a channel: the header of header version 6, little-endian (70
// floats, 40 integers, then the text fields of 8 characters, kevnm of 16), then the samples,
// single precision as SAC defines them. What the file does not state is SAC's undefined value.
#include "../interval.h"
#include "../join.h"
#include "../scan/time.h"
#include "outputs.h"
#include "seed_codes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

namespace smconvert {

namespace {

constexpr std::string_view FORMAT = "SAC";
constexpr std::string_view TO = "sac";
// Eight is the width of a text field; header::set copies a code without checking its length, so
// this limit has to be enforced first.
constexpr code_limits CODES{8, 8, 8, 8};

constexpr std::size_t FLOATS = 70, INTEGERS = 40, WORD_BYTES = 4;
constexpr float UNDEFINED = -12345.0F;
constexpr std::int32_t UNDEFINED_INTEGER = -12345;
constexpr std::string_view UNDEFINED_TEXT = "-12345";
constexpr std::int32_t HEADER_VERSION = 6;
constexpr std::int64_t US_PER_MS = 1000;

// The header's words, by the numbers SAC gives them.
enum float_word : std::size_t {
    DELTA = 0,
    DEPMIN = 1,
    DEPMAX = 2,
    B = 5,
    E = 6,
    STLA = 31,
    STLO = 32,
    STEL = 33,
    EVLA = 35,
    EVLO = 36,
    EVDP = 38,
    MAG = 39,
    DEPMEN = 56,
    CMPAZ = 57,
    CMPINC = 58,
};
enum integer_word : std::size_t {
    NZYEAR = 0,
    NZJDAY = 1,
    NZHOUR = 2,
    NZMIN = 3,
    NZSEC = 4,
    NZMSEC = 5,
    NVHDR = 6,
    NPTS = 9,
    IFTYPE = 15,
    IDEP = 16,
    IZTYPE = 17,
    LEVEN = 35,
    LPSPOL = 36,
    LOVROK = 37,
    LCALDA = 38,
};
// The text fields' byte offsets after the numbers: kstnm, then kevnm of 16 characters, ...
enum text_field : std::size_t {
    KSTNM = 0,
    KEVNM = 8,
    KHOLE = 24,
    KUSER0 = 136,
    KCMPNM = 160,
    KNETWK = 168,
};
constexpr std::size_t TEXT_FIELDS_END = 192;
// 110 words of 4 bytes and 192 bytes of text: 632 bytes before the first sample.
constexpr std::size_t HEADER_BYTES = (FLOATS + INTEGERS) * WORD_BYTES + TEXT_FIELDS_END;

// SAC's enumerated values.
constexpr std::int32_t ITIME = 1, IUNKN = 5, IDISP = 6, IVEL = 7, IACC = 8, IB = 9;

// The header in the host's own number format, not the file's layout; file_of puts it into bytes.
// It starts with the undefined value everywhere, so a field that header_of does not set is already
// right.
struct header {
    float floats[FLOATS];
    std::int32_t integers[INTEGERS];
    char text[TEXT_FIELDS_END];

    header() {
        std::fill(std::begin(floats), std::end(floats), UNDEFINED);
        std::fill(std::begin(integers), std::end(integers), UNDEFINED_INTEGER);
        std::memset(text, ' ', sizeof text);
        // kevnm is one field of 16 characters, so the step from offset 8 goes to 24; a step of 8
        // would put a second -12345 in its middle.
        for (std::size_t at = 0; at < TEXT_FIELDS_END; at += at == KEVNM ? 16 : 8)
            std::memcpy(text + at, UNDEFINED_TEXT.data(), UNDEFINED_TEXT.size());
    }
    // A missing value leaves the word undefined.
    void set(float_word w, std::optional<double> v) {
        if (v) floats[w] = static_cast<float>(*v);
    }
    // An empty code stays undefined, as SAC writes no location.
    void set(text_field at, std::string_view s) {
        if (s.empty()) return;
        // The field is blanked first, or the code BNZ would leave the tail of the undefined text
        // behind it and read BNZ345. The text may have at most 8 characters.
        std::memset(text + at, ' ', 8);
        std::memcpy(text + at, s.data(), s.size());
    }
};

std::int32_t dependent_kind(const column& c) {
    // Counts are tested before the quantity: raw counts of an accelerometer are not yet an
    // acceleration.
    if (c.units == "counts") return IUNKN;
    switch (c.data->what) {
    case quantity::acceleration: return IACC;
    case quantity::velocity: return IVEL;
    case quantity::displacement: return IDISP;
    }
    return IUNKN;
}

// The component's azimuth and its angle from up: up 0 and 0, down 0 and 180, a horizontal its
// azimuth and 90; undefined where the file does not say.
void set_orientation(header& h, const channel& ch) {
    if (ch.orientation == "up" || ch.orientation == "down") {
        h.floats[CMPAZ] = 0;
        h.floats[CMPINC] = ch.orientation == "up" ? 0.0F : 180.0F;
    } else if (ch.azimuth_deg) {
        h.set(CMPAZ, ch.azimuth_deg);
        h.floats[CMPINC] = 90;
    }
}

// The reference time: the channel's start to the whole millisecond (rounded down), b the rest.
void set_start(header& h, std::int64_t start_us) {
    // Division truncates towards zero, so a negative remainder takes one more off to round down
    // before 1970 too. A start of -1500 us gives -1 - 1 = -2 ms and leaves b = 500 us; without the
    // correction b would be negative.
    const std::int64_t ms = start_us / US_PER_MS - (start_us % US_PER_MS < 0);
    const instant t = instant_of_microseconds(ms * US_PER_MS);
    h.integers[NZYEAR] = t.year;
    h.integers[NZJDAY] = day_of_year(t);
    h.integers[NZHOUR] = t.hour;
    h.integers[NZMIN] = t.minute;
    h.integers[NZSEC] = t.second;
    h.integers[NZMSEC] = static_cast<std::int32_t>(t.fraction / US_PER_MS);
    h.floats[B] = static_cast<float>(static_cast<double>(start_us - ms * US_PER_MS) / 1e6);
}

// Reads the decimal text straight into a float, so the interval is rounded once and not first to a
// double and then again.
float interval_float(const interval& step) {
    const std::string text = interval_text(step);
    float delta = 0;
    std::from_chars(text.data(), text.data() + text.size(), delta);
    return delta;
}

// Needs at least one sample, since it takes size() - 1 and reads the smallest and largest value.
// The samples are those already converted and narrowed, so the extremes and the mean describe what
// the file holds.
header header_of(const record& r, const column& c, const std::vector<float>& samples,
                 std::int64_t start_us) {
    header h;
    const channel& ch = *c.ch;
    h.floats[DELTA] = interval_float(c.data->step);
    set_start(h, start_us);
    // Worked out in double from the interval and not from the float in DELTA, whose rounding error
    // would grow with the number of samples. 4001 samples at 0.005 s end 20 s after b.
    const double last = static_cast<double>(samples.size() - 1) * interval_seconds(c.data->step);
    h.floats[E] = static_cast<float>(static_cast<double>(h.floats[B]) + last);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    h.floats[DEPMIN] = *low;
    h.floats[DEPMAX] = *high;
    // Summed in double, as a float sum would lose the low digits of small samples on a long
    // record.
    double sum = 0;
    for (const float v : samples)
        sum += v;
    h.floats[DEPMEN] = static_cast<float>(sum / static_cast<double>(samples.size()));
    h.set(STLA, r.latitude);
    h.set(STLO, r.longitude);
    h.set(STEL, r.elevation_m);
    h.set(EVLA, r.quake.latitude);
    h.set(EVLO, r.quake.longitude);
    h.set(EVDP, r.quake.depth_km);
    h.set(MAG, r.quake.magnitude);
    set_orientation(h, ch);
    h.integers[NVHDR] = HEADER_VERSION;
    h.integers[NPTS] = static_cast<std::int32_t>(samples.size());
    h.integers[IFTYPE] = ITIME;
    h.integers[IDEP] = dependent_kind(c);
    // The reference time is that of the first sample, less the part of a millisecond held in b.
    h.integers[IZTYPE] = IB;
    h.integers[LEVEN] = 1;
    h.integers[LPSPOL] = 0;
    h.integers[LOVROK] = 1;
    h.integers[LCALDA] = 1;
    h.set(KSTNM, r.station_code);
    h.set(KHOLE, ch.location);
    h.set(KCMPNM, ch.channel_code);
    h.set(KNETWK, r.network);
    // IDEP tells only the kind of quantity, so the units go here as text: g and cm/s2 are both
    // IACC.
    h.set(KUSER0, c.units);
    return h;
}

// Writes the lowest byte first by shifting, so the file is little-endian on any host: 6 becomes 06
// 00 00 00. The caller's pointer moves on by 4.
void put_word(unsigned char*& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<unsigned char>(word >> (8 * i));
}

byte_buffer file_of(const header& h, const std::vector<float>& samples) {
    // The size is exact, and the writes below must add up to it: 4001 samples take 632 + 16004 =
    // 16636 bytes.
    const std::size_t size = HEADER_BYTES + WORD_BYTES * samples.size();
    byte_buffer bytes(size);
    char* const first = bytes.room(size);
    auto* out = reinterpret_cast<unsigned char*>(first);
    for (const float v : h.floats)
        put_word(out, std::bit_cast<std::uint32_t>(v));
    for (const std::int32_t v : h.integers)
        put_word(out, static_cast<std::uint32_t>(v));
    std::memcpy(out, h.text, sizeof h.text);
    out += sizeof h.text;
    for (const float v : samples)
        put_word(out, std::bit_cast<std::uint32_t>(v));
    bytes.commit(first + size);
    return bytes;
}

std::vector<output_file> write_sac(const output_request& q) {
    // Both checks come before any file is built; the second also keeps the codes within the 8
    // characters that header::set relies on.
    check_equally_spaced(q.p, FORMAT, TO);
    check_code_lengths(q.r, q.p, CODES, FORMAT, TO);
    std::vector<output_file> files;
    for (const trace& t : traces_of(q.p)) {
        const column& c = *t.c;
        const std::int64_t start_us = start_microseconds(q.r, *c.ch, FORMAT);
        std::vector<float> samples;
        samples.reserve(c.data->values.size());
        for (const double v : c.data->values)
            samples.push_back(static_cast<float>(c.convert(v)));
        // The number in the name is the column's, so two channels with the same codes still get
        // separate files.
        files.push_back({join({q.stem, ".chan", std::to_string(t.number), ".sac"}),
                         file_of(header_of(q.r, c, samples, start_us), samples)});
    }
    return files;
}

} // namespace

// A const at namespace scope is local to its file unless declared extern before; the declaration
// in outputs.h is what lets the table refer to this one.
const output_format sac_output{TO, write_sac, "NAME.chanN.sac"};

} // namespace smconvert
