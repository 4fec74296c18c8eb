// CFileLister: walks the what-to-index entries in order and reports every
// folder it starts and every file it accepts through virtual hooks. Folders
// are listed through the platform's folder reader (every entry, sizes and
// times from the file system); subfolders are walked depth first when the
// entry carries the "<+>" marker. Links to folders are not descended, a
// link to a file is followed only when the file it leads to lies in one of
// the entries (a named file, or anywhere below a named folder), and sockets,
// pipes and devices are never reported as files. Whatever the walk meets
// and leaves out on its own account (not what the filters exclude) goes to
// OnLeftOut with its reason. Runs on the calling (worker) thread; the cancel
// flag may be set from any thread and is checked before each entry and each
// directory entry read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DFilenameFilter.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "foundation/DWStringList.h"

class CFileLister {
  public:
    CFileLister();
    virtual ~CFileLister() = default;
    CFileLister(const CFileLister&) = delete;
    CFileLister& operator=(const CFileLister&) = delete;

    virtual void OnStart() {}
    // Every accepted file: wide path, size in bytes, modified (seconds since 1970).
    virtual void OnFile(const DWString& path, uint64_t size, int64_t modified);
    virtual void OnStartingFolder(const DWString& path);
    virtual void OnEnd() {}
    // Empties the filters and the entries, clears the cancel and done flags.
    virtual void Reset();

    // Adds patterns (separated by tab, CR, LF, blank, comma or semicolon,
    // double quotes grouping) to the include or exclude list.
    void AddIncludeFilters(const char16_t* text);
    void AddExcludeFilters(const char16_t* text);
    // Appends one entry in its text form ("/data<+>" walks subfolders).
    void AddFolder(const char16_t* entry);

    // The walk, on the calling thread, until done or cancelled.
    void Run();
    void ListFolder(const DWString& path, bool recurse);

    const DWStringList& Folders() const { return Folders_; }
    DFilenameFilter& Filter() { return filter_; }

    std::atomic<int32_t> Cancel{0};
    std::atomic<int32_t> Done{0};

  protected:
    // A file or folder the walk leaves out, with the reason: a name that
    // cannot be one line of a file list, a path too long to open, a folder
    // that cannot be read, an entry whose status cannot be read, something
    // that is not a regular file, a link not followed. The path is UTF-8 as
    // the file system holds it. The default writes both to the diagnostic
    // log.
    virtual void OnLeftOut(const std::string& utf8Path, const std::string& reason);

    // While OnFile runs: the same path in UTF-8, as the file system holds
    // it, so a hook that needs it need not convert the wide path back.
    const std::string* CurrentUtf8Path() const { return currentUtf8_; }

  private:
    void ListFolderUtf8(std::string& path, bool recurse, bool knownFolder);
    void ReportFile(const std::string& path, uint64_t size, int64_t modified);
    // Real paths of the entries, folders ending in a separator, for the rule
    // on links to files.
    void FindEntryRoots();
    bool LeadsIntoEntries(const std::string& path) const;

    std::vector<std::string> entryRoots_;

    const std::string* currentUtf8_ = nullptr;

    DFilenameFilter filter_;
    DWStringList Folders_;
    DWString widePath_;  // scratch for the hooks, reused to spare allocations
};
