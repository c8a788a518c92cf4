// The digest the metadata gives its table: the standard's own examples, and every length around
// the padding's edges against sha256sum, which the README's check runs.
#include "../../smconvert/sha256.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace smconvert_test;
using smconvert::sha256_hex;

struct digest_case {
    const char* name;
    std::string text;
    const char* digest;
};

void PrintTo(const digest_case& c, std::ostream* os) {
    *os << c.name;
}

class Sha256 : public testing::TestWithParam<digest_case> {};

TEST_P(Sha256, IsTheStandardsDigest) {
    EXPECT_EQ(sha256_hex(GetParam().text), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Sha256,
    testing::Values(
        digest_case{"Empty", "",
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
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
                    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const testing::TestParamInfo<digest_case>& info) { return info.param.name; });

std::string sha256sum_of(const std::string& path) {
    FILE* const p = ::popen(("sha256sum < '" + path + "'").c_str(), "r");
    if (!p) return "";
    char digest[65] = {};
    const std::size_t n = std::fread(digest, 1, 64, p);
    ::pclose(p);
    return std::string(digest, n);
}

TEST(Sha256, IsSha256sumsAtEveryLengthAroundTheBlocksEdges) {
    if (std::system("sha256sum </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sha256sum here";
    const folder dir;
    for (std::size_t length = 0; length <= 130; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>(i * 37 + 11);
        dir.write("bytes", text);
        EXPECT_EQ(sha256_hex(text), sha256sum_of(dir / "bytes")) << length << " bytes";
    }
}

} // namespace
