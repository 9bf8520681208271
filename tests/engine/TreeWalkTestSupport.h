// Walks recorded as lines, for the tree-walk tests: one line per entry ("D a/b" for a directory,
// "F" a regular file, "L" a link, "S" anything else) and per problem ("! a/b: reason"), in the
// order the walk gave them, with the temporary folder left off the front of each path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/XATreeWalk.h"

namespace xatest {

struct WalkOptions {
    bool followTopLink = true;
    // Called for each entry after it is recorded (to change the tree while the walk runs).
    std::function<void(const XATreeWalkEntry &)> onEntry;
    // Records a line whenever the descriptors open at an entry are not those of the folders on
    // the way down (and the entry's own, for a folder the walk opened).
    bool checkDescriptors = false;
    // The walk ends once this many lines are recorded (0: never).
    size_t endAfter = 0;
};

struct WalkRecord {
    std::vector<std::string> lines;
    XAOutcome outcome;
};

// Walks top with walker, stripping prefix + "/" from the front of every path. Every entry is
// also checked against what its folder holds (its name, its path's length, its descriptor), and a
// line starting "? " says what did not hold.
WalkRecord RecordWalk(XATreeWalk &walker, const std::string &top, const std::string &prefix,
                      const WalkOptions &options = {});

// The descriptors open in this process.
int OpenDescriptorCount();
// Lowers the soft limit of open descriptors and takes all but spare of the free ones (for good:
// for a child process), so that exactly spare more can be opened.
void LimitFreeDescriptors(int spare);
// The bytes the heap has handed out and not taken back.
size_t LiveHeapBytes();

// What a child process made of a walk: its lines, or the reason it skipped.
struct ChildWalk {
    bool skipped = false;
    std::string skipReason;
    std::vector<std::string> lines;
};

// Runs body in a child process, which hands its lines (or a reason to skip, when it sets
// *skipReason) back through a pipe; a child that ends other than normally is a failed test.
ChildWalk InChild(const std::function<std::vector<std::string>(std::string *skipReason)> &body);

} // namespace xatest
