// xattr: reads, writes, copies, deletes and lists extended attributes of files.
#include "engine/XAHelpOption.h"
#include "engine/XAJob.h"
#include "engine/XAOutput.h"
#include "engine/XARegisterClasses.h"
#include "engine/XAUsage.h"
#include "operations/XAOptionTable.h"
#include "runtime/CFAllocator.h"

int main(int argc, char *argv[]) {
    XAOutput output = XAOutput::ForStandardStreams();
    const XAJobSetup setup = {XAOptionTableRows(), &output};
    if (!XAPrintHelpOrVersion(output, setup.rows, argc, argv)) {
        // Skipped when help or version output was all that was asked for; otherwise it runs before
        // the job is made.
        XARegisterClasses();
        XAMade<XAJobRef> made = XAJobMakeWithArguments(kCFAllocatorDefault, setup, argc, argv);
        if (made.done()) {
            XAJobRun(made.object.get());
            // The job was lent output through setup, so it is released before finish() is called
            // on it.
            made.object.reset();
        } else if (!made.outcome.outOfMemory()) {
            // Running out of memory says nothing about the arguments, so usage is not shown for
            // it.
            XAPrintUsage(output);
        }
    }
    output.finish();
    return 0;
}
