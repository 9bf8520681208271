// The outcome of a call whose caller must tell its cases apart: done, nothing there, empty,
// failed (with the errno saved the moment the call failed), refused for a reason of our own, or
// out of memory. Returned, alone or with what a call made (reading/XAMade.h), in place of a
// global errno that the next call may overwrite.
#pragma once

#include <cerrno>
#include <cstring>

enum class XAOutcomeKind {
    Done,
    Absent,      // there is no such thing (a missing attribute)
    Empty,       // it is there and holds nothing
    Failed,      // a system call failed; error holds its errno
    Refused,     // our own rule said no; phrase says why
    OutOfMemory, // memory could not be had
};

struct XAOutcome {
    XAOutcomeKind kind = XAOutcomeKind::Done;
    int error = 0;                // the saved errno, for Failed
    const char *phrase = nullptr; // a text that lives for the whole run, for Refused

    static XAOutcome Done() { return {}; }
    static XAOutcome Absent() { return {XAOutcomeKind::Absent}; }
    static XAOutcome Empty() { return {XAOutcomeKind::Empty}; }
    static XAOutcome OutOfMemory() { return {XAOutcomeKind::OutOfMemory}; }
    static XAOutcome Refused(const char *phrase) { return {XAOutcomeKind::Refused, 0, phrase}; }
    // The failure of a call with its errno; ENOMEM is memory that could not be had.
    static XAOutcome Failed(int error) { return error == ENOMEM ? OutOfMemory() : Refusal(error); }
    // The failure of a call that changes or reaches a file, with its errno as it is: the system
    // refused, whatever it says, and its own text tells why.
    static XAOutcome Refusal(int error) { return XAOutcome{XAOutcomeKind::Failed, error}; }

    bool done() const { return kind == XAOutcomeKind::Done; }
    bool outOfMemory() const { return kind == XAOutcomeKind::OutOfMemory; }

    // The reason in a few words, for a message written at once: the phrase, the errno's text or
    // "out of memory".
    const char *reason() const {
        switch (kind) {
        case XAOutcomeKind::Done:
            return "done";
        case XAOutcomeKind::Absent:
            return "absent";
        case XAOutcomeKind::Empty:
            return "empty";
        case XAOutcomeKind::Failed:
            return std::strerror(error);
        case XAOutcomeKind::Refused:
            return phrase;
        case XAOutcomeKind::OutOfMemory:
            break;
        }
        return "out of memory";
    }
};
