// xattr: reads, writes, copies, deletes and lists extended attributes of files.
#include "engine/XAJob.h"
#include "engine/XARegisterClasses.h"
#include "engine/XAUsage.h"
#include "runtime/CFAllocator.h"

int main(int argc, char *argv[]) {
    XARegisterClasses();
    XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, argc, argv);
    if (job != nullptr) {
        XAJobRun(job);
        CFRelease(job);
    } else {
        XAPrintUsage();
    }
    return 0;
}
