// idbits: prints the serial number of the disk holding the root file system, its 14-character
// form and seven identity words.
#include <cstdio>

#include "IdbitsMain.h"

int main(int argc, char **argv) {
    return IdbitsMain(argc, argv, "/", stdout, stderr);
}
