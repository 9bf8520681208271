#include "IdbitsTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "ReportParse.h"

namespace {

std::string shown(const char *text) {
    if (text == nullptr) {
        return "(null)";
    }
    std::string result;
    for (const char *p = text; *p != '\0'; ++p) {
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
    out += std::string(2 * depth, ' ') + std::to_string(node->indent) + " [" + shown(node->key) +
           "] [" + shown(node->value) + "]\n";
    for (const ReportNode *child = node->firstChild; child != nullptr; child = child->nextSibling) {
        dumpNode(child, depth + 1, out);
    }
}

} // namespace

ReportNode *ParseText(const std::string &text) {
    ReportNode *root = ReportCreateTree();
    if (!text.empty()) {
        FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        ReportParse(stream, ReportTopNode(root));
        fclose(stream);
    }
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

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "idbits-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::write(const std::string &relative, const std::string &contents) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full.string();
}

std::string TemporaryFolder::makeFolder(const std::string &relative) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full);
    return full.string();
}

void TemporaryFolder::link(const std::string &relative, const std::string &target) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::filesystem::create_symlink(target, full);
}

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &arguments,
                         const std::string &stdinText) {
    TemporaryFolder scratch;
    std::string inPath = scratch.write("stdin", stdinText);
    std::string outPath = scratch.path() + "/stdout";
    std::string errPath = scratch.path() + "/stderr";
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return ProgramResult{ReadWholeFile(outPath), ReadWholeFile(errPath),
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
