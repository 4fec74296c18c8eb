#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/ReplacementFile.h"
#include "platform/posix/SystemName.h"

namespace {

std::atomic<unsigned> temporaryCounter{0};

// A name beside target that no other writer uses: the process id and a
// counter make it unique among living writers, and the caller's O_EXCL or
// link refuses a name left by a dead one.
std::string TemporaryName(const std::string& target) {
    return target + ReplacementFile::kTemporaryMark + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed));
}

std::string FolderOf(const std::string& target) {
    size_t slash = target.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
}

// Makes a rename in folder durable by flushing the folder's entries.
void SyncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    Abandon();
}

SystemError ReplacementFile::Begin(const char* path) {
    Abandon();
    if (path == nullptr || *path == '\0')
        return SystemError::Of(SystemError::Cause::InvalidArgument);
    SystemName name(path);
    if (name.get() == nullptr) return SystemError::Last();
    target_ = name.get();
    const std::string folder = FolderOf(target_);
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    unnamed_ = fd >= 0;
    // Where the file system has no unnamed files, a named one beside the
    // target keeps the rename within one file system.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ = TemporaryName(target_);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) {
            SystemError error = SystemError::Last();
            temporary_.clear();
            return error;
        }
    }
    if (fd < 0) {
        temporary_.clear();
        return SystemError::FromCode(EEXIST);
    }
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    handle_ = fd;
    offset_ = 0;
    error_ = SystemError();
    return SystemError();
}

SystemError ReplacementFile::Write(const void* bytes, int64_t count) {
    if (error_.Failed()) return error_;
    if (handle_ == FileSystem::kInvalidHandle || count < 0 || (bytes == nullptr && count > 0)) {
        return SystemError::Of(SystemError::Cause::InvalidArgument);
    }
    if (FileSystem::WriteAt(handle_, bytes, count, offset_) != count) {
        error_ = SystemError::Last();
        return error_;
    }
    offset_ += count;
    return SystemError();
}

SystemError ReplacementFile::Commit() {
    if (handle_ == FileSystem::kInvalidHandle) {
        return error_.Failed() ? error_ : SystemError::Of(SystemError::Cause::InvalidArgument);
    }
    SystemError error = error_;
    if (!error.Failed() && ::fsync(handle_) != 0) error = SystemError::Last();
    if (!error.Failed() && unnamed_) {
        // linkat cannot replace a name, so the file gets a unique name beside
        // the target first and is renamed over it. Linking through /proc
        // needs no privilege, unlike linking the descriptor itself.
        const std::string source = "/proc/self/fd/" + std::to_string(handle_);
        bool linked = false;
        for (int attempt = 0; !linked && attempt < 100; ++attempt) {
            temporary_ = TemporaryName(target_);
            linked = ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary_.c_str(),
                              AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) {
            error = SystemError::Last();
            temporary_.clear();
        }
    }
    // A close can report a write that failed late, on a network file system.
    if (::close(handle_) != 0 && errno != EINTR && !error.Failed()) error = SystemError::Last();
    handle_ = FileSystem::kInvalidHandle;
    if (!error.Failed() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = SystemError::Last();
    }
    if (error.Failed()) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    } else {
        SyncFolder(FolderOf(target_));
    }
    temporary_.clear();
    error_ = SystemError();
    return error;
}

void ReplacementFile::Abandon() {
    if (handle_ != FileSystem::kInvalidHandle) {
        ::close(handle_);
        handle_ = FileSystem::kInvalidHandle;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    unnamed_ = false;
    offset_ = 0;
    error_ = SystemError();
}

namespace FileSystem {

int WriteFileAtomically(const char* path, std::string_view bytes) {
    ReplacementFile file;
    SystemError error = file.Begin(path);
    if (!error.Failed()) error = file.Write(bytes);
    if (!error.Failed()) error = file.Commit();
    if (!error.Failed()) return 0;
    file.Abandon();
    error.MakeLast();
    return -1;
}

}  // namespace FileSystem
