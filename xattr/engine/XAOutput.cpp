#include "engine/XAOutput.h"

#include <unistd.h>

#include <cstdio>

void XAOutputInit(void) {
    static char buffer[1 << 16];
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}
