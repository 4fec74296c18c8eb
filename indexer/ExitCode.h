// ExitCode: the exit codes of wdIndexerW, each with one cause. The job reads
// 0 as "index built" and any other code as a failure.
#pragma once

namespace ExitCode {

inline constexpr int kBuilt = 0;           // the index was built
inline constexpr int kBadCommandLine = 1;  // arguments missing, unknown or malformed
inline constexpr int kUnreadableTask = 2;  // task file missing, unreadable or without an index
inline constexpr int kMissingList = 3;     // the file list named by the task cannot be read
inline constexpr int kDatabaseError = 4;   // the index could not be created, written or committed
inline constexpr int kStopped = 5;         // stopped on request (SIGTERM); index consistent
inline constexpr int kInternalError = 6;   // out of memory or another unexpected failure
inline constexpr int kNotAnIndex = 7;      // IndexPath holds something that is no index of ours

}  // namespace ExitCode
