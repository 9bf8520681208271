// What the output object asks of the system about its streams.
#pragma once

// Whether the descriptor is a terminal.
bool XAPlatformIsTerminal(int descriptor);
// The errno of the stdio call that just failed to write, EIO when it set none: read at once,
// before any other call can change it.
int XAPlatformWriteError();
