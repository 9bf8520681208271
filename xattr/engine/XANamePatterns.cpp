// Name patterns: fnmatch under a C locale of their own, so that "?" is one byte and a byte that
// is not UTF-8 is a byte like any other, even in a process that has set another locale.
#include "engine/XANamePatterns.h"

#include <fnmatch.h>

#include <cstring>

#include "platform/XAPlatformLocale.h"

// The namespace that a bare pattern is also tried without, as names typed without one are taken
// in it.
static const char XAUserPrefix[] = "user.";

// Whether pattern begins with a namespace of its own: it then means the name as listed only.
static bool XAPatternNamesNamespace(const char *pattern) {
    for (const char *prefix : {"user.", "trusted.", "security.", "system."}) {
        if (std::strncmp(pattern, prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

XANamePatterns::~XANamePatterns() {
    if (bytewise_ != nullptr) {
        freelocale(bytewise_);
    }
}

XAOutcome XANamePatterns::add(const char *pattern) {
    if (bytewise_ == nullptr) {
        const XAOutcome made = XAPlatformNewLocale(LC_ALL_MASK, "C", &bytewise_);
        if (!made.done()) {
            return XAOutcome::Failed(made.error);
        }
    }
    if (!patterns_.append(pattern)) {
        return XAOutcome::OutOfMemory();
    }
    everyName_ = everyName_ || std::strcmp(pattern, "-") == 0;
    return XAOutcome::Done();
}

bool XANamePatterns::matches(const char *name) const {
    if (everyName_ || empty()) {
        return true;
    }
    size_t prefixLength = sizeof XAUserPrefix - 1;
    const char *bare =
        std::strncmp(name, XAUserPrefix, prefixLength) == 0 ? name + prefixLength : nullptr;
    locale_t previous = uselocale(bytewise_);
    bool matched = false;
    for (size_t index = 0; index < patterns_.count() && !matched; ++index) {
        const char *pattern = patterns_[index];
        matched = fnmatch(pattern, name, 0) == 0 ||
                  (bare != nullptr && !XAPatternNamesNamespace(pattern) &&
                   fnmatch(pattern, bare, 0) == 0);
    }
    uselocale(previous);
    return matched;
}
