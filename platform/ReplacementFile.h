// ReplacementFile: new contents for a file, written beside it and put in its
// place in one step, so that a reader, or a crash, sees the old file or the
// new one, never a part. The one way the system replaces a file that holds
// progress, settings or a report: the job's state, the index library, the
// registry hives, the indexer's report of skipped files (WriteFileAtomically
// below writes a whole text through it).
//
// The new contents go to a file without a name in the target's folder where
// the file system offers such files, so nothing is left behind when the
// process dies; elsewhere to a temporary file beside the target, named as
// the target followed by kTemporaryMark and a unique tail. Commit flushes
// the data to the device, renames it over the target and flushes the folder.
// An existing target's permissions are kept; a new one gets the process's
// default. Owned by its caller; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"

class ReplacementFile {
  public:
    // What follows the target's name in the name of a temporary file, before
    // a unique tail; a writer killed between its write and its rename leaves
    // only names of that form, which the target's owner may remove.
    static constexpr const char* kTemporaryMark = ".tmp";

    ReplacementFile() = default;
    // Abandons new contents that were not committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Starts new contents for path (UTF-8; a network path reaches the mount
    // that serves it), abandoning any earlier ones. The target is untouched
    // until Commit. Returns no error, or the cause.
    SystemError Begin(const char* path);
    bool IsOpen() const { return handle_ != FileSystem::kInvalidHandle; }
    // Appends count bytes. The first failure is kept: later writes do
    // nothing and return it, and Commit reports it.
    SystemError Write(const void* bytes, int64_t count);
    SystemError Write(std::string_view bytes) {
        return Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    // Puts the new contents in the target's place. On failure the target is
    // as it was, the new contents are gone, and the cause is returned: the
    // first failure, whether of a write or of the commit itself.
    SystemError Commit();
    // Drops the new contents; the target stays as it was.
    void Abandon();

  private:
    FileSystem::Handle handle_ = FileSystem::kInvalidHandle;
    bool unnamed_ = false;
    std::string target_;     // the system's name of the target
    std::string temporary_;  // the named temporary file, when not unnamed
    int64_t offset_ = 0;
    SystemError error_;  // the first failure of a write
};
