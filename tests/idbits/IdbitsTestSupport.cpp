/*
 * Turns report text into trees and trees back into text that a test can compare, and runs the
 * idbits code either as a separate program or by a direct call. Trees come from the parser or are
 * put together from heap nodes, and the caller owns the root in both cases. Dumps and descriptions
 * pass keys and values through one helper, so a missing text looks the same in both. Folder work
 * is handed on to the shared temporary folder object.
 */
#include "IdbitsTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "IdbitsMain.h"
#include "ReportParse.h"
#include "support/XAProgramRun.h"

namespace {

std::string shown(const char *text) {
    if (text == nullptr) {
        return "(null)";
    }
    std::string result;
    for (const char *p = text; *p != '\0'; ++p) {
        // Carriage returns and tabs are spelled out because they would be hard to see in a failed
        // comparison; a value of 1 and a carriage return shows as the three characters 1\r. Other
        // characters, a backslash included, pass unchanged.
        if (*p == '\r') {
            result += "\\r";
        } else if (*p == '\t') {
            result += "\\t";
        } else {
            result += *p;
        }
    }
    return result;
}

void dumpNode(const ReportNode *node, int depth, std::string &out) {
    // The leading spaces come from the depth in the tree, the number from the node's stored
    // indent, so the two can differ: key B, value 1, at depth 2 with indent 1 gives "    1 [B]
    // [1]".
    out += std::string(size_t{2} * depth, ' ') + std::to_string(node->indent) + " [" +
           shown(node->key) + "] [" + shown(node->value) + "]\n";
    for (const ReportNode *child = node->firstChild; child != nullptr; child = child->nextSibling) {
        dumpNode(child, depth + 1, out);
    }
}

} // namespace

ReportNode *ParseText(const std::string &text) {
    ReportNode *root = ReportCreateTree();
    // fmemopen may refuse a buffer of size zero, so an empty text skips parsing and leaves just
    // the root and top node.
    if (!text.empty()) {
        // The cast is sound because mode "r" never writes to the buffer.
        FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        ReportParse(stream, ReportTopNode(root));
        fclose(stream);
    }
    return root;
}

ReportNode *CreateNodeByHand(const char *key, const char *value, int indent) {
    ReportNode *node = ReportCreateNode();
    if (node != nullptr) {
        node->key = ReportCopyString(key);
        node->value = ReportCopyString(value);
        node->indent = indent;
    }
    return node;
}

ReportNode *CreateTreeByHand() {
    ReportNode *root = CreateNodeByHand("root", "root");
    ReportNode *top = CreateNodeByHand("top", "top");
    // Both nodes are checked before they are linked: until then neither owns the other, so each is
    // freed on its own, whichever part is missing.
    for (ReportNode *node : {root, top}) {
        if (node == nullptr || node->key == nullptr || node->value == nullptr) {
            ReportFreeSubtree(root);
            ReportFreeSubtree(top);
            return nullptr;
        }
    }
    ReportAppendChild(root, top);
    return root;
}

std::string DumpTree(const ReportNode *root) {
    std::string out;
    if (root != nullptr) {
        dumpNode(root, 0, out);
    }
    return out;
}

std::string DescribeNode(const ReportNode *node) {
    if (node == nullptr) {
        return "none";
    }
    // Appended piece by piece: prepending to a temporary ("[" + string) makes g++ 12 at -O3 warn
    // falsely about overlapping copies (-Wrestrict).
    std::string described = "[";
    described += shown(node->key);
    described += "] [";
    described += shown(node->value);
    described += "]";
    return described;
}

ReportNode *FindNode(ReportNode *root, const std::string &key, const std::string &value) {
    if (root == nullptr) {
        return nullptr;
    }
    // The null checks come first because comparing a std::string with a null pointer is undefined;
    // a node lacking either text never matches, though its children are still searched.
    if (root->key != nullptr && root->value != nullptr && key == root->key &&
        value == root->value) {
        return root;
    }
    for (ReportNode *child = root->firstChild; child != nullptr; child = child->nextSibling) {
        if (ReportNode *found = FindNode(child, key, value)) {
            return found;
        }
    }
    return nullptr;
}

// Under the system's temporary folder, as the tests have always made theirs.
TemporaryFolder::TemporaryFolder()
    : folder_(std::filesystem::temp_directory_path().string(), "idbits-test") {
    if (!folder_.ok()) {
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    }
}

std::string TemporaryFolder::write(const std::string &relative, const std::string &contents) const {
    return folder_.file(relative, contents);
}

std::string TemporaryFolder::makeFolder(const std::string &relative) const {
    return folder_.folder(relative);
}

void TemporaryFolder::link(const std::string &relative, const std::string &target) const {
    folder_.link(relative, target);
}

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &arguments,
                         const std::string &stdinText) {
    xatest::RunOptions options;
    options.input = stdinText;
    // Statuses 0 to 127 pass through unchanged, while 139 (128 + 11) becomes -1.
    xatest::RunResult run = xatest::Run(path, arguments, options);
    // A run ended by a signal (128 + its number) or killed did not exit normally.
    return ProgramResult{run.out, run.err, run.status >= 0 && run.status < 128 ? run.status : -1};
}

int CallIdbitsMain(std::vector<std::string> arguments, const IdbitsMachine &machine, FILE *out,
                   FILE *err) {
    // The name goes in before any pointer is taken, since inserting moves the strings. The
    // by-value vector keeps them writable and alive during the call.
    arguments.insert(arguments.begin(), "idbits");
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    // The closing null is not counted in argc: one argument gives argc 2 and three entries in
    // argv.
    argv.push_back(nullptr);
    return IdbitsMain(static_cast<int>(arguments.size()), argv.data(), machine, out, err);
}
