#pragma once

namespace turnora {

// The host's start routine: reads the command line, opens the window with the
// page and runs the event loop on the calling (main) thread until the window
// closes. Returns the process's exit status: 0 once the window has closed,
// 101 when start-up fails (a clear message is then on standard error).
int start(int argc, char** argv);

}  // namespace turnora
