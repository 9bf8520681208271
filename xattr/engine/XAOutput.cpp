#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void XAOutputInit(void) {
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
