// Linked, with -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc, into every program that makes
// allocations fail: the fault-injection copies of both programs and the unit tests of the object
// layer and the report tree. Every allocation the programs' own code makes (the object layer's
// allocator, the programs' buffers, the report tree) passes through here. Allocations inside the
// C and C++ libraries are not counted.
//
// In the copies of the programs, XA_FAULT_FAIL_AT=N makes the Nth call fail (NULL, errno
// ENOMEM), once; unset or 0 fails none. XA_FAULT_FAIL_COUNT=C makes the C calls from the Nth on
// fail (1 when unset): 2 fails an allocation of xattr and the retry that follows it.
// XA_FAULT_REPORT=path makes the program write "calls=<count> failed=<0|1>" to that file when it
// exits normally, so a walk knows how many allocation points a command has. Unit tests choose the
// failing calls with XAFaultFailAllocations instead.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "XAFaultMalloc.h"

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *pointer, size_t size);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t count, size_t size);
void *__wrap_realloc(void *pointer, size_t size);
}

namespace {

long gCalls = 0;
bool gConfigured = false; // false until the environment or a test has chosen
long gFailFrom = 0;       // the first call to fail (counted from 1); 0 fails none
long gFailUntil = 0;      // one past the last call to fail
bool gFailed = false;

// The choice of the environment, read at the first call. getenv allocates nothing.
void ReadEnvironment() {
    const char *text = getenv("XA_FAULT_FAIL_AT");
    const long failAt = text != nullptr ? strtol(text, nullptr, 10) : 0;
    const char *countText = getenv("XA_FAULT_FAIL_COUNT");
    const long count = countText != nullptr ? strtol(countText, nullptr, 10) : 1;
    gFailFrom = failAt > 0 && count > 0 ? failAt : 0;
    gFailUntil = gFailFrom + count;
    gConfigured = true;
}

// True for the calls that are to fail.
bool ShouldFail() {
    if (!gConfigured) {
        ReadEnvironment();
    }
    ++gCalls;
    if (gFailFrom == 0 || gCalls < gFailFrom || gCalls >= gFailUntil) {
        return false;
    }
    gFailed = true;
    errno = ENOMEM;
    return true;
}

// Written with plain calls: stdio may allocate, and this runs while the program exits.
__attribute__((destructor)) void WriteReport() {
    const char *path = getenv("XA_FAULT_REPORT");
    if (path == nullptr) {
        return;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    char text[64];
    int length = snprintf(text, sizeof text, "calls=%ld failed=%d\n", gCalls, gFailed ? 1 : 0);
    if (length > 0 && write(fd, text, static_cast<size_t>(length)) < 0) {
        // Nothing to be done: the walk then finds no report and says so.
    }
    close(fd);
}

} // namespace

void XAFaultFailAllocations(long first, long count) {
    gConfigured = true;
    gCalls = 0;
    gFailFrom = first > 0 && count > 0 ? first : 0;
    gFailUntil = gFailFrom + (count > 0 ? count : 0);
}

long XAFaultAllocationCount() {
    return gCalls;
}

void *__wrap_malloc(size_t size) {
    return ShouldFail() ? nullptr : __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size) {
    return ShouldFail() ? nullptr : __real_calloc(count, size);
}

void *__wrap_realloc(void *pointer, size_t size) {
    return ShouldFail() ? nullptr : __real_realloc(pointer, size);
}
