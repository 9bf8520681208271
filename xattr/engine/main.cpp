// xattr: reads, writes, copies, deletes and lists extended attributes of files.
#include <cerrno>

#include "engine/XAJob.h"
#include "engine/XAOutput.h"
#include "engine/XARegisterClasses.h"
#include "engine/XAUsage.h"
#include "runtime/CFAllocator.h"

int main(int argc, char *argv[]) {
    XAOutputInit();
    XARegisterClasses();
    errno = 0;
    XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, argc, argv);
    if (job != nullptr) {
        XAJobRun(job);
        CFRelease(job);
    } else if (errno != ENOMEM) {
        // A job that could not be made for memory has been reported; the command line was fine.
        XAPrintUsage();
    }
    XAOutputFinish();
    return 0;
}
