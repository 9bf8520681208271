#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

void XAOutputInit(void) {
    // A reader that goes away (| head) must not end the run half way through the files: the
    // operations go on, and the lost output is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    static char buffer[1 << 16];
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}

void XAOutputFinish(void) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "xattr: standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
    }
}
