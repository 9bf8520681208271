// The blocks the runtime tests' own code has freed, so that a test can see a holder free what it
// holds (free is wrapped in this test program alone; see tests/CMakeLists.txt).
#pragma once

// The non-NULL pointers passed to free since the program started.
long XAReleaseCount();
