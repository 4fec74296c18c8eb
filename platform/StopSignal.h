// StopSignal: the stand-in for the close message a program's window receives.
// Install() makes SIGTERM (and SIGINT, the same request typed at a terminal)
// set one process-wide flag instead of ending the process, so a long-running
// program can stop at a point where its files are consistent. Requested()
// may be read from any thread; the flag never clears.
#pragma once

namespace StopSignal {

// Also unblocks both signals in the calling thread, so one sent while a
// starter kept them blocked arrives as a stop request.
void Install();
bool Requested();
// Also asks for the stop when the process that started this one ends (a
// starter killed outright, say), so that a program left running on its own
// does not hold its files. Call after Install.
void InstallOnParentExit();
// Sets the flag as a signal would; for callers that stop for other reasons.
void Request();

}  // namespace StopSignal
