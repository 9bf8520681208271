// Values typed in hex and base64 through --set, end to end: random bytes of every length up to
// a few groups past 256, and lengths around pages up to the largest value that the kernel takes
// in one argument, each with and without its prefix, read back from the files byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::string Base64(const std::string &bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        size_t left = bytes.size() - at;
        uint32_t bits = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
        bits |= left > 1 ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 : 0;
        bits |= left > 2 ? static_cast<uint8_t>(bytes[at + 2]) : 0;
        text += kDigits[bits >> 18];
        text += kDigits[(bits >> 12) & 0x3F];
        text += left > 1 ? kDigits[(bits >> 6) & 0x3F] : '=';
        text += left > 2 ? kDigits[bits & 0x3F] : '=';
    }
    return text;
}

struct EncodedSetCase {
    const char *name;
    const char *encoding; // "hex" or "base64"
    std::vector<size_t> lengths;
    const char *base;
    // The value bytes that one file is given in one run: what a filesystem holds on one inode
    // (a block on the test folder's, all of them on tmpfs).
    size_t bytesPerFile;
};

void PrintTo(const EncodedSetCase &row, std::ostream *os) {
    *os << row.name;
}

std::vector<size_t> UpTo300And1021() {
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length) {
        lengths.push_back(length);
    }
    lengths.push_back(1021);
    return lengths;
}

// The largest hex value whose argument, "0x" and NUL included, fits the kernel's limit of
// 128 KiB for one argument; base64 takes the largest value a file may hold, 64 KiB.
const EncodedSetCase kEncodedSetCases[] = {
    {"HexUpTo300And1021", "hex", UpTo300And1021(), "/tmp", 3000},
    {"Base64UpTo300And1021", "base64", UpTo300And1021(), "/tmp", 3000},
    {"HexAroundPagesOnTmpfs", "hex", {4095, 4096, 4097, 30000, 65534}, "/dev/shm", SIZE_MAX},
    {"Base64AroundPagesOnTmpfs", "base64", {4095, 4096, 4097, 30000, 65536}, "/dev/shm", SIZE_MAX},
};

struct Typed {
    std::string key;
    std::string bytes;
};

// Every length twice, typed with its prefix (user.p<length>) and without (user.n<length>),
// in runs that each give one file of its own no more than bytesPerFile.
std::vector<std::vector<Typed>> RunsOf(const EncodedSetCase &row) {
    std::mt19937 random(static_cast<unsigned>(row.lengths.size()));
    std::vector<std::vector<Typed>> runs(1);
    size_t used = 0;
    for (size_t length : row.lengths) {
        for (const char *form : {"p", "n"}) {
            std::string bytes(length, '\0');
            for (char &byte : bytes) {
                byte = static_cast<char>(random());
            }
            // Room for the entry's name and header too.
            size_t cost = length + 32;
            if (used > 0 && used + cost > row.bytesPerFile) {
                runs.emplace_back();
                used = 0;
            }
            runs.back().push_back({"user." + std::string(form) + std::to_string(length), bytes});
            used += cost;
        }
    }
    return runs;
}

class EncodedSet : public testing::TestWithParam<EncodedSetCase> {};

TEST_P(EncodedSet, ReadsBackByteForByte) {
    const EncodedSetCase &row = GetParam();
    xatest::TempDir dir(row.base);
    if (!dir.ok()) {
        GTEST_SKIP() << "no folder can be made in " << row.base;
    }
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    bool hex = std::string(row.encoding) == "hex";
    std::vector<std::vector<Typed>> runs = RunsOf(row);
    for (size_t run = 0; run < runs.size(); ++run) {
        std::string file = dir.file("f" + std::to_string(run));
        std::vector<std::string> arguments = {"-e", row.encoding};
        for (const Typed &typed : runs[run]) {
            std::string digits = hex ? Hex(typed.bytes) : Base64(typed.bytes);
            bool prefixed = typed.key[5] == 'p';
            arguments.insert(arguments.end(),
                             {"-s", typed.key, (prefixed ? (hex ? "0x" : "0s") : "") + digits});
        }
        arguments.push_back(file);
        xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir.path());
        ASSERT_EQ(result.err, "") << "run " << run;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(xatest::UserXattrNames(file).size(), runs[run].size());
        for (const Typed &typed : runs[run]) {
            // Compared whole, not printed: a value may be 64 KiB.
            EXPECT_TRUE(xatest::GetXattr(file, typed.key) == typed.bytes) << typed.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EncodedSet, EncodedSet, testing::ValuesIn(kEncodedSetCases),
                         xatest::RowName);

} // namespace
