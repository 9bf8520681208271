// Helpers shared by the idbits tests: parsing a text, showing a tree, temporary folders and
// running the built program.
#pragma once

#include <string>
#include <vector>

#include <cstdio>

#include "IdbitsMachine.h"
#include "ReportNode.h"
#include "support/XATempDir.h"

// Parses text into a fresh tree (root and top node), as the program does with a stream.
ReportNode *ParseText(const std::string &text);

// A node made by hand, as a caller without the parser makes one: ReportCreateNode with heap
// copies of key and value (ReportCopyString). Null when the node cannot be had; a text whose
// copy cannot be had stays null.
ReportNode *CreateNodeByHand(const char *key, const char *value, int indent = 0);

// A root ("root": "root") and its top node ("top": "top") made by hand in that way, with
// ReportAppendChild: six allocations, the root's node, key and value, then the top's. Null
// when any of them cannot be had.
ReportNode *CreateTreeByHand();

// One line per node in pre-order, two spaces per level: "<indent> [<key>] [<value>]", with a
// carriage return shown as \r, a tab as \t and a missing text as (null).
std::string DumpTree(const ReportNode *root);

// The "[key] [value]" of a node, or "none" for null.
std::string DescribeNode(const ReportNode *node);

// The first node in pre-order with exactly this key and value, or null.
ReportNode *FindNode(ReportNode *root, const std::string &key, const std::string &value);

// A fresh folder under the system's temporary folder, removed with all it holds when the
// object goes: the shared xatest::TempDir, here a failure to make it throws.
class TemporaryFolder {
  public:
    TemporaryFolder();

    const std::string &path() const { return folder_.path(); }
    // Writes a file below the folder (making its folders) and returns its full path.
    std::string write(const std::string &relative, const std::string &contents) const;
    // Makes a folder below the folder, with its parents, and returns its full path.
    std::string makeFolder(const std::string &relative) const;
    // Makes a symbolic link at relative that points at target (taken as is).
    void link(const std::string &relative, const std::string &target) const;

  private:
    xatest::TempDir folder_;
};

struct ProgramResult {
    std::string out;
    std::string err;
    int status; // exit status, or -1 when the program did not exit normally
};

// Runs the program at path with the arguments, feeding stdinText on its standard input (the
// shared runner of support/XAProgramRun.h).
ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &arguments,
                         const std::string &stdinText = "");

// Calls the program's own IdbitsMain with "idbits" and the arguments, live mode on machine.
int CallIdbitsMain(std::vector<std::string> arguments, const IdbitsMachine &machine, FILE *out,
                   FILE *err);

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);
