#include "IdbitsAnswer.h"

#include <cstdlib>
#include <cstring>

#include "IdbitsIdentity.h"
#include "IdbitsSerial.h"

IdbitsFinding IdbitsReadSerial(IdbitsStream *stream, const char *deviceName) {
    ReportNode *root = ReportCreateTree();
    ReportParseOutcome parse = ReportParseLines(stream->file, ReportTopNode(root), stream->lines);
    IdbitsCloseStream(stream);
    IdbitsFinding finding = IdbitsFindSerial(root, deviceName);
    ReportFreeTree(root);
    finding.readError = parse.readError;
    finding.outOfMemory = finding.outOfMemory || parse.outOfMemory;
    return finding;
}

int IdbitsPrintAnswer(IdbitsFinding *finding, const char *source, IdbitsOutput &output) {
    char *serial = finding->serial;
    finding->serial = nullptr;
    // A report read only in part, or a tree that lost lines or a search that could not compare
    // a key for want of memory, may give a wrong serial: no answer then, rather than a wrong one.
    if (finding->readError != 0 || finding->outOfMemory) {
        free(serial);
        if (finding->readError != 0) {
            output.say("%s: %s", source, strerror(finding->readError));
        } else {
            output.say("out of memory");
        }
        return 1;
    }
    IdbitsIdentity identity = IdbitsMakeIdentity(serial);
    IdbitsPrintIdentity(output, serial, identity);
    free(serial);
    return output.finish();
}
