// The reason shown when the system refuses an attribute call, in words that say what happened
// where the system's own text does not.
#pragma once

#include "platform/XAOutcome.h"

// The reason for error (an errno value) from a call on the attribute called name, in plain words
// where the system's text says too little: the limits of the value's size, the file system's
// room and the name's length. A text that lives for the whole run, or NULL for the others.
const char *XAAttributeFailurePhrase(int error, const char *name);
// The failure, for its report: refused with XAAttributeFailurePhrase, or else the system's error
// as it is.
XAOutcome XAAttributeFailure(int error, const char *name);
// The phrase for an attribute name that no file can have, being longer than the system takes
// ("name is longer than 255 bytes"), or NULL for a name of acceptable length.
const char *XAAttributeNameLengthPhrase(const char *name);
// The failure of the call that reads a file's name list with error: refused in plain words for a
// list longer than the kernel hands out, else the system's error as it is.
XAOutcome XANameListFailure(int error);
