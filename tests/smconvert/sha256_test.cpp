// The digest the metadata gives its table: the standard's own examples, and every length around
// the padding's edges against sha256sum, which the README's check runs, on the processor's SHA
// instructions and on the portable code; and the two agreeing block by block.
#include "../../smconvert/sha256.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace smconvert_test;
using smconvert::sha256_hex;
using smconvert::sha256_path;
using smconvert::sha256_state;

// Checks SHA-256 from the outside and from the inside, on the fastest path and on the portable
// one. The suites with parameters hash whole texts and pieces of them, and compare the results
// with known digests, with the sha256sum command or with the one-shot digest. The last suite pads
// messages itself and gives the blocks straight to sha256_mix_blocks, carrying one state for each
// path, so a difference shows at the block where it begins. Where the command or the processor's
// instructions are missing, the tests that need them are skipped.
const char* name_of(sha256_path path) {
    return path == sha256_path::fastest ? "Fastest" : "Portable";
}

struct digest_case {
    const char* name;
    std::string text;
    const char* digest;
};

// GoogleTest finds this through the namespace of digest_case and prints the name in place of the
// members, one of which is a text of a million bytes.
void PrintTo(const digest_case& c, std::ostream* os) {
    *os << c.name;
}

class Sha256 : public testing::TestWithParam<std::tuple<digest_case, sha256_path>> {};

TEST_P(Sha256, IsTheStandardsDigest) {
    const auto& [example, path] = GetParam();
    EXPECT_EQ(sha256_hex(example.text, path), example.digest);
}

// Given in pieces of every size up to past two blocks, as a table's blocks are.
TEST_P(Sha256, IsTheStandardsDigestGivenInPieces) {
    const auto& [example, path] = GetParam();
    const std::string_view text = example.text;
    // A piece of 64 bytes fills a block exactly and 130 is past two. The last piece may be
    // shorter, as substr stops at the end; the empty text gets no update at all and must still
    // give its digest.
    for (std::size_t piece = 1; piece <= 130; ++piece) {
        smconvert::sha256 digest(path);
        for (std::size_t at = 0; at < text.size(); at += piece)
            digest.update(text.substr(at, piece));
        EXPECT_EQ(digest.hex(), example.digest) << "pieces of " << piece << " bytes";
    }
}

const std::vector<digest_case> EXAMPLES = {
    digest_case{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    digest_case{"OneBlock", "abc",
                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 56 bytes: the length no longer fits the first block.
    digest_case{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    digest_case{"ManyBlocks",
                "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklm"
                "nopqklmnopqrlmnopqrsmnopqrstnopqrstu",
                "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    digest_case{"AMillionBytes", std::string(1000000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}};

INSTANTIATE_TEST_SUITE_P(Examples, Sha256,
                         testing::Combine(testing::ValuesIn(EXAMPLES),
                                          testing::Values(sha256_path::fastest,
                                                          sha256_path::portable)),
                         [](const testing::TestParamInfo<Sha256::ParamType>& info) {
                             // Names such as EmptyFastest: GoogleTest needs them to be unique and
                             // takes no blanks or punctuation.
                             return std::string(std::get<0>(info.param).name) +
                                    name_of(std::get<1>(info.param));
                         });

// The file goes in as standard input, and the 64 hex digits at the start of the output are read
// without what follows them. If the command cannot be started the result is empty, which equals no
// digest.
std::string sha256sum_of(const std::string& path) {
    FILE* const p = ::popen(("sha256sum < '" + path + "'").c_str(), "r");
    if (!p) return "";
    char digest[65] = {};
    const std::size_t n = std::fread(digest, 1, 64, p);
    ::pclose(p);
    return std::string(digest, n);
}

class Sha256OnEachPath : public testing::TestWithParam<sha256_path> {};

TEST_P(Sha256OnEachPath, IsSha256sumsAtEveryLengthAroundTheBlocksEdges) {
    if (std::system("sha256sum </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sha256sum here";
    const folder dir;
    // A text of 55 bytes, the marker byte and the 8 bytes of length fill one block; 56 need a
    // second. The range takes in this edge and the next, at 119 and 120, as well as the full
    // blocks at 64 and 128.
    for (std::size_t length = 0; length <= 130; ++length) {
        std::string text;
        // 37 is odd, so the bytes do not repeat within 256 positions, and one that is lost or
        // moved changes the message.
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>(i * 37 + 11);
        dir.write("bytes", text);
        EXPECT_EQ(sha256_hex(text, GetParam()), sha256sum_of(dir / "bytes")) << length << " bytes";
    }
}

// Every split of every length around the blocks' edges into two pieces, with empty pieces among
// them: the one-shot digest.
TEST_P(Sha256OnEachPath, InPiecesIsTheOneShotDigestAtEverySplit) {
    for (std::size_t length = 0; length <= 130; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>(i * 37 + 11);
        const std::string whole = sha256_hex(text, GetParam());
        // Both ends are included, so the first or the second piece is itself empty at times.
        for (std::size_t split = 0; split <= length; ++split) {
            smconvert::sha256 digest(GetParam());
            digest.update(std::string_view(text).substr(0, split));
            digest.update({});
            digest.update(std::string_view(text).substr(split));
            EXPECT_EQ(digest.hex(), whole) << length << " bytes split at " << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Sha256OnEachPath,
                         testing::Values(sha256_path::fastest, sha256_path::portable),
                         [](const testing::TestParamInfo<sha256_path>& info) {
                             return std::string(name_of(info.param));
                         });

// The state the standard starts from; sha256_mix_blocks goes on from the state it is given, so the
// tests that build a digest from blocks must begin here.
constexpr sha256_state INITIAL_STATE = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The pointer leads into the text's own buffer, so the text must outlive its use and stay
// unchanged.
const unsigned char* bytes_of(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The message as the blocks that are mixed: a 1 bit, zeros, the length in bits big-endian.
std::string padded(std::string text) {
    // Taken before anything is added, as the length must not count the padding.
    const std::uint64_t bits = std::uint64_t{text.size()} * 8;
    text += '\x80';
    // Leaves 8 bytes of the last block for the length. A text of 3 bytes gets the marker and 52
    // zeros, 56 in all; one of 56 bytes runs on to 120 and so takes two blocks.
    while (text.size() % 64 != 56)
        text += '\0';
    for (int shift = 56; shift >= 0; shift -= 8)
        text += static_cast<char>(bits >> shift);
    return text;
}

std::string hex_of(const sha256_state& hash) {
    char text[65];
    // Each call writes 8 digits and a null, which the next word overwrites; the last null is the
    // 65th character.
    for (std::size_t i = 0; i < 8; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", hash[i]);
    return text;
}

std::string random_bytes(std::mt19937& random, std::size_t length) {
    // Drawn as int, because the standard library's distribution is not defined for character
    // types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(length, '\0');
    for (char& c : text)
        c = static_cast<char>(byte(random));
    return text;
}

// The state after each block on both paths, and after all the blocks mixed in one call; the
// last state.
sha256_state expect_same_state_after_every_block(const std::string& text) {
    const std::string blocks = padded(text);
    sha256_state fastest = INITIAL_STATE, portable = INITIAL_STATE;
    // Each path goes on from its own state, so an early difference also shows in the blocks after
    // it.
    for (std::size_t at = 0; at < blocks.size(); at += 64) {
        smconvert::sha256_mix_blocks(fastest, bytes_of(blocks) + at, 1, sha256_path::fastest);
        smconvert::sha256_mix_blocks(portable, bytes_of(blocks) + at, 1, sha256_path::portable);
        EXPECT_EQ(fastest, portable) << text.size() << " bytes, block " << at / 64;
    }
    sha256_state at_once = INITIAL_STATE;
    // No path is named here, so this also covers the default one, with the loop over several
    // blocks inside the call.
    smconvert::sha256_mix_blocks(at_once, bytes_of(blocks), blocks.size() / 64);
    EXPECT_EQ(at_once, portable) << text.size() << " bytes in one call";
    return portable;
}

class Sha256Instructions : public testing::Test {
  protected:
    // A skip in SetUp keeps the test's body from running. Without the instructions the portable
    // code would be compared with itself.
    void SetUp() override {
        if (!smconvert::sha256_has_instructions())
            GTEST_SKIP() << "this processor has no SHA instructions: only the portable code runs";
    }
};

TEST_F(Sha256Instructions, AgreeWithThePortableCodeOnTheStandardsExamples) {
    // Comparing the last state with the known digest also checks the padding made here, which two
    // agreeing paths alone would not.
    for (const digest_case& example : EXAMPLES)
        EXPECT_EQ(hex_of(expect_same_state_after_every_block(example.text)), example.digest)
            << example.name;
}

TEST_F(Sha256Instructions, AgreeWithThePortableCodeOnRandomTextsOfEveryLength) {
    std::mt19937 random(20240601);
    // Up to 300 bytes, which is five blocks once padded.
    for (std::size_t length = 0; length <= 300; ++length) {
        const std::string text = random_bytes(random, length);
        expect_same_state_after_every_block(text);
        EXPECT_EQ(sha256_hex(text, sha256_path::fastest), sha256_hex(text, sha256_path::portable))
            << length << " bytes";
    }
}

TEST_F(Sha256Instructions, AgreeWithThePortableCodeOnRandomBlocksFromRandomStates) {
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        // Random states reach the mixing step directly, without going through the starting state.
        // The copy is taken before either path runs, so both begin from the same words.
        sha256_state fastest;
        for (std::uint32_t& word : fastest)
            word = static_cast<std::uint32_t>(random());
        sha256_state portable = fastest;
        const std::string block = random_bytes(random, 64);
        smconvert::sha256_mix_blocks(fastest, bytes_of(block), 1, sha256_path::fastest);
        smconvert::sha256_mix_blocks(portable, bytes_of(block), 1, sha256_path::portable);
        ASSERT_EQ(fastest, portable) << "block " << i;
    }
}

} // namespace
