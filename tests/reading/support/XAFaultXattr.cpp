/*
 * Stands between the code under test and the system's flistxattr and fgetxattr. The linker sends
 * each call to its __wrap_ function, which runs the __real_ one through a shared template that
 * applies the faults a test has set for that call.
 */
#include "reading/support/XAFaultXattr.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

extern "C" {
ssize_t __real_flistxattr(int fd, char *list, size_t size);
ssize_t __real_fgetxattr(int fd, const char *name, void *value, size_t size);
ssize_t __wrap_flistxattr(int fd, char *list, size_t size);
ssize_t __wrap_fgetxattr(int fd, const char *name, void *value, size_t size);
}

namespace xatest {

CallFaults &ListCallFaults() {
    static CallFaults faults;
    return faults;
}

CallFaults &ValueCallFaults() {
    static CallFaults faults;
    return faults;
}

void ClearCallFaults() {
    ListCallFaults() = CallFaults();
    ValueCallFaults() = CallFaults();
}

} // namespace xatest

namespace {

// The call real (a size query when query), with the faults chosen for it.
template <typename Real>
ssize_t CallWithFaults(xatest::CallFaults &faults, int fd, bool query, Real real) {
    // Size queries pass even with readError set, so a size-first reader fails only at its second
    // call.
    if (!query && faults.readError != 0) {
        errno = faults.readError;
        return -1;
    }
    ssize_t result = real();
    if (query) {
        // Failed queries count too.
        ++faults.sizeQueries;
        if (result > 0 && faults.growths > 0 && faults.grow) {
            // Taken off before grow runs, so a grow that queries sizes itself cannot recurse
            // without end. With growths 1, the first query returns the old size and the next one
            // the grown size.
            --faults.growths;
            int saved = errno;
            faults.grow(fd);
            errno = saved;
        }
    }
    return result;
}

} // namespace

ssize_t __wrap_flistxattr(int fd, char *list, size_t size) {
    return CallWithFaults(xatest::ListCallFaults(), fd, list == nullptr && size == 0,
                          [&] { return __real_flistxattr(fd, list, size); });
}

ssize_t __wrap_fgetxattr(int fd, const char *name, void *value, size_t size) {
    return CallWithFaults(xatest::ValueCallFaults(), fd, value == nullptr && size == 0,
                          [&] { return __real_fgetxattr(fd, name, value, size); });
}
