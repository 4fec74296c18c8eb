// FileLock: an exclusive advisory lock on a file, held while the object
// holds it, so that two processes (or two owners in one process) cannot run
// the same piece of work at once. The lock belongs to the open file itself,
// not to the process: a second FileLock on the same file is refused even in
// the same process, and the lock goes when its holder releases it, is
// destroyed or the process ends (killed outright too). On a network file
// system the lock reaches other machines where the server keeps locks.
// The file is created when missing and never removed: removing it would let
// two holders lock two different files of one name. One thread uses an
// object at a time; move-only.
#pragma once

#include <string>

class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Result {
        Acquired,  // this object holds the lock now
        Busy,      // someone else holds it; Error() says so
        Failed,    // the file could not be opened or locked; Error() says why
    };

    // Opens (creating, mode 0666 less the umask) the file and takes the lock
    // without waiting. An object already holding a lock releases it first.
    Result TryAcquire(const char* path);
    // Gives the lock up; nothing happens when none is held.
    void Release();
    bool IsHeld() const { return handle_ >= 0; }

    // The cause of the last refusal or failure, naming the file.
    const std::string& Error() const { return error_; }

  private:
    int handle_ = -1;
    std::string error_;
};
