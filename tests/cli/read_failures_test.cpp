// Reads that fail, end to end on real files: a name list the kernel will not hand out (more
// than 64 KiB of names, which tmpfs can hold) is reported after the header by get and list
// instead of passing for a file without attributes; a get of a name longer than the system
// takes says so; and a value that changes size while it is read is read again and shown whole.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"

namespace {

const std::string kLongKey(251, 'k'); // "user." and these: 256 bytes, one too many

const xatest::CliCase kNameLengthRows[] = {
    {"GetOfNameTooLongSaysSo",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-g", kLongKey, "-gp", "k", "f"},
     "f\nf:\nuser.k=v\n",
     "xattr: f: user." + kLongKey + ": name is longer than 255 bytes\n"},
    {"GetOfLongestNameIsQuietWhenMissing",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-g", kLongKey.substr(1), "f"},
     "f\n",
     ""},
    {"GetOfLongestNameShowsIt",
     {"f"},
     {{"f", "user." + kLongKey.substr(1), "v"}},
     {"-gp", kLongKey.substr(1), "f"},
     "f:\nuser." + kLongKey.substr(1) + "=v\n",
     ""},
};

class NameLength : public testing::TestWithParam<xatest::CliCase> {};

TEST_P(NameLength, Run) {
    xatest::RunCliCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Get, NameLength, testing::ValuesIn(kNameLengthRows), xatest::RowName);

// A file on tmpfs whose names take more than the 64 KiB that the listing call hands out.
class NameListTooLarge : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        file_ = dir_.file("f");
        // 260 names of 255 bytes, each with its NUL: 66560 bytes of names.
        for (int index = 0; index < 260; ++index) {
            std::string name = Name(index);
            if (!xatest::SetXattr(file_, name, "v")) {
                GTEST_SKIP() << "tmpfs holds no more than " << index << " long names here";
            }
        }
        // The list is refused whole: the helper then finds no names at all.
        ASSERT_EQ(listxattr(file_.c_str(), nullptr, 0) > 65536, true);
        ASSERT_EQ(xatest::UserXattrNames(file_).size(), 0u) << "the names fit after all";
    }
    static std::string Name(int index) {
        std::string digits = std::to_string(1000 + index).substr(1);
        return "user." + digits + std::string(247, 'n');
    }
    xatest::RunResult Run(const std::vector<std::string> &arguments) {
        return xatest::Run(XATTR_BIN, arguments, dir_.path());
    }

    xatest::TempDir dir_{"/dev/shm"};
    std::string file_;
};

const char kTooLarge[] = "xattr: f: name list is larger than the kernel allows (64 KiB)\n";

TEST_F(NameListTooLarge, GetAndListSaySoAfterTheHeader) {
    xatest::RunResult list = Run({"-l", "f"});
    EXPECT_EQ(list.out, "f\n");
    EXPECT_EQ(list.err, kTooLarge);
    EXPECT_EQ(list.status, 0);

    xatest::RunResult both = Run({"-gp", Name(7).substr(5), "-lp", "f"});
    EXPECT_EQ(both.out, "f:\nf:\n");
    EXPECT_EQ(both.err, std::string(kTooLarge) + kTooLarge);
    EXPECT_EQ(both.status, 0);
}

// The one value that --copy reads needs no list, and a set needs none either.
TEST_F(NameListTooLarge, CopyAndSetStillWork) {
    dir_.file("g");
    xatest::RunResult copy = Run({"-c", Name(3).substr(5), "f", "-s", "k", "w", "f", "g"});
    EXPECT_EQ(copy.out, "");
    EXPECT_EQ(copy.err, "");
    EXPECT_EQ(xatest::GetXattr(dir_ / "g", Name(3)).value_or(""), "v");
    EXPECT_EQ(xatest::GetXattr(file_, "user.k").value_or(""), "w");
}

// One attribute is set short and long again and again, never removed: between a size query and
// its read it may grow, and the read is then made again. Every get and list shows one whole
// value, and every copy copies one, without a message. The changes come a little apart, as real
// writers' do; one that never pauses can outrun any bounded number of reads, which is then
// reported (see tests/reading).
TEST(ValueChangingSize, IsReadAgainAndShownWhole) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string path = dir.file("g");
    dir.file("h");
    const std::string small = "s";
    const std::string large(3000, 'L');
    ASSERT_TRUE(xatest::SetXattr(path, "user.x", small));
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        while (!stop.load()) {
            setxattr(path.c_str(), "user.x", large.data(), large.size(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            setxattr(path.c_str(), "user.x", small.data(), small.size(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const std::regex shown("g\n\tuser\\.x\t(s|L{3000})\ng\n\tuser\\.x\t(s|L{3000})\n");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 60 && (round < 3 || std::chrono::steady_clock::now() < until);
         ++round) {
        xatest::RunResult read = xatest::Run(XATTR_BIN, {"-g", "x", "-l", "g"}, dir.path());
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.err, "");
        EXPECT_TRUE(std::regex_match(read.out, shown)) << read.out.substr(0, 200);

        xatest::RunResult copy = xatest::Run(XATTR_BIN, {"-c", "x", "g", "h"}, dir.path());
        EXPECT_EQ(copy.out + copy.err, "");
        auto copied = xatest::GetXattr(dir / "h", "user.x");
        EXPECT_TRUE(copied == small || copied == large);
    }
    stop.store(true);
    changer.join();
}

} // namespace
