// A small reader of SAC files (header version 6, little-endian), written from SAC's layout for
// the tests alone: 70 floats, 40 integers and the text fields, each read at its word, then the
// samples. The program's writer is not used.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace smconvert_test {

struct sac_file {
    std::vector<float> floats;         // words 0 to 69: delta, depmin, depmax, ...
    std::vector<std::int32_t> numbers; // words 70 to 109: nzyear, nzjday, ...
    std::string text;                  // the 192 bytes of the text fields: kstnm at 0, ...
    std::vector<float> samples;

    // The float of word `word` (0 for delta), the integer of word 70 + `word` (0 for nzyear).
    float f(std::size_t word) const { return floats.at(word); }
    std::int32_t i(std::size_t word) const { return numbers.at(word); }
    // The text field at byte `offset` after the numbers, without its trailing blanks.
    std::string k(std::size_t offset, std::size_t width = 8) const {
        std::string field = text.substr(offset, width);
        field.erase(field.find_last_not_of(' ') + 1);
        return field;
    }
};

// The words of SAC's header this project's outputs set, by their numbers.
namespace sac {
constexpr std::size_t DELTA = 0, DEPMIN = 1, DEPMAX = 2, B = 5, E = 6, STLA = 31, STLO = 32,
                      STEL = 33, EVLA = 35, EVLO = 36, EVDP = 38, MAG = 39, DEPMEN = 56, CMPAZ = 57,
                      CMPINC = 58;
constexpr std::size_t NZYEAR = 0, NZJDAY = 1, NZHOUR = 2, NZMIN = 3, NZSEC = 4, NZMSEC = 5,
                      NVHDR = 6, NPTS = 9, IFTYPE = 15, IDEP = 16, IZTYPE = 17, LEVEN = 35;
constexpr std::size_t KSTNM = 0, KHOLE = 24, KUSER0 = 136, KCMPNM = 160, KNETWK = 168;
constexpr std::int32_t ITIME = 1, IDISP = 6, IVEL = 7, IACC = 8, IB = 9;
constexpr float UNDEFINED = -12345.0F;
} // namespace sac

inline std::uint32_t little_endian_word(const std::string& bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < 4; ++b)
        w |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + b))) << (8 * b);
    return w;
}

inline sac_file read_sac(const std::string& bytes) {
    sac_file s;
    for (std::size_t w = 0; w < 70; ++w)
        s.floats.push_back(std::bit_cast<float>(little_endian_word(bytes, 4 * w)));
    for (std::size_t w = 70; w < 110; ++w)
        s.numbers.push_back(static_cast<std::int32_t>(little_endian_word(bytes, 4 * w)));
    s.text = bytes.substr(440, 192);
    for (std::size_t at = 632; at + 4 <= bytes.size(); at += 4)
        s.samples.push_back(std::bit_cast<float>(little_endian_word(bytes, at)));
    return s;
}

} // namespace smconvert_test
