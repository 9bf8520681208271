// --json end to end on real files: generated trees of odd and random byte names and values,
// every line read back by Python's json module and compared byte for byte with what the tree
// holds; and the lines of single files, their messages and statuses.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "cli/XATreeOfValues.h"

namespace {

const char kPython[] = "/usr/bin/python3";

// Reads JSON Lines from standard input with a strict parser (no NaN, no duplicate member, no
// byte that is not UTF-8) and writes each entry as "F <hex of the path>" and its attributes as
// "A <hex of the name> =<hex of the value>" (or "-" without a value), checking the rules of each
// member on the way.
const char kDecoder[] = R"PY(
import base64, binascii, json, sys
def refuse(what): raise SystemExit("bad line: " + what)
def pairs(items):
    keys = [k for k, _ in items]
    if len(keys) != len(set(keys)): refuse("duplicate member")
    return dict(items)
def constant(name): refuse("constant " + name)
def utf8(data):
    try: data.decode("utf-8"); return True
    except UnicodeDecodeError: return False
def field(obj, name, encoding):
    plain, b64, hexed = obj.get(name), obj.get(name + "_base64"), obj.get(name + "_hex")
    if sum(v is not None for v in (plain, b64, hexed)) > 1: refuse("two forms of " + name)
    if plain is not None:
        if encoding != "text": refuse(name + " as text under -e " + encoding)
        return plain.encode("utf-8")
    if hexed is not None:
        if encoding != "hex" or hexed != hexed.lower(): refuse("hex of " + name)
        return bytes.fromhex(hexed)
    if b64 is None: return None
    data = base64.b64decode(b64, validate=True)
    if base64.b64encode(data).decode() != b64: refuse("unpadded base64")
    if encoding == "text" and utf8(data): refuse("base64 for UTF-8 " + name)
    return data
encoding = sys.argv[1]
for raw in sys.stdin.buffer.read().split(b"\n")[:-1]:
    if any(b < 0x20 for b in raw): refuse("control byte")
    obj = json.loads(raw.decode("utf-8"), object_pairs_hook=pairs, parse_constant=constant)
    if set(obj) - {"file", "file_base64", "attributes"}: refuse("member")
    print("F", field(obj, "file", "text").hex())
    names = set()
    for attribute in obj["attributes"]:
        name = field(attribute, "name", "text")
        if name in names: refuse("name twice")
        names.add(name)
        value = field(attribute, "value", encoding)
        print("A", name.hex(), "-" if value is None else "=" + value.hex())
)PY";

std::string FromHex(const std::string &hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

// The entries of the lines, by path, with their user. attributes.
struct Decoded {
    xatest::TreeAttributes entries;
    std::vector<std::string> order; // the paths, in the order of the lines
    std::string err;
};

Decoded Decode(const std::string &lines, const std::string &encoding) {
    xatest::RunOptions options;
    options.input = lines;
    xatest::RunResult run = xatest::Run(kPython, {"-c", kDecoder, encoding}, options);
    Decoded decoded;
    decoded.err = run.err;
    std::istringstream in(run.out);
    std::string kind;
    std::string path;
    while (in >> kind) {
        std::string first;
        in >> first;
        if (kind == "F") {
            path = FromHex(first);
            decoded.order.push_back(path);
            decoded.entries[path];
            continue;
        }
        std::string value;
        in >> value;
        decoded.entries[path][FromHex(first)] =
            value == "-" ? "(no value)" : FromHex(value.substr(1));
    }
    return decoded;
}

// A name or a file name of random bytes: any byte but NUL (and "/" in file names).
std::string RandomName(std::mt19937 &random, bool fileName) {
    std::string name;
    int length = std::uniform_int_distribution<int>(1, 24)(random);
    while (static_cast<int>(name.size()) < length) {
        auto byte = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        if (!(fileName && byte == '/')) {
            name.push_back(byte);
        }
    }
    return fileName && (name == "." || name == "..") ? name + "x" : name;
}

class JSONTree : public testing::TestWithParam<xatest::Place> {
  protected:
    void SetUp() override {
        if (!dir_.ok()) {
            GTEST_SKIP() << "no folder can be made in " << GetParam().base;
        }
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        if (access(kPython, X_OK) != 0) {
            GTEST_SKIP() << "python3 is not installed";
        }
        big_ = xatest::TakesValuesOf(dir_.path(), xatest::kLargeValue);
    }

    // The tree of seed under a fresh folder, with files of random byte names holding
    // attributes of random byte names and values beside the generated ones; what every entry
    // holds, the entries without attributes included.
    xatest::TreeAttributes MakeTree(unsigned seed) {
        root_ = dir_.path() + "/tree" + std::to_string(seed);
        xatest::TreeOfValues tree = xatest::MakeTreeOfValues(seed, big_);
        std::mt19937 random(seed);
        for (int file = 0; file < 6; ++file) {
            auto &attributes = tree.attributes["top/" + RandomName(random, true)];
            for (int at = std::uniform_int_distribution<int>(0, 3)(random); at > 0; --at) {
                std::string value = RandomName(random, false);
                value.push_back('\0');
                attributes["user." + RandomName(random, false)] = value;
            }
        }
        EXPECT_TRUE(xatest::BuildTree(root_, tree, true));
        xatest::TreeAttributes every = tree.attributes;
        every["top"];
        for (const std::string &folder : tree.folders) {
            every[folder];
        }
        return every;
    }

    Decoded RunJSON(const std::vector<std::string> &arguments, const std::string &encoding) {
        xatest::RunOptions options;
        options.cwd = root_;
        xatest::RunResult run = xatest::Run(XATTR_BIN, arguments, options);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        return Decode(run.out, encoding);
    }

    xatest::TempDir dir_{GetParam().base};
    std::string root_;
    bool big_ = false;
};

const unsigned kJSONSeeds[] = {1, 2, 3, 4, 5};

// Every entry of the walk once, in the walk's order, its every attribute with its exact value.
TEST_P(JSONTree, DumpGivesBackEveryByte) {
    for (unsigned seed : kJSONSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        xatest::TreeAttributes every = MakeTree(seed);
        Decoded decoded = RunJSON({"-r", "--json", "--dump", "top"}, "text");
        EXPECT_EQ(decoded.err, "");
        EXPECT_EQ(decoded.entries, every);
        EXPECT_EQ(decoded.order.size(), every.size());
        EXPECT_EQ(decoded.order.front(), "top");
    }
}

// The other printing operations, several at once and in each encoding, give the same.
TEST_P(JSONTree, EveryPrintingOperationAndEncoding) {
    xatest::TreeAttributes every = MakeTree(7);
    for (const char *encoding : {"text", "hex", "base64"}) {
        for (std::vector<std::string> operations :
             std::vector<std::vector<std::string>>{{"-l"},
                                                   {"-lp"},
                                                   {"--dump", "-l"},
                                                   {"-ln", "--dump"},
                                                   {"-g", "user.top", "-gp", "user.top", "-l"}}) {
            SCOPED_TRACE(std::string(encoding) + " " + operations[0]);
            std::vector<std::string> arguments = {"-J", "-r", "-e", encoding};
            arguments.insert(arguments.end(), operations.begin(), operations.end());
            arguments.emplace_back("top");
            Decoded decoded = RunJSON(arguments, encoding);
            EXPECT_EQ(decoded.err, "");
            EXPECT_EQ(decoded.entries, every);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, JSONTree, testing::ValuesIn(xatest::kPlaces), xatest::RowName);

// The lines of single files: what each operation adds, in which order, and what goes to
// standard error instead.
struct LineRow {
    const char *name;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status = 0;
};

void PrintTo(const LineRow &row, std::ostream *os) {
    *os << row.name;
}

const LineRow kLineRows[] = {
    {"ListShowsEmptyValues",
     {"-J", "-l", "f"},
     R"({"file":"f","attributes":[{"name":"user.a","value":"1"},{"name":"user.empty","value":""}]})"
     "\n",
     ""},
    {"MatchFilters",
     {"-J", "-m", "a", "--dump", "f"},
     R"({"file":"f","attributes":[{"name":"user.a","value":"1"}]})"
     "\n",
     ""},
    {"GetFirstThenTheList",
     {"-J", "-l", "-g", "user.empty", "f"},
     R"({"file":"f","attributes":[{"name":"user.empty","value":""},{"name":"user.a","value":"1"}]})"
     "\n",
     ""},
    {"NamesAlone",
     {"-J", "-ln", "f"},
     R"({"file":"f","attributes":[{"name":"user.a"},{"name":"user.empty"}]})"
     "\n",
     ""},
    {"NamesWithValuesShownElsewhere",
     {"-J", "-ln", "-gv", "user.a", "f"},
     R"({"file":"f","attributes":[{"name":"user.a","value":"1"},{"name":"user.empty","value":""}]})"
     "\n",
     ""},
    {"NoAttributes", {"--json", "-l", "bare"}, "{\"file\":\"bare\",\"attributes\":[]}\n", ""},
    {"GetValueOfAnAbsentKey",
     {"-J", "-gv", "user.none", "f", "bare"},
     "{\"file\":\"f\",\"attributes\":[]}\n{\"file\":\"bare\",\"attributes\":[]}\n",
     "xattr: f: user.none: no such attribute\nxattr: bare: user.none: no such attribute\n"},
    {"GetValueHex",
     {"-J", "-e", "hex", "-gv", "user.a", "f"},
     R"({"file":"f","attributes":[{"name":"user.a","value_hex":"31"}]})"
     "\n",
     ""},
    {"MissingFileNotEchoed",
     {"-J", "--strict", "-l", "missing", "bare"},
     "{\"file\":\"bare\",\"attributes\":[]}\n",
     "xattr: @/missing: No such file or directory\n",
     1},
    {"MissingSetDataPathNotEchoed",
     {"-J", "-sd", "user.b", "missing", "bare"},
     "",
     "xattr: @/missing: user.b: No such file or directory\n"},
    {"OperationsThatPrintNothing", {"-J", "-s", "user.b", "2", "bare"}, "", ""},
};

class JSONLines : public testing::TestWithParam<LineRow> {};

TEST_P(JSONLines, Run) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    for (const char *file : {"/f", "/bare"}) {
        std::string path = dir.path() + file;
        close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    ASSERT_TRUE(xatest::SetXattr(dir.path() + "/f", "user.a", "1"));
    ASSERT_TRUE(xatest::SetXattr(dir.path() + "/f", "user.empty", ""));
    xatest::RunOptions options;
    options.cwd = dir.path();
    xatest::RunResult run = xatest::Run(XATTR_BIN, GetParam().arguments, options);
    std::string err = GetParam().err;
    for (size_t at = err.find('@'); at != std::string::npos; at = err.find('@')) {
        err.replace(at, 1, dir.path());
    }
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Files, JSONLines, testing::ValuesIn(kLineRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
