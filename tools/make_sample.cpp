// Writes the synthetic sample record: KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt, each 32
// header records and 500 data records of eight samples, into the folder given (default ".").
//
//   make_sample [folder]
//
// The output does not depend on the platform's library: the random numbers come from a
// generator of our own (the standard distributions differ between implementations), every
// sample is rounded to an integer count of 0.0001 cm/s/s before anything is derived from it,
// and the files are written in binary mode so that their line ends are LF everywhere. Only a
// last-bit difference in a platform's sin or exp could still move a sample that lies within
// 1e-12 of a rounding boundary.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int npts = 4000; // 500 data records: 20 s at 200 samples per second
static_assert(npts % 8 == 0, "whole data records only");
constexpr double dt = 0.005;
constexpr double pi = 3.14159265358979323846;
constexpr std::uint64_t seed = 20030409;

// The arrival times at the station and the shape of the shaking, common to all components.
constexpr double p_onset = 2.50;
constexpr double s_onset = 4.44;
constexpr double p_tau = 0.50;
constexpr double s_tau = 1.60;
constexpr double coda_tau = 4.0;
constexpr double coda_level = 0.12;
constexpr double noise_level = 0.0003; // ambient noise, relative to the S burst

struct component {
    const char* file;
    const char* code;        // as in the file name
    const char* orientation; // the direction of positive motion
    const char* sense;       // what the component measures, for the header
    double pga;    // cm/s/s; the trace is scaled, and its polarity chosen, to give this peak
    double p_gain; // P phase relative to the S phase before scaling
};

// P is relatively strong on the vertical, the S burst on the horizontals. The negative peak of
// the first component makes some of its fields fill all ten columns.
const component components[] = {
    {"KPTv-N000.txt", "N000", "NORTH", "HORIZONTAL, AZIMUTH 0 DEG, POSITIVE NORTH", -1148.5233,
     0.08},
    {"KPTv-N270.txt", "N270", "WEST", "HORIZONTAL, AZIMUTH 270 DEG, POSITIVE WEST", 931.7046, 0.10},
    {"KPTv-UP.txt", "UP", "VERTICAL", "VERTICAL, POSITIVE UP", -486.2379, 0.45},
};

// splitmix64: small, fast and fully specified, so every platform draws the same numbers.
struct prng {
    std::uint64_t state;
};

std::uint64_t next(prng& g) {
    std::uint64_t z = (g.state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double uniform(prng& g) {
    return static_cast<double>(next(g) >> 11) * 0x1.0p-53;
}

// Four uniforms summed are close enough to a normal draw for ambient noise, with unit variance.
double roughly_normal(prng& g) {
    const double s = uniform(g) + uniform(g) + uniform(g) + uniform(g);
    return (s - 2.0) * std::sqrt(3.0);
}

struct sinusoid {
    double amplitude;
    double omega;
    double phase;
};

// Band-limited noise: sinusoids spread evenly on a log scale over the band, each with a random
// phase. The amplitudes follow an omega-squared source spectrum with corner fc and a
// high-frequency decay, as a strong-motion acceleration spectrum does.
std::vector<sinusoid> band(prng& g, int n, double f_low, double f_high, double fc) {
    constexpr double kappa = 0.035;
    std::vector<sinusoid> s;
    double power = 0;
    for (int k = 0; k < n; ++k) {
        const double jitter = 0.03 * (uniform(g) - 0.5);
        const double f = f_low * std::pow(f_high / f_low, (k + 0.5 + jitter) / n);
        const double ratio = (f / fc) * (f / fc);
        // sqrt(f): on a log scale the band a sinusoid stands for widens with f.
        const double a = ratio / (1 + ratio) * std::exp(-pi * kappa * f) * std::sqrt(f) *
                         (0.6 + 0.4 * uniform(g));
        s.push_back({a, 2 * pi * f, 2 * pi * uniform(g)});
        power += a * a / 2;
    }
    for (sinusoid& x : s)
        x.amplitude /= std::sqrt(power); // unit RMS
    return s;
}

double sum(const std::vector<sinusoid>& s, double t) {
    double v = 0;
    for (const sinusoid& x : s)
        v += x.amplitude * std::sin(x.omega * t + x.phase);
    return v;
}

// t exp(-t/tau), scaled to peak 1 at t = tau; zero before the onset.
double burst(double t, double onset, double tau) {
    if (t < onset) return 0;
    const double u = (t - onset) / tau;
    return u * std::exp(1 - u);
}

double coda(double t) {
    if (t < s_onset) return 0;
    const double u = t - s_onset;
    return coda_level * (1 - std::exp(-u / s_tau)) * std::exp(-u / coda_tau);
}

// Samples in units of 0.0001 cm/s/s.
std::vector<long long> accelerogram(const component& c, std::uint64_t stream) {
    prng g{seed * 0x100000001B3u + stream};
    const std::vector<sinusoid> p = band(g, 48, 1.5, 15.0, 3.0);
    const std::vector<sinusoid> s = band(g, 64, 0.5, 15.0, 0.9);
    std::vector<double> a(npts);
    double peak = 0;
    for (int k = 0; k < npts; ++k) {
        const double t = k * dt;
        a[k] = noise_level * roughly_normal(g) + c.p_gain * burst(t, p_onset, p_tau) * sum(p, t) +
               (burst(t, s_onset, s_tau) + coda(t)) * sum(s, t);
        if (std::fabs(a[k]) > std::fabs(peak)) peak = a[k];
    }
    std::vector<long long> q(npts);
    for (int k = 0; k < npts; ++k)
        q[k] = std::llround(a[k] / peak * c.pga * 10000);
    return q;
}

// A sample as ten columns with four decimals; a rounded zero is written without its sign.
std::string field(long long q) {
    const long long m = q < 0 ? -q : q;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%04lld", q < 0 ? "-" : "", m / 10000, m % 10000);
    char f[32];
    std::snprintf(f, sizeof f, "%10s", text);
    return f;
}

// Seconds with three decimals, from a sample index.
std::string seconds(int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", k * 5 / 1000, k * 5 % 1000);
    return text;
}

// Header records are at most 80 columns, like the data records; a longer one is a mistake in
// this generator and stops it.
bool add(std::vector<std::string>& header, const char* layout, ...) {
    char line[256];
    std::va_list args;
    va_start(args, layout);
    const int n = std::vsnprintf(line, sizeof line, layout, args);
    va_end(args);
    if (n < 0 || n > 80) {
        std::fprintf(stderr, "make_sample: header record %zu is longer than 80 columns: %s\n",
                     header.size() + 1, line);
        return false;
    }
    header.push_back(line);
    return true;
}

// The position of the largest absolute sample, the first one when several are as large.
int peak_at(const std::vector<long long>& q) {
    int at = 0;
    for (int k = 1; k < npts; ++k)
        if (std::llabs(q[k]) > std::llabs(q[at])) at = k;
    return at;
}

// The 32 header records. The converter echoes records 6 and 31 on the console, so 6 names
// the station and the component and 31 gives the point count and the units.
bool make_header(std::vector<std::string>& h, const component& c, const std::vector<long long>& q) {
    const int at = peak_at(q);
    const std::string pga = field(q[at]);
    const std::string t_pga = seconds(at);
    const double in_g = static_cast<double>(std::llabs(q[at])) / 10000 / 980.665;
    const char* pga_text = pga.c_str() + pga.find_first_not_of(' ');
    const int records = npts / 8;

    bool ok = true;
    ok &= add(h, "CORRECTED ACCELEROGRAM  (VOLUME 2 STYLE)  CDMG-TYPE TEXT FILE  SYNTHETIC");
    ok &= add(h, "KESTREL PASS STRONG-MOTION NETWORK  (FICTITIOUS AGENCY)  NETWORK CODE XS");
    ok &= add(h, "SYNTHETIC EVENT: KESTREL PASS TEST EARTHQUAKE  2003-04-09 14:27:36.2 UTC");
    ok &= add(h, "HYPOCENTER 35.214N 118.692W  DEPTH 8.6 KM  ML 6.3  (INVENTED PARAMETERS)");
    ok &= add(h, "*** SYNTHETIC RECORD - NOT REAL DATA - FOR TRYING OUT CDMG2CSV ONLY ***");
    ok &= add(h, "STATION NO. 99001  KPT KESTREL PASS TEST SITE   COMPONENT %s (%s)", c.code,
              c.orientation);
    ok &= add(h, "STATION 35.301N 118.574W  EPICENTRAL DISTANCE 14.3 KM  BACK AZIMUTH 227 DEG");
    ok &= add(h, "SITE: FREE FIELD, 1-STORY INSTRUMENT SHELTER ON ALLUVIUM (VS30 ABOUT 350 M/S)");
    ok &= add(h, "ACCELEROGRAPH: 24-BIT DIGITAL, 3-COMPONENT FORCE-BALANCE SENSOR, S/N 0000");
    ok &= add(h, "SENSOR: NATURAL FREQ 50.0 HZ  DAMPING 0.70 CRITICAL  FULL SCALE +/-2.0 G");
    ok &= add(h, "COMPONENT %s: %s", c.code, c.sense);
    ok &= add(h, "RECORD START 2003-04-09 14:27:36.500 UTC  TRIGGER AT 2.600 SEC");
    ok &= add(h, "SAMPLING: 200 SAMPLES/SEC, SAMPLE INTERVAL 0.005 SEC, DURATION %d.%03d SEC",
              npts * 5 / 1000, npts * 5 % 1000);
    ok &= add(h, "PROCESSING: INSTRUMENT AND BASELINE CORRECTION, ACAUSAL BAND-PASS FILTER");
    ok &= add(h, "FILTER: BUTTERWORTH 4-POLE BAND-PASS, CORNERS 0.10 HZ AND 25.0 HZ (NOMINAL)");
    ok &= add(h, "SYNTHESIS: AMBIENT NOISE, P ONSET %.3f SEC, S ONSET %.3f SEC, DECAYING CODA",
              p_onset, s_onset);
    ok &=
        add(h, "S ENVELOPE T*EXP(-T/TAU), TAU %.2f SEC, ON 64 SINUSOIDS FROM 0.5 TO 15 HZ", s_tau);
    ok &= add(h, "RANDOM PHASES FROM A FIXED-SEED GENERATOR (SPLITMIX64), SEED %llu",
              static_cast<unsigned long long>(seed));
    ok &= add(h, "PEAK ACCELERATION %s CM/SEC/SEC AT %s SEC  (%.3f G)", pga_text, t_pga.c_str(),
              in_g);
    ok &= add(h, "PEAK VELOCITY AND DISPLACEMENT NOT COMPUTED FOR THIS SYNTHETIC RECORD");
    ok &= add(h, "INTEGER HEADER VALUES:   STA  YEAR  JDAY  HR  MN   NPTS   SPS  NREC");
    ok &= add(h, "                       99001  2003    99  14  27  %5d   200  %4d", npts, records);
    ok &= add(h, "REAL HEADER VALUES:     DT        PGA   T(PGA)  STA LAT   STA LON  DIST");
    ok &= add(h, "                     0.005 %10s %8s   35.301  -118.574  14.3", pga_text,
              t_pga.c_str());
    ok &= add(h, "UNITS: TIME IN SEC, ACCELERATION IN CM/SEC/SEC (1 G = 980.665 CM/SEC/SEC)");
    ok &= add(h, "DATA: 8 VALUES PER LINE IN 10-COLUMN FIELDS, FORMAT (8F10.4)");
    ok &= add(h, "FIRST SAMPLE AT 0.000 SEC, LAST SAMPLE AT %s SEC", seconds(npts - 1).c_str());
    ok &= add(h, "GENERATED BY tools/make_sample.cpp IN THE CDMG2CSV SOURCE TREE");
    ok &= add(h, "ONE EMPTY LINE ENDS THE FILE, SO THAT EVERY SAMPLE REACHES THE TABLE");
    ok &= add(h, "*** SYNTHETIC RECORD - DO NOT USE FOR ENGINEERING OR SCIENTIFIC WORK ***");
    ok &= add(h, "  %5d POINTS OF ACCEL DATA EQUALLY SPACED AT 0.005 SEC, IN CM/SEC/SEC  (%s)",
              npts, c.code);
    ok &= add(h, "END OF HEADER; ACCELERATION DATA FOLLOW, 8 PER LINE (8F10.4)");
    return ok;
}

bool write_component(const std::string& folder, const component& c, std::uint64_t stream) {
    const std::vector<long long> q = accelerogram(c, stream);
    std::vector<std::string> header;
    if (!make_header(header, c, q)) return false;

    const std::string path = folder + "/" + c.file;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    for (const std::string& line : header)
        std::fprintf(f, "%s\n", line.c_str());
    for (int k = 0; k < npts; ++k) {
        std::fputs(field(q[k]).c_str(), f);
        if (k % 8 == 7) std::fputc('\n', f);
    }
    // The converter drops the samples of the last record it counts; the empty line is that
    // record, a record of eight zeros.
    std::fputc('\n', f);
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    const int at = peak_at(q);
    const std::string pga = field(q[at]);
    std::printf("%s: %d samples, peak %s cm/s/s at %s s\n", path.c_str(), npts,
                pga.c_str() + pga.find_first_not_of(' '), seconds(at).c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    std::uint64_t stream = 0;
    for (const component& c : components)
        if (!write_component(folder, c, ++stream)) return 1;
    return 0;
}
