/*
 * Counts the files, folders and bytes the walk reports and keeps the three counters behind one
 * mutex. The hooks add to them on the worker thread, while GetCounts and SetCounts read or set all
 * three together from any other thread. OnStart zeroes only the file and folder counts, and Reset
 * zeroes all three.
 */
#include "indexing/CFileListerInThread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/SystemInfo.h"

void CFileListerInThread::OnStart() {
    std::lock_guard<std::mutex> hold(lock_);
    FileCount = 0;
    FolderCount = 0;
}

void CFileListerInThread::OnFile(const DWString&, uint64_t size, int64_t) {
    std::lock_guard<std::mutex> hold(lock_);
    Bytes += size;
    FileCount += 1;
}

void CFileListerInThread::OnStartingFolder(const DWString& path) {
    int32_t files;
    {
        std::lock_guard<std::mutex> hold(lock_);
        FolderCount += 1;
        // The file count is copied under the lock, so the debug line below, built after the lock
        // is released, shows one consistent value.
        files = FileCount;
    }
    // The environment is checked at every folder, so the debug trace costs one lookup when it is
    // off.
    if (std::getenv("WENDRAKE_DEBUG_OUTPUT") != nullptr) {
        char head[96];
        std::snprintf(head, sizeof head, "OnStartingFolder: cancel=%d count=%5d folder= ",
                      static_cast<int>(Cancel.load()), static_cast<int>(files));
        DString line(head);
        line.Append(DString(path.c_str(), static_cast<int32_t>(path.Length())));
        line.Append("\r\n");
        SystemInfo::DebugOutput(line.c_str());
    }
}

void CFileListerInThread::Reset() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        Bytes = 0;
        FileCount = 0;
        FolderCount = 0;
    }
    CFileLister::Reset();
}

void CFileListerInThread::GetCounts(int32_t& files, int32_t& folders, uint64_t& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    files = FileCount;
    folders = FolderCount;
    bytes = Bytes;
}

void CFileListerInThread::SetCounts(int32_t files, int32_t folders, uint64_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    FileCount = files;
    FolderCount = folders;
    Bytes = bytes;
}
