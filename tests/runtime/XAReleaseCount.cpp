// Counts every free of a non-NULL pointer that the code linked into this program makes, and
// frees as free does.
#include "XAReleaseCount.h"

#include <cstddef>

extern "C" {
void __real_free(void *pointer);
void __wrap_free(void *pointer);
}

namespace {

long gReleases = 0;

} // namespace

long XAReleaseCount() {
    return gReleases;
}

void __wrap_free(void *pointer) {
    if (pointer != nullptr) {
        ++gReleases;
    }
    __real_free(pointer);
}
