// Dumps exchanged with getfattr and setfattr on real files: a tree of odd paths, names and
// values is dumped by getfattr in each of its encodings and read back by our reader byte for
// byte; our writer's dumps, in each encoding, are restored by setfattr onto a copy of the tree
// without attributes and give the same attributes back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "XADumpTestSupport.h"
#include "cli/XACliHarness.h"
#include "formats/XADumpReader.h"
#include "formats/XADumpWriter.h"

namespace {

using namespace std::string_literals;

// path (relative, as getfattr writes it) -> name -> value, user. names only.
using Attributes = std::map<std::string, std::map<std::string, std::string>>;

struct Encoding {
    const char *name;
    XAValueEncoding encoding;
};

const Encoding kEncodings[] = {
    {"text", XAValueEncoding::Text},
    {"hex", XAValueEncoding::Hex},
    {"base64", XAValueEncoding::Base64},
};

std::string Tool(const char *name) {
    for (const char *folder : {"/usr/bin/", "/bin/"}) {
        std::string path = std::string(folder) + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

std::string AllBytes(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
        bytes += static_cast<char>(i & 0xFF);
    }
    return bytes;
}

// Paths, names and values of every kind that a dump must carry, spread over files so that no
// file holds more than ext4 takes.
Attributes OddTree() {
    Attributes tree;
    tree["values"] = {
        {"user.text", "hello"},
        {"user.empty", ""},
        {"user.all-bytes", AllBytes(256)},
        {"user.nul-run", "a\0\0\0b"s},
        {"user.only-nul", "\0"s},
        {"user.trailing-nul", "ab\0"s},
        {"user.lines", "one\ntwo\r\n"},
        {"user.quotes", "say \"hi\" \\ \\\\ \\012"},
        {"user.utf8", "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"user.c1-control", "\xc2\x85"},
        {"user.looks-encoded", "0x41"},
        {"user.looks-base64", "0sQQ=="},
        {"user.spaces", "  both ends  "},
        {"user.not-utf8", "\xff\xfe\xc0\xaf"},
    };
    tree["names"] = {
        {"user.a=b", "1"},    {"user.a\\b", "2"},     {"user.new\nline", "3"},
        {"user.tab\tx", "4"}, {"user.\xff\xfe", "5"}, {"user.quote\"", "6"},
        {"user.sp ace", "7"}, {"user.del\x7f", "8"},  {"user.cr\r", "9"},
        {"user.#hash", "10"}, {"user.\\012", "11"},
    };
    const char *const paths[] = {"with space", "new\nline", "back\\slash", "eq=ual",
                                 "tab\tx",     "\xff\xfe",  "quote\"d",    "#hash",
                                 "dir/inner",  "cr\r",      "del\x7f"};
    int count = 0;
    for (const char *path : paths) {
        tree[path] = {{"user.x", std::to_string(count++)}, {"user.empty", ""}};
    }
    return tree;
}

// Makes every file of tree under folder, with its attributes when set is true.
bool MakeTree(const std::string &folder, const Attributes &tree, bool set) {
    for (const auto &[path, attributes] : tree) {
        std::filesystem::path file = std::filesystem::path(folder) / path;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream created(file);
        for (const auto &[name, value] : attributes) {
            if (set && !xatest::SetXattr(file, name, value)) {
                return false;
            }
        }
    }
    return true;
}

// The user. attributes of every file of tree, as found under folder.
Attributes ReadTree(const std::string &folder, const Attributes &tree) {
    Attributes found;
    for (const auto &[path, expected] : tree) {
        std::string file = std::filesystem::path(folder) / path;
        auto &values = found[path];
        for (const std::string &name : xatest::UserXattrNames(file)) {
            values[name] = xatest::GetXattr(file, name).value_or("(gone)");
        }
    }
    return found;
}

// Reads a dump from a file with our reader, as a restore reads it: the user. attributes of each
// path, and any event that is an error.
Attributes ReadDump(const std::string &dumpFile, std::vector<std::string> *errors) {
    Attributes found;
    int fd = open(dumpFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errors->push_back("cannot open " + dumpFile);
        return found;
    }
    XADumpReader reader(fd);
    XADumpEvent event;
    XAOutcome outcome;
    while ((outcome = reader.next(&event)).done() || outcome.kind == XAOutcomeKind::Refused) {
        if (!outcome.done()) {
            errors->push_back(xatest::RenderRefused(event, outcome));
        } else if (event.kind == XADumpEventKind::Attribute &&
                   std::string(event.name).rfind("user.", 0) == 0) {
            found[std::string(event.path, event.pathLength)][event.name] =
                std::string(reinterpret_cast<const char *>(event.value), event.valueLength);
        }
    }
    if (outcome.kind != XAOutcomeKind::Absent) {
        errors->push_back(std::string("stopped: ") + outcome.reason());
    }
    close(fd);
    return found;
}

// Our dump of tree, its paths as in the tree, in encoding.
std::string WriteDump(const Attributes &tree, XAValueEncoding encoding) {
    xatest::PieceSink sink;
    XADumpWriter writer(sink.sink(), encoding);
    for (const auto &[path, attributes] : tree) {
        writer.beginFile(path.data(), path.size());
        for (const auto &[name, value] : attributes) {
            writer.writeAttribute(name.data(), name.size(),
                                  reinterpret_cast<const uint8_t *>(value.data()), value.size());
        }
        writer.endFile();
    }
    return sink.text();
}

class Interchange : public testing::Test {
  protected:
    void SetUp() override {
        getfattr_ = Tool("getfattr");
        setfattr_ = Tool("setfattr");
        if (getfattr_.empty() || setfattr_.empty()) {
            GTEST_SKIP() << "getfattr and setfattr (Debian's attr package) are not installed";
        }
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    }

    // getfattr's dump of the tree under folder, in encoding, read by our reader.
    void ExpectGetfattrDumpReadBack(const std::string &folder, const Attributes &tree,
                                    const Encoding &encoding) {
        xatest::RunResult run =
            xatest::Run(getfattr_, {"-R", "-d", "-m", "-", "-e", encoding.name, "."}, folder, 60);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string dumpFile = dir_.file(std::string("getfattr-") + encoding.name, run.out);
        Attributes expected = tree;
        if (encoding.encoding == XAValueEncoding::Text) {
            // getfattr's text form drops one trailing NUL; only its other forms keep every byte.
            for (auto &[path, values] : expected) {
                for (auto &[name, value] : values) {
                    if (!value.empty() && value.back() == '\0') {
                        value.pop_back();
                    }
                }
            }
        }
        std::vector<std::string> errors;
        EXPECT_EQ(ReadDump(dumpFile, &errors), expected) << encoding.name;
        EXPECT_EQ(errors, std::vector<std::string>{}) << encoding.name;
    }

    // Our dump of tree in encoding, restored by setfattr onto a copy without attributes.
    void ExpectSetfattrRestores(const Attributes &tree, const Encoding &encoding) {
        std::string copy = dir_.folder(std::string("copy-") + encoding.name);
        ASSERT_TRUE(MakeTree(copy, tree, false));
        xatest::RunOptions options;
        options.cwd = copy;
        options.timeoutSeconds = 60;
        options.input = WriteDump(tree, encoding.encoding);
        xatest::RunResult run = xatest::Run(setfattr_, {"--restore=-"}, options);
        Attributes expected = tree;
        Attributes found = ReadTree(copy, tree);
        if (encoding.encoding == XAValueEncoding::Base64) {
            // setfattr takes "0s", the base64 of an empty value that getfattr writes too, only
            // now and then (it sets it after another value, and drops it, sometimes saying "bad
            // input encoding", as a block's first); our default form writes "" for it, which it
            // always takes. Empty values are left out here.
            for (Attributes *side : {&expected, &found}) {
                for (auto &[path, values] : *side) {
                    std::erase_if(values, [](const auto &entry) { return entry.second.empty(); });
                }
            }
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "") << encoding.name;
        }
        EXPECT_EQ(found, expected) << encoding.name;
    }

    xatest::TempDir dir_;
    std::string getfattr_;
    std::string setfattr_;
};

TEST_F(Interchange, OurReaderReadsEveryFormOfGetfattr) {
    Attributes tree = OddTree();
    std::string folder = dir_.folder("tree");
    ASSERT_TRUE(MakeTree(folder, tree, true));
    for (const Encoding &encoding : kEncodings) {
        ExpectGetfattrDumpReadBack(folder, tree, encoding);
    }
}

TEST_F(Interchange, SetfattrRestoresOurDumpsExactly) {
    Attributes tree = OddTree();
    for (const Encoding &encoding : kEncodings) {
        ExpectSetfattrRestores(tree, encoding);
    }
}

TEST_F(Interchange, LargestValuesBothWaysOnTmpfs) {
    // ext4 keeps about 4000 bytes of values a file; tmpfs takes the largest value Linux allows.
    xatest::TempDir shm("/dev/shm", "xattr-dump");
    if (!shm.ok() || !xatest::UserXattrsSupported(shm.path())) {
        GTEST_SKIP() << "no tmpfs under /dev/shm that takes user. extended attributes";
    }
    Attributes tree;
    tree["big"] = {{"user.binary", AllBytes(65536)}};
    tree["big-text"] = {{"user.text", std::string(65536, 'x')}};
    std::string folder = shm.folder("tree");
    ASSERT_TRUE(MakeTree(folder, tree, true));
    ExpectGetfattrDumpReadBack(folder, tree, kEncodings[2]);
    std::string copy = shm.folder("copy");
    ASSERT_TRUE(MakeTree(copy, tree, false));
    xatest::RunOptions options;
    options.cwd = copy;
    options.input = WriteDump(tree, XAValueEncoding::Text);
    xatest::RunResult run = xatest::Run(setfattr_, {"--restore=-"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadTree(copy, tree), tree);
}

} // namespace
