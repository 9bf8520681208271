// xattr: reads, writes, copies, deletes and lists extended attributes of files.
#include "engine/XAHelpOption.h"
#include "engine/XAJob.h"
#include "engine/XAOutput.h"
#include "engine/XARegisterClasses.h"
#include "engine/XAUsage.h"
#include "runtime/CFAllocator.h"

int main(int argc, char *argv[]) {
    XAOutputInit();
    if (XAPrintHelpOrVersion(argc, argv)) {
        XAOutputFinish();
        return 0;
    }
    XARegisterClasses();
    Boolean outOfMemory = false;
    XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, argc, argv, &outOfMemory);
    if (job != nullptr) {
        XAJobRun(job);
        CFRelease(job);
    } else if (!outOfMemory) {
        XAPrintUsage();
    }
    XAOutputFinish();
    return 0;
}
