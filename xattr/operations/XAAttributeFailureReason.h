// The reason shown when the system refuses an attribute call, in words that say what happened
// where the system's own text does not.
#pragma once

// The reason for error (an errno value) from a call on the attribute called name: the limits of
// the value's size, the file system's room and the name's length in plain words, otherwise the
// system's text (valid until the next strerror call).
const char *XAAttributeFailureReason(int error, const char *name);
