// The table of options against the two texts that name the options outside the program: the bash
// completion, which must offer every spelling with its operand count, and the usage text, which
// must name every spelling of the eight original options but the two it leaves out, and the help
// text, which names the rest.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "operations/XAOptionTable.h"

namespace {

// The spellings the usage text does not name, though the program accepts them.
const std::set<std::string> kUnnamedInUsage = {"-ls", "-lsp"};

std::map<std::string, int> TableOperands() {
    std::map<std::string, int> operands;
    for (const XAOptionRow &option : XAOptionTableRows()) {
        for (const char *spelling : option.spellings) {
            if (spelling == nullptr) {
                break;
            }
            EXPECT_TRUE(operands.emplace(spelling, option.operands).second)
                << spelling << " selects two rows";
        }
    }
    return operands;
}

std::string CompletionScript() {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../completion/xattr.bash");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Words(const std::string &text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;) {
        words.insert(word);
    }
    return words;
}

// The words of the completion's options="..." list.
std::set<std::string> CompletionOptions(const std::string &script) {
    const std::string start = "options=\"";
    size_t from = script.find(start);
    if (from == std::string::npos) {
        return {};
    }
    from += start.size();
    return Words(script.substr(from, script.find('"', from) - from));
}

// The operand counts of _xattr_operand_count: lines "a | b | c) echo N ;;".
std::map<std::string, int> CompletionOperands(const std::string &script) {
    std::map<std::string, int> operands;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        size_t echo = line.find(") echo ");
        if (echo == std::string::npos) {
            continue;
        }
        const int count = std::stoi(line.substr(echo + 7));
        std::string spellings = line.substr(0, echo);
        for (char &c : spellings) {
            c = c == '|' ? ' ' : c;
        }
        for (const std::string &spelling : Words(spellings)) {
            operands[spelling] = count;
        }
    }
    return operands;
}

TEST(OptionTable, CompletionOffersEverySpellingWithItsOperands) {
    const std::map<std::string, int> table = TableOperands();
    const std::string script = CompletionScript();
    ASSERT_FALSE(script.empty());
    std::set<std::string> spellings;
    for (const auto &[spelling, count] : table) {
        spellings.insert(spelling);
    }
    EXPECT_EQ(CompletionOptions(script), spellings);
    EXPECT_EQ(CompletionOperands(script), table);
}

// The words of what the program prints for arguments, without brackets and colons.
std::set<std::string> PrintedWords(const std::vector<std::string> &arguments) {
    xatest::TempDir dir;
    EXPECT_TRUE(dir.ok());
    std::string text = xatest::Run(XATTR_BIN, arguments, dir.path()).out;
    EXPECT_FALSE(text.empty());
    for (char &c : text) {
        c = c == '[' || c == ']' || c == ':' ? ' ' : c;
    }
    return Words(text);
}

// The usage text names the eight original options and nothing else; the help text adds a line for
// each row beyond them, which names its spellings.
TEST(OptionTable, UsageNamesEverySpellingButTheTwoItLeavesOut) {
    const std::set<std::string> usage = PrintedWords({});
    const std::set<std::string> help = PrintedWords({"--help"});
    for (const XAOptionRow &row : XAOptionTableRows()) {
        for (const char *spelling : row.spellings) {
            if (spelling == nullptr) {
                break;
            }
            const bool inUsage = row.help == nullptr && kUnnamedInUsage.count(spelling) == 0;
            EXPECT_EQ(usage.count(spelling), inUsage ? 1U : 0U) << spelling;
            EXPECT_EQ(help.count(spelling), inUsage || row.help != nullptr ? 1U : 0U) << spelling;
        }
    }
}

} // namespace
