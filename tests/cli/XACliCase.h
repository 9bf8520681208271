// Table rows for end-to-end runs of xattr: attributes prepared on files in a fresh folder, the
// arguments, and the exact standard output, standard error and exit status expected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "support/XATableRows.h"

namespace xatest {

struct Attr {
    std::string file;
    std::string name;
    std::string value;
};

struct CliCase {
    const char *name;
    std::vector<std::string> files;     // made empty in the folder before the run
    std::vector<Attr> attributes;       // set on those files before the run
    std::vector<std::string> arguments; // "$D" stands for the folder's path
    std::string out;                    // "$D" likewise
    std::string err;
    int status = 0;
    bool unorderedLines = false; // attribute lines may come in any order within each header
};

inline std::string Expand(std::string text, const std::string &dir) {
    for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at)) {
        text.replace(at, 2, dir);
        at += dir.size();
    }
    return text;
}

// Sorts the lines of each block that follows a header line (a line not starting with a tab
// and not of the form name=value), so that the listing order of the filesystem does not matter.
inline std::string SortAttributeLines(const std::string &text, const std::string &dir) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::vector<std::string> block;
    auto flush = [&] {
        std::sort(block.begin(), block.end());
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
    };
    for (std::string line; std::getline(in, line);) {
        bool header =
            line.rfind(dir, 0) == 0 || (line[0] != '\t' && line.find('=') == std::string::npos);
        if (header) {
            flush();
            out.push_back(line);
        } else {
            block.push_back(line);
        }
    }
    flush();
    std::string joined;
    for (auto &line : out) {
        joined += line + "\n";
    }
    return joined;
}

inline std::string XAttrUsage() {
    return "usage: xattr <operation [options]> <files>\n"
           "       operations: --set --set-data --copy --delete --list --list-parseable\n\n"
           "            --set: [-s]  key value\n"
           "                   specify a key/value attribute pair\n\n"
           "       --set-data: [-sd] key path\n"
           "                   specify a key/value attribute pair\n"
           "                   the value is the data located at \"path\"\n"
           "                   the data has a maximum allowable size of 4K\n\n"
           "           --copy: [-c]  key path\n"
           "                   copy a key/value attribute pair from \"path\"\n\n"
           "         --delete: [-d -rm] key\n"
           "                   delete a key/value attribute pair\n\n"
           "           --list: [-l]  list all key/value attribute pairs\n\n"
           " --list-parseable: [-lp] list all key/value attribute pairs in a parseable format\n\n"
           "            --get: [-g]  print key/value pair\n\n"
           "  --get-parseable: [-gp] print key/value pair in a parseable format\n\n";
}

// What --help prints: the usage text, then a line for each option beyond it.
inline std::string XAttrHelp() {
    return XAttrUsage() +
           "      --get-value: [-gv] key  write the value's bytes exactly, nothing added\n"
           "           --dump:       write the attributes as a dump, last of all\n"
           "     --list-names: [-ln] list the attribute names alone\n"
           "       --copy-all: [-ca] path  copy every attribute of \"path\" (user. ones without "
           "-m)\n"
           "     --delete-all: [-da] delete every attribute (user. ones without -m)\n"
           "        --restore:       dump  set the attributes a dump holds (-: standard input)\n"
           "           --root:       dir  restore below dir and nowhere else (with --restore)\n"
           "          --match: [-m]  pattern  only the names that match (-: every name)\n"
           "       --encoding: [-e]  text|hex|base64  how values are written and read\n"
           "      --recursive: [-r]  also every file below each directory, links not followed\n"
           " --no-dereference: [-nd] act on symbolic links themselves\n"
           "         --strict:       exit 1 after any message, 2 for an unusable command line\n"
           "           --json: [-J]  one JSON line a file instead of the printed text\n";
}

// Prepares the folder, runs the row and compares all three results byte for byte.
inline void RunCliCase(const CliCase &row, const std::string &base = "/tmp") {
    TempDir dir(base);
    ASSERT_TRUE(dir.ok());
    if (!row.attributes.empty()) {
        XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    }
    for (const auto &file : row.files) {
        dir.file(file);
    }
    for (const auto &attr : row.attributes) {
        ASSERT_TRUE(SetXattr(dir / attr.file, attr.name, attr.value)) << attr.name;
    }
    std::vector<std::string> arguments;
    for (const auto &argument : row.arguments) {
        arguments.push_back(Expand(argument, dir.path()));
    }
    RunResult result = Run(XATTR_BIN, arguments, dir.path());
    std::string expectedOut = Expand(row.out, dir.path());
    if (row.unorderedLines) {
        EXPECT_EQ(SortAttributeLines(result.out, dir.path()),
                  SortAttributeLines(expectedOut, dir.path()));
    } else {
        EXPECT_EQ(result.out, expectedOut);
    }
    EXPECT_EQ(result.err, Expand(row.err, dir.path()));
    EXPECT_EQ(result.status, row.status);
}

// Rows print as their name in failure messages.
inline void PrintTo(const CliCase &row, std::ostream *os) {
    *os << row.name;
}

// The name generator of the tables, under the name the end-to-end files first used.
inline constexpr RowNamer CaseName = RowName;

} // namespace xatest
