#include "IdbitsAnswer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "IdbitsIdentity.h"
#include "IdbitsSerial.h"
#include "ReportParse.h"

char *IdbitsCopySerialOfStream(IdbitsStream *stream, const char *deviceName) {
    ReportNode *root = ReportCreateTree();
    ReportParse(stream->file, ReportTopNode(root));
    IdbitsCloseStream(stream);
    char *serial = IdbitsCopySerial(root, deviceName);
    ReportFreeTree(root);
    return serial;
}

int IdbitsPrintAnswer(char *serial, long failuresBefore, FILE *out, FILE *err) {
    // A tree that lost lines, or a search that could not compare a key, for want of memory
    // may give a wrong serial: no answer then, rather than a wrong one.
    if (ReportAllocationFailures() != failuresBefore) {
        free(serial);
        fprintf(err, "idbits: out of memory\n");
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
