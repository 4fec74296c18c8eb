// ProcessWindow: the top-level windows of the programs we started, as their
// window channels make them (see Process). A handle names one child's window;
// 0 is no window. Windows of processes we did not start do not exist here.
// Stateless functions; any thread may call them, while the children run or
// end.
#pragma once

#include <cstdint>
#include <string>

class ProcessWindow {
  public:
    using Handle = uint64_t;

    // The window of the process with this id, or 0 when that process is not
    // a running child of ours or has written no line yet.
    static Handle ForProcess(int32_t processId);
    // True while the window's child runs and has written a line.
    static bool Exists(Handle window);
    // The window's title; "" when it does not exist.
    static std::string Title(Handle window);
    // Sends the close request (SIGTERM) to the window's child when the window
    // exists. True when it was sent.
    static bool PostClose(Handle window);
};
