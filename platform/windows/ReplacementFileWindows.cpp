/*
 * Writes a file's new contents to a uniquely named temporary file beside it and moves that over
 * the target only on Commit, so the target holds either all of its old contents or all of the new.
 * Begin creates the temporary file and a descriptor for it. Write appends at a tracked offset and
 * keeps its first failure. Commit syncs, closes and moves, and Abandon closes and deletes whatever
 * is left; Abandon also runs at the start of Begin and in the destructor. WriteFileAtomically runs
 * the whole sequence for one buffer.
 */
#include <windows.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/ReplacementFile.h"
#include "platform/windows/Wide.h"

namespace {

// Shared by every thread. Relaxed order is enough, because only distinct values matter.
std::atomic<unsigned> temporaryCounter{0};

// A name beside target that no other writer uses: the process id and a
// counter make it unique among living writers, and CREATE_NEW refuses a
// name left by a dead one.
std::string TemporaryName(const std::string& target) {
    // For target "a.cfg" in process 412, the third name drawn is "a.cfg", the mark, then "-412-2".
    return target + ReplacementFile::kTemporaryMark + "-" +
           std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    Abandon();
}

SystemError ReplacementFile::Begin(const char* path) {
    Abandon();
    if (path == nullptr || *path == '\0')
        return SystemError::Of(SystemError::Cause::InvalidArgument);
    target_ = path;
    // Windows has no files without a name: the new contents always go to a
    // named temporary file in the target's folder, so the final move stays
    // within one volume.
    unnamed_ = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Up to 100 names are tried. Only ERROR_FILE_EXISTS moves on to the next name; any other error
    // ends Begin with that error.
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary_ = TemporaryName(target_);
        // No write sharing, so no other writer can open this temporary file while it is being
        // filled.
        file = CreateFileW(Wide::PathName(temporary_.c_str()).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            Wide::Fail();
            SystemError error = SystemError::Last();
            temporary_.clear();
            return error;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        temporary_.clear();
        // All 100 names were taken.
        return SystemError::FromCode(EEXIST);
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        CloseHandle(file);
        // The new, still empty temporary file is removed, so a failed Begin leaves nothing behind.
        DeleteFileW(Wide::PathName(temporary_.c_str()).c_str());
        temporary_.clear();
        return SystemError::FromCode(EMFILE);
    }
    handle_ = fd;
    offset_ = 0;
    error_ = SystemError();
    return SystemError();
}

SystemError ReplacementFile::Write(const void* bytes, int64_t count) {
    // The first failure sticks: later calls return it without writing, and Commit then discards
    // the temporary file.
    if (error_.Failed()) return error_;
    if (handle_ == FileSystem::kInvalidHandle || count < 0 || (bytes == nullptr && count > 0)) {
        return SystemError::Of(SystemError::Cause::InvalidArgument);
    }
    // A short write counts as a failure.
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
    // Syncs only when nothing has failed yet. The close always happens, and its failure is kept
    // only if no earlier error was recorded.
    if (!error.Failed() && FileSystem::Sync(handle_) != 0) error = SystemError::Last();
    if (_close(handle_) != 0 && !error.Failed()) error = SystemError::FromCode(EIO);
    handle_ = FileSystem::kInvalidHandle;
    const std::wstring temporary = Wide::PathName(temporary_.c_str());
    const std::wstring target = Wide::PathName(target_.c_str());
    if (!error.Failed()) {
        // A folder of the target's name is not replaced: the move would
        // fail with a denial that hides the cause.
        DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = SystemError::FromCode(EISDIR);
        } else if (!MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            Wide::Fail();
            error = SystemError::Last();
        }
    }
    // On any failure the temporary file is deleted and the target is left as it was. The state is
    // then reset so the object can Begin again.
    if (error.Failed()) DeleteFileW(temporary.c_str());
    temporary_.clear();
    error_ = SystemError();
    return error;
}

void ReplacementFile::Abandon() {
    if (handle_ != FileSystem::kInvalidHandle) {
        _close(handle_);
        handle_ = FileSystem::kInvalidHandle;
    }
    if (!temporary_.empty()) {
        DeleteFileW(Wide::PathName(temporary_.c_str()).c_str());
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
    // Covers a failed Write, whose handle is still open and whose temporary file still exists.
    // MakeLast then lets errno-style callers read the cause.
    file.Abandon();
    error.MakeLast();
    return -1;
}

}  // namespace FileSystem
