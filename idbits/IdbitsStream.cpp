#include "IdbitsStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

bool IdbitsOpenSavedReport(const char *path, IdbitsStream *stream) {
    *stream = IdbitsStream{nullptr, nullptr, 0, false, ReportLines::InPieces};
    if (strcmp(path, "-") == 0) {
        stream->file = stdin;
        return true;
    }
    FILE *file = fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    // fopen accepts a directory for reading, but no report can be read from one.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(file);
        errno = EISDIR;
        return false;
    }
    stream->file = file;
    stream->closeFile = true;
    return true;
}

bool IdbitsOpenTextStream(char *text, size_t length, IdbitsStream *stream) {
    *stream = IdbitsStream{nullptr, text, length, false, ReportLines::Whole};
    // Some C libraries refuse a memory stream of zero bytes; /dev/null reads the same.
    FILE *file = length > 0 ? fmemopen(text, length, "r") : fopen("/dev/null", "r");
    if (file == nullptr) {
        int saved = errno;
        IdbitsCloseStream(stream);
        errno = saved;
        return false;
    }
    stream->file = file;
    stream->closeFile = true;
    return true;
}

void IdbitsCloseStream(IdbitsStream *stream) {
    if (stream->file != nullptr && stream->closeFile) {
        fclose(stream->file);
    }
    free(stream->text);
    *stream = IdbitsStream{nullptr, nullptr, 0, false, ReportLines::InPieces};
}
