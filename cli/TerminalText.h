// TerminalText: text from files and indexes (paths, titles, snippets, error
// texts naming files) made safe to print on a terminal. A file name may hold
// any byte but "/" and NUL, escape sequences included, so printed raw it
// could move the cursor, retitle the window or hide lines. Control
// characters (C0, DEL and C1) and bytes that are not valid UTF-8 are shown
// as \xHH, one per byte; everything else is printed as it is. Stateless.
#pragma once

#include <string>
#include <string_view>

namespace TerminalText {

std::string Escape(std::string_view text);

}  // namespace TerminalText
