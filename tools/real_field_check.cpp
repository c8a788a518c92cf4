// Exhaustive check of the real field (rd_F, E10.4) against a reference written from the rules of
// the field: every string up to a few characters over the field's own alphabet, placed in a
// 10-column field in five ways and read through a fetch hook, through a unit's stream and from
// the record's text (real_from_text), must give the same status, the same stored bits (or nothing
// stored) and, on success, stop at the same column.
//
// usage: real_field_check [N [ALPHABET]]
//   N: longest string of the first pass, default 6 (the release check; several minutes);
//   ALPHABET: the characters of the whole fields, default " 10.E-,"; CI runs 4 " 1.E-,", which
//   takes about a minute.
#include "recio/fio.h"
#include "recio/real_field.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 10;
constexpr int D = 4;
constexpr int MAX_DIGITS = 40;
constexpr int END_OF_STREAM = -1;
constexpr int BEYOND_FIELD = 'X'; // what a fetch past the tenth column of a full field gets
constexpr std::uint32_t UNTOUCHED = 0x7fc0dead;

// The columns of one record as the column fetch serves them: the text, then `after` for ever.
// A line end is reported again and again without advancing, like the fetch of a formatted read.
struct columns {
    const char* text;
    int len;
    int after;
    int pos;
    int calls;

    int fetch() {
        ++calls;
        if (pos < len) return static_cast<unsigned char>(text[pos++]);
        return after;
    }
};

columns served;
int served_fetch() {
    return served.fetch();
}

struct outcome {
    int status;
    std::uint32_t bits; // UNTOUCHED when nothing was stored
    int pos;            // columns consumed, on success
    int calls;
};

std::uint32_t bits_of(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The reference. A field is fetched column by column; `left` counts the columns not yet fetched.
// Running out of columns (left 0) is checked before a fetch, never after it.
class reference {
  public:
    explicit reference(columns c) : c_(c) {}

    outcome run() {
        const int status = decode();
        return {status, status == 0 ? bits_of(value_) : UNTOUCHED, c_.pos, c_.calls};
    }

  private:
    columns c_;
    int left_ = W;
    int ch_ = 0;
    bool minus_ = false;
    std::string digits_;
    long x_ = -D;
    float value_ = 0;

    enum { FETCHED, ENDED };
    int fetch() {
        --left_;
        ch_ = c_.fetch();
        return ch_ == END_OF_STREAM ? ENDED : FETCHED;
    }
    static bool digit(int ch) { return ch >= '0' && ch <= '9'; }
    int zero() {
        value_ = 0.0f;
        return 0;
    }

    int decode() {
        // 1. Leading blanks.
        do {
            if (fetch() == ENDED) return -1;
        } while (ch_ == ' ' && left_ > 0);
        // 2. Sign.
        if (ch_ == '-') minus_ = true;
        if (ch_ == '+' || ch_ == '-') {
            if (left_ == 0) return zero();
            if (fetch() == ENDED) return -1;
        }
        // 3. Blanks, then leading zeros.
        while (ch_ == ' ') {
            if (left_ == 0) return zero();
            if (fetch() == ENDED) return -1;
        }
        while (ch_ == '0') {
            if (left_ == 0) return zero();
            if (fetch() == ENDED) return -1;
        }
        // 4. Integer digits.
        for (;;) {
            if (digit(ch_)) {
                if (digits_.size() < MAX_DIGITS)
                    digits_ += static_cast<char>(ch_);
                else
                    ++x_;
            } else if (ch_ != ' ') {
                break;
            }
            if (left_ == 0) return build();
            if (fetch() == ENDED) return -1;
        }
        // 5. Point and fraction digits.
        if (ch_ == '.') {
            x_ += D;
            if (left_ == 0) return build();
            if (fetch() == ENDED) return -1;
            if (digits_.empty()) {
                while (ch_ == '0' || ch_ == ' ') {
                    if (ch_ == '0') --x_;
                    if (left_ == 0) return build();
                    if (fetch() == ENDED) return -1;
                }
            }
            for (;;) {
                if (digit(ch_)) {
                    if (digits_.size() < MAX_DIGITS) {
                        digits_ += static_cast<char>(ch_);
                        --x_;
                    }
                } else if (ch_ != ' ') {
                    break;
                }
                if (left_ == 0) return build();
                if (fetch() == ENDED) return -1;
            }
        }
        // 6. Exponent.
        if (int n = exponent()) return n;
        // 7. What ended the field.
        if (ch_ != '\n' && ch_ != ',') return 115;
        return build();
    }

    int exponent() {
        bool negative = false;
        if (ch_ == '+' || ch_ == '-') {
            negative = ch_ == '-';
            if (left_ == 0) return 115;
            if (fetch() == ENDED) return -1;
        } else if (ch_ == 'E' || ch_ == 'e' || ch_ == 'D' || ch_ == 'd') {
            if (left_ == 0) return 115;
            if (fetch() == ENDED) return -1;
            while (ch_ == ' ') {
                if (left_ == 0) return 115;
                if (fetch() == ENDED) return -1;
            }
            if (ch_ == '+' || ch_ == '-') {
                negative = ch_ == '-';
                if (left_ == 0) return 115;
                if (fetch() == ENDED) return -1;
            }
        } else {
            return 0;
        }
        while (ch_ == ' ') {
            if (left_ == 0) return 115;
            if (fetch() == ENDED) return -1;
        }
        if (!digit(ch_)) return 115;
        long value = ch_ - '0';
        for (;;) {
            if (left_ == 0) {
                ch_ = '\n';
                break;
            }
            if (fetch() == ENDED) return -1;
            if (digit(ch_))
                value = value * 10 + (ch_ - '0');
            else if (ch_ != ' ')
                break;
        }
        if (value > 99999999 && !digits_.empty()) return 115;
        x_ += negative ? -value : value;
        return 0;
    }

    // 8 and 9. The value of the digits, through the C library's conversion of the built text.
    int build() {
        while (!digits_.empty() && digits_.back() == '0') {
            digits_.pop_back();
            ++x_;
        }
        if (digits_.empty()) return zero();
        char text[MAX_DIGITS + 32];
        int n = std::snprintf(text, sizeof text, "%s%s", minus_ ? "-" : "", digits_.c_str());
        if (x_ != 0) std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e%ld", x_);
        value_ = static_cast<float>(std::strtod(text, nullptr));
        if (value_ == 0) value_ = 0.0f;
        return 0;
    }
};

// The field through a fetch hook of this tool.
outcome through_hook(columns c) {
    served = c;
    f__getn = served_fetch;
    float item;
    std::memcpy(&item, &UNTOUCHED, sizeof item);
    const int status = rd_F(reinterpret_cast<char*>(&item), W, D, sizeof item);
    return {status, bits_of(item), served.pos, served.calls};
}

// The field through a unit's stream and the formatted read's own column fetch, the path of every
// sample in a run. The bytes are put at the end of a memory stream, so that it ends right after
// them. Two streams share the memory: on the unbuffered one the editor fetches column by column;
// on the buffered one, once a byte before the field has been read, the buffer holds the field
// and the editor takes it from there in one piece where it can.
char memory[64];
std::FILE* buffered_stream;
std::FILE* unbuffered_stream;
int (*stream_fetch)();

outcome through_stream(const std::string& bytes, bool buffered) {
    const long start = static_cast<long>(sizeof memory - bytes.size());
    std::memcpy(memory + start, bytes.data(), bytes.size());
    memory[start - 1] = '\n';
    f__cf = f__curunit->stream = buffered ? buffered_stream : unbuffered_stream;
    std::fseek(f__cf, buffered ? start - 1 : start, SEEK_SET);
    if (buffered) std::fgetc(f__cf);
    f__curunit->at_end = 0;
    f__getn = stream_fetch;
    float item;
    std::memcpy(&item, &UNTOUCHED, sizeof item);
    const int status = rd_F(reinterpret_cast<char*>(&item), W, D, sizeof item);
    return {status, bits_of(item), static_cast<int>(std::ftell(f__cf) - start), 0};
}

// The field fed from a record held in memory (real_from_text), stored as the formatted read
// stores a single-precision item; `calls` counts the columns it took, the line end included.
outcome from_text(const std::string& record) {
    const real_field r = real_from_text(record.data(), record.data() + record.size(), W, D);
    const float stored = static_cast<float>(r.value) + 0.0f;
    return {r.status, r.status == REAL_FIELD_READ ? bits_of(stored) : UNTOUCHED, 0, r.used};
}

// A formatted read start on a unit connected to the memory stream installs the read's column
// fetch, which the real field recognises.
void connect_memory_stream() {
    f_init();
    unit_rec& u = f__units[11];
    buffered_stream = fmemopen(memory, sizeof memory, "r");
    unbuffered_stream = fmemopen(memory, sizeof memory, "r");
    if (!buffered_stream || !unbuffered_stream ||
        std::setvbuf(unbuffered_stream, nullptr, _IONBF, 0) != 0) {
        std::fputs("cannot open the memory streams\n", stderr);
        std::exit(2);
    }
    u.stream = buffered_stream;
    u.formatted = 1;
    static const cilist start{1, 11, 1, "(E10.4)", 0};
    if (s_rsfe(&start) != 0) {
        std::fputs("cannot start a formatted read on a memory stream\n", stderr);
        std::exit(2);
    }
    stream_fetch = f__getn;
}

struct placement {
    const char* name;
    bool right_aligned;
    int after;
    bool cr; // a CR before the line end: on the stream only, since the fetch drops it
};

// Left-aligned in blanks; right-aligned after blanks (the text then reaches the last column);
// followed by the record's line end, with or without a CR; followed by the end of the stream.
const placement placements[] = {
    {"left in blanks", false, BEYOND_FIELD, false},
    {"right-aligned", true, BEYOND_FIELD, false},
    {"then line end", false, '\n', false},
    {"then CR LF", false, '\n', true},
    {"then end of stream", false, END_OF_STREAM, false},
};

struct tally {
    long long cases = 0;
    long long ok = 0, zero = 0, error = 0, ended = 0;
    long long mismatches = 0;
};

std::string shown(const std::string& bytes) {
    std::string s = "\"";
    for (char c : bytes) {
        if (c == ' ')
            s += '_';
        else if (c == '\n')
            s += "\\n";
        else if (c == '\r')
            s += "\\r";
        else
            s += c;
    }
    return s + "\"";
}

void report(tally& t, const char* path, const placement& p, const std::string& bytes,
            const outcome& want, const outcome& got) {
    if (++t.mismatches > 20) return;
    float wf, gf;
    std::memcpy(&wf, &want.bits, sizeof wf);
    std::memcpy(&gf, &got.bits, sizeof gf);
    std::printf("  MISMATCH %s, %s %s: reference status %d value %.9g column %d;"
                " layer status %d value %.9g column %d (%d fetches)\n",
                path, p.name, shown(bytes).c_str(), want.status, static_cast<double>(wf), want.pos,
                got.status, static_cast<double>(gf), got.pos, got.calls);
}

void check(const std::string& s, const placement& p, tally& t) {
    char field[W];
    columns c{};
    std::string bytes; // as the stream holds them
    if (p.after == BEYOND_FIELD) {
        std::memset(field, ' ', W);
        std::memcpy(field + (p.right_aligned ? W - s.size() : 0), s.data(), s.size());
        c = {field, W, BEYOND_FIELD, 0, 0};
        bytes.assign(field, W);
        bytes += static_cast<char>(BEYOND_FIELD);
    } else {
        c = {s.data(), static_cast<int>(s.size()), p.after, 0, 0};
        bytes = s;
        if (p.cr) bytes += '\r';
        if (p.after == '\n') bytes += '\n';
    }
    const outcome want = reference(c).run();
    ++t.cases;
    if (want.status == 0)
        ++(want.bits == 0 ? t.zero : t.ok);
    else
        ++(want.status < 0 ? t.ended : t.error);

    if (!p.cr) {
        const outcome got = through_hook(c);
        if (got.status != want.status || got.bits != want.bits || got.calls > W ||
            (want.status == 0 && got.pos != want.pos))
            report(t, "hook", p, bytes, want, got);
    }
    // A record held in memory ends in its line end, never in the end of a stream.
    if (!p.cr && p.after != END_OF_STREAM) {
        const outcome got = from_text(p.after == BEYOND_FIELD ? bytes : s);
        if (got.status != want.status || got.bits != want.bits ||
            (want.status == 0 && got.calls != want.calls))
            report(t, "text", p, bytes, want, got);
    }
    // The CR of a CR LF is consumed once the line end has been fetched.
    const bool line_end_met = want.calls > want.pos;
    const int want_pos = want.pos + (p.cr && line_end_met ? 1 : 0);
    for (const bool buffered : {false, true}) {
        const outcome got = through_stream(bytes, buffered);
        if (got.status != want.status || got.bits != want.bits ||
            (want.status == 0 && got.pos != want_pos) || (p.after == BEYOND_FIELD && got.pos > W))
            report(t, buffered ? "buffered stream" : "stream", p, bytes, want, got);
    }
}

// Every string of length `shortest` to n over the alphabet, in every placement (right-aligned
// only when it differs from left-aligned).
tally pass(const char* title, const std::string& alphabet, int shortest, int n,
           bool every_placement) {
    std::printf("%s: strings of %d to %d characters over \"%s\"\n", title, shortest, n,
                alphabet.c_str());
    std::fflush(stdout);
    tally t;
    std::vector<int> index;
    std::string s;
    for (int len = shortest; len <= n; ++len) {
        index.assign(static_cast<std::size_t>(len), 0);
        s.assign(static_cast<std::size_t>(len), alphabet[0]);
        for (;;) {
            for (const placement& p : placements) {
                if (!every_placement && p.after != BEYOND_FIELD) continue;
                if (p.right_aligned && len == W) continue;
                check(s, p, t);
            }
            int k = len - 1;
            while (k >= 0 &&
                   ++index[static_cast<std::size_t>(k)] == static_cast<int>(alphabet.size())) {
                index[static_cast<std::size_t>(k)] = 0;
                s[static_cast<std::size_t>(k)] = alphabet[0];
                --k;
            }
            if (k < 0) break;
            s[static_cast<std::size_t>(k)] =
                alphabet[static_cast<std::size_t>(index[static_cast<std::size_t>(k)])];
        }
    }
    std::printf("  %lld fields, each through the fetch hook, the stream (two ways) and the text: "
                "%lld values, %lld zeros, %lld error 115, %lld end of stream; %lld mismatches\n",
                t.cases, t.ok, t.zero, t.error, t.ended, t.mismatches);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 6;
    const char* const whole_field_alphabet = argc > 2 ? argv[2] : " 10.E-,";
    if (n < 0 || n > W || argc > 3 || !*whole_field_alphabet) {
        std::fputs("usage: real_field_check [N [ALPHABET]]   (0 <= N <= 10)\n", stderr);
        return 2;
    }
    connect_memory_stream();
    long long mismatches = 0;
    mismatches += pass("all characters", " 0123456789+-.eEdD,", 0, n, true).mismatches;
    // Longer strings over fewer digits: every other character keeps its place.
    mismatches += pass("four digits", " 0159+-.eEdD,", 0, n + 1, true).mismatches;
    // Whole fields (a shorter string in blanks is one of them): the columns run out at every
    // kind of character.
    mismatches += pass("whole fields", whole_field_alphabet, W, W, false).mismatches;
    std::printf(mismatches ? "FAILED: %lld mismatches\n" : "all fields agree\n", mismatches);
    return mismatches ? 1 : 0;
}
