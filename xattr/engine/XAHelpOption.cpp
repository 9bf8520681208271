#include "engine/XAHelpOption.h"

#include <cstring>

#include "engine/XAOutput.h"
#include "engine/XAUsage.h"

bool XAPrintHelpOrVersion(int argc, const char *const argv[]) {
    if (argc != 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        XAPrintUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        XAOutputPrint(XAOutputStream::Results, "xattr %s\n", XA_VERSION);
        return true;
    }
    return false;
}
