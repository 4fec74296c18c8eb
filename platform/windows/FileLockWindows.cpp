#include <windows.h>
#include <io.h>

#include <cstring>
#include <utility>

#include "platform/FileLock.h"
#include "platform/windows/Wide.h"

// LockFileEx locks belong to the file handle: a second open of the same file,
// in this process or another, is refused, and closing the handle (or the
// process ending) gives the lock up. The handle is kept as a C run-time
// descriptor so the header stays the same on every platform.

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(std::move(other.error_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

FileLock::Result FileLock::TryAcquire(const char* path) {
    Release();
    error_.clear();
    const std::string name = path != nullptr ? path : "";
    HANDLE file = CreateFileW(Wide::PathName(name.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Wide::Fail();
        error_ = "cannot open the lock file " + name + ": " + std::strerror(errno);
        return Result::Failed;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
        const DWORD cause = GetLastError();
        CloseHandle(file);
        if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING ||
            cause == ERROR_SHARING_VIOLATION) {
            error_ = "the lock file " + name + " is held by another job";
            return Result::Busy;
        }
        Wide::Fail(cause);
        error_ = "cannot lock " + name + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        CloseHandle(file);
        error_ = "cannot lock " + name + ": too many open files";
        return Result::Failed;
    }
    handle_ = fd;
    return Result::Acquired;
}

void FileLock::Release() {
    if (handle_ < 0) return;
    _close(handle_);
    handle_ = -1;
}
