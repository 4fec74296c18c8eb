// WindowChannel: the child's side of the window channel. A program that we
// start finds a descriptor number in WENDRAKE_WINDOW_FD; each line it writes
// there becomes its window title (see Process). Programs started any other
// way have no channel, and setting a title then does nothing.
// Stateless; any thread may call it (each title is one atomic write).
#pragma once

#include <string_view>

class WindowChannel {
  public:
    // True when this program was given a window channel.
    static bool IsAvailable();
    // Shows `title` as the window title: line breaks in it become blanks and
    // it is cut to 259 characters. False when there is no channel or the line
    // could not be written (a starter that has stopped reading, say); the
    // program is never stopped by a failed write.
    static bool SetTitle(std::string_view title);
};
