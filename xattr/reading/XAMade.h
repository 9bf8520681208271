// An object that a call makes, with the outcome of the making: the companion of a Create or
// Copy function whose caller must tell why nothing was made.
#pragma once

#include <utility>

#include "platform/XAOutcome.h"
#include "runtime/CFRef.h"

template <typename T> struct XAMade {
    CFRef<T> object; // set exactly when outcome is done
    XAOutcome outcome;

    static XAMade Done(CFRef<T> object) { return {std::move(object), {}}; }
    // Nothing made, for why; a made object that is not had means memory failed.
    static XAMade Not(XAOutcome why) { return {CFRef<T>(), why}; }
    // object (an owned reference, or NULL when memory failed) as made.
    static XAMade Adopting(T object) {
        if (object == nullptr) {
            return Not(XAOutcome::OutOfMemory());
        }
        return Done(CFRef<T>::adopt(object));
    }
    bool done() const { return outcome.done(); }
};
