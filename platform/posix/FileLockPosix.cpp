#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileLock.h"

// Open-file-description locks: like flock they belong to the open file, so
// two opens in one process conflict and closing another descriptor of the
// same file does not drop the lock; like fcntl locks they are passed to a
// network file system's lock manager.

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
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = "cannot open the lock file " + name + ": " + std::strerror(errno);
        return Result::Failed;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EAGAIN || cause == EACCES) {
            error_ = "the lock file " + name + " is held by another job";
            return Result::Busy;
        }
        error_ = "cannot lock " + name + ": " + std::strerror(cause);
        return Result::Failed;
    }
    handle_ = fd;
    return Result::Acquired;
}

void FileLock::Release() {
    if (handle_ < 0) return;
    // Closing the only descriptor of the open file ends its lock.
    ::close(handle_);
    handle_ = -1;
}
