#include "IdbitsMain.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "IdbitsIdentity.h"
#include "IdbitsSerial.h"
#include "IdbitsSource.h"
#include "ReportParse.h"

namespace {

// The serial found in the report that stream holds, or null; the stream is closed right
// after parsing, before the search.
char *copySerialOfReport(IdbitsStream *stream, const char *deviceName) {
    ReportNode *root = ReportCreateTree();
    ReportParse(stream->file, ReportTopNode(root));
    IdbitsCloseStream(stream);
    char *serial = IdbitsCopySerial(root, deviceName);
    ReportFreeTree(root);
    return serial;
}

// A tree that lost lines, or a search that could not compare a key, for want of memory may
// give a wrong serial: no answer then, rather than a wrong one.
int printSerial(char *serial, long failuresBefore, FILE *out, FILE *err) {
    if (ReportAllocationFailures() != failuresBefore) {
        free(serial);
        fprintf(err, "idbits: out of memory\n");
        return 1;
    }
    IdbitsIdentity identity = IdbitsMakeIdentity(serial);
    IdbitsPrintIdentity(out, serial, identity);
    free(serial);
    // Lines that could not be written (a full disk, a closed pipe) are no answer either.
    errno = 0;
    if (fflush(out) != 0 || ferror(out) != 0) {
        fprintf(err, "idbits: standard output: %s\n", errno != 0 ? strerror(errno) : "write error");
        return 1;
    }
    return 0;
}

int runReportMode(const char *deviceName, const char *path, FILE *out, FILE *err) {
    long failuresBefore = ReportAllocationFailures();
    IdbitsStream stream{};
    if (!IdbitsOpenSavedReport(path, &stream)) {
        fprintf(err, "idbits: %s: %s\n", path, strerror(errno));
        return 1;
    }
    return printSerial(copySerialOfReport(&stream, deviceName), failuresBefore, out, err);
}

int runLiveMode(const char *liveRoot, FILE *out, FILE *err) {
    long failuresBefore = ReportAllocationFailures();
    IdbitsStream stream{};
    if (!IdbitsOpenLiveReport(liveRoot, &stream)) {
        fprintf(err, "idbits: cannot make the live disk report: %s\n", strerror(errno));
        return 1;
    }
    // Without a name (the root is not on a block device) nothing is found.
    char *deviceName = IdbitsCopyRootDeviceName(liveRoot);
    char *serial = copySerialOfReport(&stream, deviceName);
    free(deviceName);
    return printSerial(serial, failuresBefore, out, err);
}

} // namespace

int IdbitsMain(int argc, char **argv, const char *liveRoot, FILE *out, FILE *err) {
    if (argc <= 1) {
        return runLiveMode(liveRoot, out, err);
    }
    if (argc == 2) {
        fprintf(err, "usage: idbits [device report]\n");
        return 1;
    }
    return runReportMode(argv[1], argv[2], out, err);
}
