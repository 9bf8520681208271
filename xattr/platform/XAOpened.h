// What an open gives the floors above: a descriptor, or -1 and the system's refusal with the
// errno saved the moment the call failed.
#pragma once

#include <cerrno>

#include "platform/XAOutcome.h"

struct XAOpened {
    int descriptor = -1;
    XAOutcome outcome; // Done, or the refusal (XAOutcome::Refusal) with the call's errno

    // What a call that returned descriptor gave; read right after the call, while errno is its.
    static XAOpened Of(int descriptor) {
        return descriptor >= 0 ? XAOpened{descriptor, XAOutcome::Done()}
                               : XAOpened{-1, XAOutcome::Refusal(errno)};
    }
    bool done() const { return outcome.done(); }
};
