// HalynCli: the halyn command line. It parses the arguments and runs one of
// its commands: "index" (the same job the dialog's Start runs, with its
// checks, messages, resume rule, diagnostic log and stop protocol, and a
// progress display), "status" and "reset" of a collection's saved state, and
// "search" over an index library. Exit codes: 0 done; 1 the job or the
// search failed; 2 bad command line or refused input; 130 stopped.
// Used from main on the process's main thread.
#pragma once

#include <iosfwd>

namespace HalynCli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;
inline constexpr int kExitStopped = 130;

int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace HalynCli
