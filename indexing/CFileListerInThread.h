// CFileListerInThread: a folder walker that counts the files, folders and
// bytes it reports, under a lock, so that another thread (the dialog's
// timer, the command line's progress line) can read them while the walk
// runs on the worker thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "indexing/CFileLister.h"

class CFileListerInThread : public CFileLister {
  public:
    void OnStart() override;
    void OnFile(const DWString& path, uint64_t size, int64_t modified) override;
    void OnStartingFolder(const DWString& path) override;
    void Reset() override;

    // Copies the three counters under the lock.
    void GetCounts(int32_t& files, int32_t& folders, uint64_t& bytes);
    // Sets the counters directly (a state read back while the walker is idle).
    void SetCounts(int32_t files, int32_t folders, uint64_t bytes);

  protected:
    uint64_t Bytes = 0;
    int32_t FileCount = 0;
    int32_t FolderCount = 0;
    std::mutex lock_;
};
