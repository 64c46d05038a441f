/*
 * Checks that the digest helper returns the same upper-case hexadecimal text whether the input
 * comes as a byte span, a stream or a file. Known vectors fix the span and stream results, and the
 * file result is then compared with the span result for the same content.
 */
#include "shell/update/MD5Helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/TempDir.h"

namespace {

// The span borrows the string's storage, so the string must outlive its use.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Vector {
    std::string input;
    std::string digest;
};

// RFC 1321, appendix A.5.
const std::vector<Vector> kRfc1321 = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(MD5Helper, ComputesRfc1321VectorsFromArraysAndStreams) {
    for (const auto& v : kRfc1321) {
        EXPECT_EQ(MD5Helper::ComputeMD5(Bytes(v.input)), v.digest) << '"' << v.input << '"';
        std::istringstream stream(v.input);
        EXPECT_EQ(MD5Helper::ComputeMD5(stream), v.digest) << '"' << v.input << '"';
    }
}

TEST(MD5Helper, StreamDigestStartsAtTheCurrentPosition) {
    std::istringstream stream("xyzabc");
    // Skipping "xyz" leaves "abc", so the expected digest is the one listed for "abc" above.
    stream.seekg(3);
    EXPECT_EQ(MD5Helper::ComputeMD5(stream), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(MD5Helper, FileDigestSpansMoreThanOneReadAndMissingFileGivesEmpty) {
    testkit::TempDir dir("md5-test");
    // 1 MiB + 3 bytes: several read chunks and a short tail.
    std::string content(1024 * 1024 + 3, '\0');
    // The bytes vary along the file, so a dropped tail or a chunk hashed at the wrong length
    // changes the digest.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
    dir.Write("blob", content);
    EXPECT_EQ(MD5Helper::ComputeFileMD5(dir / "blob"), MD5Helper::ComputeMD5(Bytes(content)));
    // An unreadable file gives an empty string, which differs from the 32-digit digest of an empty
    // input.
    EXPECT_EQ(MD5Helper::ComputeFileMD5(dir / "missing"), "");
}

TEST(MD5Helper, DigestTextIsTwoUpperCaseHexDigitsPerByte) {
    // 0x00 and 0x0f show that leading zeros are kept.
    const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xab, 0xff, 0x10};
    EXPECT_EQ(MD5Helper::MD5ByteToStr(bytes), "000FABFF10");
    EXPECT_EQ(MD5Helper::MD5ByteToStr({}), "");
}

}  // namespace
