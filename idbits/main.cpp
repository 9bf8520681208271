// idbits: prints the serial number of the disk holding the root file system, its 14-character
// form and seven identity words.
#include <csignal>
#include <cstdio>

#include "IdbitsLinuxMachine.h"
#include "IdbitsMain.h"

int main(int argc, char **argv) {
    // Output that cannot be written (a reader gone, a file past its size limit) is a failed
    // write to report, not a signal that ends the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    IdbitsLinuxMachine machine("/");
    return IdbitsMain(argc, argv, machine, stdout, stderr);
}
