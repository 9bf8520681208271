// Faults of the listing and reading calls on real files, for the tests of the reading helpers
// and of the readers above them: what is read can be made to grow right after its size query
// (the kernel then refuses the read with ERANGE, as in a real race), or every read can fail
// with an error of choice. Linked with -Wl,--wrap=flistxattr,--wrap=fgetxattr; without faults
// chosen, every call goes to the system as it is.
#pragma once

#include <functional>

namespace xatest {

struct CallFaults {
    // Called with the descriptor after each size query that found something, while growths is
    // above 0 (each call takes one off).
    std::function<void(int descriptor)> grow;
    int growths = 0;
    // When not 0, every read (a call with a buffer) fails with this errno.
    int readError = 0;
    // The size queries made (calls without a buffer), counted.
    int sizeQueries = 0;
};

// The faults of flistxattr and of fgetxattr.
CallFaults &ListCallFaults();
CallFaults &ValueCallFaults();
// No faults and no counts, for either call.
void ClearCallFaults();

} // namespace xatest
