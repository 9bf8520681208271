// The attribute names that a list of shell patterns lets through (--match), matched byte by byte
// as in the C locale, whatever locale the process or its environment has.
#pragma once

#include <locale.h>

#include "platform/XAOutcome.h"
#include "runtime/XAGrowableArray.h"

class XANamePatterns {
  public:
    XANamePatterns() = default;
    ~XANamePatterns();
    XANamePatterns(const XANamePatterns &) = delete;
    XANamePatterns &operator=(const XANamePatterns &) = delete;

    // Adds a pattern, which is borrowed and must outlive the list (a command-line argument
    // does); "-" stands for every name. Done, or OutOfMemory with the list as it was.
    XAOutcome add(const char *pattern);
    // Whether no pattern was added: the list then filters nothing, and callers choose a default.
    bool empty() const { return patterns_.count() == 0; }
    // Whether name, as the system lists it, matches any pattern (fnmatch without flags): as it
    // is, or without a leading "user." for a pattern that does not begin with a namespace
    // (user., trusted., security., system.); true for every name when the list is empty.
    bool matches(const char *name) const;

  private:
    XAGrowableArray<const char *> patterns_;
    bool everyName_ = false;
    locale_t bytewise_ = nullptr;
};
