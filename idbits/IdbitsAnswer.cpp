#include "IdbitsAnswer.h"

#include <cerrno>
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

int IdbitsPrintAnswer(IdbitsFinding *finding, const char *source, FILE *out, FILE *err) {
    char *serial = finding->serial;
    finding->serial = nullptr;
    // A report read only in part, or a tree that lost lines or a search that could not compare
    // a key for want of memory, may give a wrong serial: no answer then, rather than a wrong one.
    if (finding->readError != 0 || finding->outOfMemory) {
        free(serial);
        if (finding->readError != 0) {
            fprintf(err, "idbits: %s: %s\n", source, strerror(finding->readError));
        } else {
            fprintf(err, "idbits: out of memory\n");
        }
        return 1;
    }
    IdbitsIdentity identity = IdbitsMakeIdentity(serial);
    IdbitsPrintIdentity(out, serial, identity);
    free(serial);
    return IdbitsFinishOutput(out, err);
}

int IdbitsFinishOutput(FILE *out, FILE *err) {
    // Lines that could not be written (a full disk, a closed pipe) are no answer either. A
    // reader that went away hears nothing more.
    errno = 0;
    if (fflush(out) != 0 || ferror(out) != 0) {
        if (errno != EPIPE) {
            fprintf(err, "idbits: standard output: %s\n",
                    errno != 0 ? strerror(errno) : "write error");
        }
        return 1;
    }
    return 0;
}
