/*
 * Answers from isatty and errno alone, without touching a stdio stream.
 */
#include "platform/XAPlatformStreams.h"

#include <unistd.h>

#include <cerrno>

bool XAPlatformIsTerminal(int descriptor) {
    return isatty(descriptor) != 0;
}

int XAPlatformWriteError() {
    return errno != 0 ? errno : EIO;
}
