// Linked into the fault-injection copies of both programs with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc, so that every allocation the programs' own
// code makes (the object layer's allocator, the programs' buffers, the report tree) passes
// through here. Allocations inside the C and C++ libraries are not counted.
//
// XA_FAULT_FAIL_AT=N makes the Nth call fail (NULL, errno ENOMEM), once; unset or 0 fails
// none. XA_FAULT_REPORT=path makes the program write "calls=<count> failed=<0|1>" to that file
// when it exits normally, so a walk knows how many allocation points a command has.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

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
long gFailAt = -1; // -1 until the environment is read
bool gFailed = false;

// True for the one call that is to fail. getenv allocates nothing, so it is safe here.
bool ShouldFail() {
    if (gFailAt < 0) {
        const char *text = getenv("XA_FAULT_FAIL_AT");
        gFailAt = text != nullptr ? strtol(text, nullptr, 10) : 0;
        if (gFailAt < 0) {
            gFailAt = 0;
        }
    }
    ++gCalls;
    if (gCalls != gFailAt) {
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

void *__wrap_malloc(size_t size) {
    return ShouldFail() ? nullptr : __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size) {
    return ShouldFail() ? nullptr : __real_calloc(count, size);
}

void *__wrap_realloc(void *pointer, size_t size) {
    return ShouldFail() ? nullptr : __real_realloc(pointer, size);
}
