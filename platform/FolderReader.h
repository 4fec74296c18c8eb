// FolderReader: lists every entry of one folder, "." and ".." included, in
// the order the file system returns them, each with its type, 64-bit size
// and times. An entry whose status cannot be read (it vanished, say) is still
// reported, as type Other with its error code, so a walk goes on. Owned by
// the caller; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

struct FolderEntry {
    std::string name;  // UTF-8 (the bytes the file system holds)
    FileSystem::EntryType type = FileSystem::EntryType::Other;
    int64_t size = 0;      // 0 for anything but a file
    int64_t modified = 0;  // seconds since 1970 UTC
    int64_t accessed = 0;
    // The system's error code of the status query, taken when it failed
    // (SystemError::FromCode gives its text); 0 when it succeeded.
    int error = 0;
    // The entry is a symbolic link; type tells what it leads to (Other, with
    // error set, when it leads nowhere).
    bool link = false;
};

class FolderReader {
  public:
    FolderReader() = default;
    explicit FolderReader(const char* path) { Open(path); }
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens the folder, closing any earlier one. 0, or -1 with the cause in
    // SystemError::Last() and in LastError().
    int Open(const char* path);
    bool IsOpen() const { return folder_ != nullptr; }
    // Fills entry with the next one; false when the folder is exhausted,
    // was never opened, or reading failed (LastError tells which).
    bool Next(FolderEntry& entry);
    int LastError() const { return lastError_; }
    void Close();

  private:
    void* folder_ = nullptr;  // the system's folder stream
    int lastError_ = 0;
};
