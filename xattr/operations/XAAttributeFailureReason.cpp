#include "operations/XAAttributeFailureReason.h"

#include <cerrno>
#include <cstring>

// The system's longest attribute name, in bytes, namespace prefix included.
static constexpr size_t XAAttributeNameMax = 255;

const char *XAAttributeFailurePhrase(int error, const char *name) {
    switch (error) {
    case E2BIG:
        return "value is larger than the kernel allows (64 KiB)";
    case ENOSPC:
        // Also what a full disk says; ext4 keeps the attributes of a file in one block.
        return "no room for it on this file system (ext4 keeps about 4 KB of attributes per "
               "file)";
    case ERANGE:
        // A call on a name of acceptable length gives ERANGE only when a buffer was too small.
        return XAAttributeNameLengthPhrase(name);
    default:
        break;
    }
    return nullptr;
}

XAOutcome XAAttributeFailure(int error, const char *name) {
    const char *phrase = XAAttributeFailurePhrase(error, name);
    return phrase != nullptr ? XAOutcome::Refused(phrase) : XAOutcome::Refusal(error);
}

const char *XAAttributeNameLengthPhrase(const char *name) {
    if (name != nullptr && std::strlen(name) > XAAttributeNameMax) {
        return "name is longer than 255 bytes";
    }
    return nullptr;
}

XAOutcome XANameListFailure(int error) {
    // What the listing call says when a file's names take more than the most it hands out.
    if (error == E2BIG) {
        return XAOutcome::Refused("name list is larger than the kernel allows (64 KiB)");
    }
    return XAOutcome::Refusal(error);
}
