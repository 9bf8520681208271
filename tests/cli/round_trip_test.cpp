// Round trips of attributes over generated trees, end to end on real files: our dump restored by
// us and by setfattr, getfattr's dump restored by us, all attributes copied, and single values
// written exactly, each compared byte for byte with what the tree holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "cli/XATreeOfValues.h"

namespace {

const char kGetfattr[] = "/usr/bin/getfattr";
const char kSetfattr[] = "/usr/bin/setfattr";

class RoundTrip : public testing::TestWithParam<xatest::Place> {
  protected:
    void SetUp() override {
        if (!dir_.ok()) {
            GTEST_SKIP() << "no folder can be made in " << GetParam().base;
        }
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        if (access(kGetfattr, X_OK) != 0 || access(kSetfattr, X_OK) != 0) {
            GTEST_SKIP() << "getfattr and setfattr (package attr) are not installed";
        }
        big_ = xatest::TakesValuesOf(dir_.path(), xatest::kLargeValue);
        source_ = dir_.path() + "/source";
        copy_ = dir_.path() + "/copy";
    }

    // A fresh source tree of seed with its attributes, and a bare copy of it beside it.
    void MakeTrees(unsigned seed) {
        std::error_code ignored;
        std::filesystem::remove_all(source_, ignored);
        std::filesystem::remove_all(copy_, ignored);
        tree_ = xatest::MakeTreeOfValues(seed, big_);
        ASSERT_TRUE(xatest::BuildTree(source_, tree_, true));
        ASSERT_TRUE(xatest::BuildTree(copy_, tree_, false));
        ASSERT_EQ(xatest::ReadTree(source_), xatest::Expected(tree_));
        ASSERT_TRUE(xatest::ReadTree(copy_).empty());
    }

    xatest::RunResult RunIn(const std::string &cwd, const std::string &program,
                            const std::vector<std::string> &arguments,
                            const std::string *input = nullptr) {
        xatest::RunOptions options;
        options.cwd = cwd;
        if (input != nullptr) {
            options.input = *input;
        }
        return xatest::Run(program, arguments, options);
    }

    // Restores dump onto the bare copy with xattr, which must say nothing.
    void RestoreWithUs(const std::string &dump) {
        xatest::RunResult restored = RunIn(copy_, XATTR_BIN, {"--restore", "-"}, &dump);
        EXPECT_EQ(restored.err, "");
        EXPECT_EQ(restored.status, 0);
    }

    xatest::RunResult OurDump() {
        xatest::RunResult dump = RunIn(source_, XATTR_BIN, {"-r", "--dump", "top"});
        EXPECT_EQ(dump.err, "");
        return dump;
    }

    // Our dump of the tree "top" under root.
    std::string OurDumpOf(const std::string &root) {
        xatest::RunResult dump = RunIn(root, XATTR_BIN, {"-r", "--dump", "top"});
        EXPECT_EQ(dump.err, "");
        return dump.out;
    }

    xatest::TempDir dir_{GetParam().base};
    std::string source_;
    std::string copy_;
    xatest::TreeOfValues tree_;
    bool big_ = false;
};

// Seeds of the generated trees: each gives another mix of names and values.
const unsigned kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_P(RoundTrip, OurDumpRestoredByUs) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MakeTrees(seed);
        RestoreWithUs(OurDump().out);
        EXPECT_EQ(xatest::ReadTree(copy_), xatest::Expected(tree_));
    }
}

TEST_P(RoundTrip, DeleteAllEmptiesTheWholeTree) {
    MakeTrees(51);
    xatest::RunResult deleted = RunIn(source_, XATTR_BIN, {"-r", "-da", "top"});
    EXPECT_EQ(deleted.err, "");
    EXPECT_TRUE(xatest::ReadTree(source_).empty());
}

TEST_P(RoundTrip, EveryEncodingRestoredByUs) {
    for (const char *encoding : {"text", "hex", "base64"}) {
        SCOPED_TRACE(encoding);
        MakeTrees(11);
        xatest::RunResult dump = RunIn(source_, XATTR_BIN, {"-e", encoding, "-r", "--dump", "top"});
        ASSERT_EQ(dump.err, "");
        RestoreWithUs(dump.out);
        EXPECT_EQ(xatest::ReadTree(copy_), xatest::Expected(tree_));
    }
}

TEST_P(RoundTrip, GetfattrDumpRestoredByUs) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MakeTrees(seed);
        xatest::RunResult dump =
            RunIn(source_, kGetfattr, {"-R", "-d", "-m", "-", "-e", "base64", "top"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        RestoreWithUs(dump.out);
        EXPECT_EQ(xatest::ReadTree(copy_), xatest::Expected(tree_));
    }
}

TEST_P(RoundTrip, GetfattrTextDumpRestoredByUs) {
    // getfattr's own text form: quoted text with octal escapes, and base64 for binary values
    // (its quoted form drops a trailing NUL, so those values are left out of this tree).
    MakeTrees(21);
    xatest::RunResult dump = RunIn(source_, kGetfattr, {"-R", "-d", "-m", "-", "top"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    RestoreWithUs(dump.out);
    xatest::TreeAttributes restored = xatest::ReadTree(copy_);
    for (const auto &[path, attributes] : xatest::Expected(tree_)) {
        for (const auto &[name, value] : attributes) {
            if (value.empty() || value.back() != '\0') {
                EXPECT_EQ(restored[path][name], value) << path << " " << name;
            }
        }
    }
}

TEST_P(RoundTrip, OurDumpRestoredBySetfattr) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MakeTrees(seed);
        std::string dump = OurDump().out;
        xatest::RunResult restored = RunIn(copy_, kSetfattr, {"--restore=-"}, &dump);
        EXPECT_EQ(restored.err, "");
        EXPECT_EQ(restored.status, 0);
        EXPECT_EQ(xatest::ReadTree(copy_), xatest::Expected(tree_));
    }
}

// The blocks of a dump ("# file:" line, attribute lines, empty line), in byte order: the walks
// of two programs may meet the files of a tree in different orders.
std::vector<std::string> SortedBlocks(const std::string &dump) {
    std::vector<std::string> blocks;
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find("\n\n", at);
        end = end == std::string::npos ? dump.size() : end + 2;
        blocks.push_back(dump.substr(at, end - at));
        at = end;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// Our dump with its tabs as getfattr writes them, bare: it escapes every other control byte as
// we do. A backslash of a name or path is always escaped, so "\011" is only ever a tab.
std::string WithBareTabs(std::string dump) {
    for (size_t at = dump.find("\\011"); at != std::string::npos; at = dump.find("\\011", at)) {
        dump.replace(at, 4, "\t");
    }
    return dump;
}

// Our dump writes each file's names in byte order, as getfattr does: the two agree byte for
// byte (but for tabs), and the dump of a copy restored from it, by us or by setfattr, is the
// same text again.
TEST_P(RoundTrip, SortedDumpsAgreeWithGetfattrAndComeBackByteForByte) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MakeTrees(seed);
        xatest::RunResult ours = RunIn(source_, XATTR_BIN, {"-e", "base64", "-r", "--dump", "top"});
        ASSERT_EQ(ours.err, "");
        xatest::RunResult theirs =
            RunIn(source_, kGetfattr, {"-R", "-d", "-m", "-", "-e", "base64", "top"});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        EXPECT_EQ(SortedBlocks(WithBareTabs(ours.out)), SortedBlocks(theirs.out));
        std::string dump = OurDump().out;
        RestoreWithUs(dump);
        EXPECT_EQ(OurDumpOf(copy_), dump);
        MakeTrees(seed);
        xatest::RunResult restored = RunIn(copy_, kSetfattr, {"--restore=-"}, &dump);
        EXPECT_EQ(restored.err, "");
        EXPECT_EQ(OurDumpOf(copy_), dump);
    }
}

// getfattr's dump of one file without its "# file:" line: what it lists, and the values.
std::string ListedByGetfattr(const std::string &cwd, const std::string &path) {
    xatest::RunOptions options;
    options.cwd = cwd;
    xatest::RunResult dump =
        xatest::Run(kGetfattr, {"-d", "-m", "-", "-e", "base64", "--", path}, options);
    size_t body = dump.out.find('\n');
    return body == std::string::npos ? "" : dump.out.substr(body + 1);
}

TEST_P(RoundTrip, CopyAllCopiesWhatGetfattrLists) {
    MakeTrees(31);
    for (const auto &[path, attributes] : tree_.attributes) {
        SCOPED_TRACE(path);
        unlink((dir_ / "target").c_str());
        std::string target = dir_.file("target");
        xatest::RunResult copied =
            RunIn(source_, XATTR_BIN, {"-m", "-", "--copy-all", path, target});
        EXPECT_EQ(copied.err, "");
        EXPECT_EQ(ListedByGetfattr(dir_.path(), target), ListedByGetfattr(source_, path));
    }
}

TEST_P(RoundTrip, GetValueWritesWhatGetfattrWrites) {
    MakeTrees(41);
    for (const auto &[path, attributes] : tree_.attributes) {
        for (const auto &[name, value] : attributes) {
            SCOPED_TRACE(path);
            SCOPED_TRACE(name);
            xatest::RunResult ours = RunIn(source_, XATTR_BIN, {"-gv", name, path});
            xatest::RunResult theirs =
                RunIn(source_, kGetfattr, {"--only-values", "-n", name, "--", path});
            EXPECT_EQ(ours.out, theirs.out);
            EXPECT_EQ(ours.out, value);
            EXPECT_EQ(ours.err, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, RoundTrip, testing::ValuesIn(xatest::kPlaces), xatest::RowName);

} // namespace
