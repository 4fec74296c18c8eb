// The window class of the window a program's window channel makes. A
// starter finds its child's window by this class, since the system gives
// every process with windows others of its own: hidden top-level windows
// such as the input method's "Default IME", whose title is not the
// program's and which a close request would not stop.
#pragma once

inline constexpr const wchar_t* kProgramWindowClass = L"WendrakeProgramWindow";
