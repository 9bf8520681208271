// The calls on folders that the floors above make, each with its outcome as the calls on files
// give it (platform/XAPlatformFiles.h): Done, or the system's refusal with the saved errno.
#pragma once

#include <cstddef>

#include "platform/XAOutcome.h"

// Reads the next records of the folder open as descriptor into buffer (capacity bytes), as
// struct dirent64 one after the other: *length bytes of them, 0 when all have been read.
XAOutcome XAPlatformReadFolder(int descriptor, void *buffer, size_t capacity, size_t *length);
// The path of the current folder into buffer (size bytes), NUL-terminated; the refusal ERANGE
// when it takes more than size.
XAOutcome XAPlatformCurrentFolder(char *buffer, size_t size);
// Raises this process's soft limit of open descriptors as far as its hard limit allows, so that
// a walk that holds one a level goes as deep as it may; a limit that cannot be raised stays.
void XAPlatformRaiseDescriptorLimit();
