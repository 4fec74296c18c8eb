// FileSource: the files one task names, in order: first every path of the
// file list (one UTF-8 path a line, CR LF or LF, blank lines ignored), then
// the files found by walking the task's what-to-index entries ("folder<+>"
// walks subfolders, a plain folder only its own files, a file is itself).
// Listed and walked files pass the include and exclude filters; a
// what-to-index entry naming one file is taken without them. Symbolic links
// to folders are not followed. Rewind starts again from the first file, so
// the run can count the bytes before it indexes. Owned by the run; one
// thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class FileSource {
  public:
    struct Entry {
        std::string path;
        bool excluded = false;  // rejected by the filters
    };

    // accept: the filters; a null function accepts everything.
    FileSource(std::string listPath, std::vector<std::string> whatToIndex,
               std::function<bool(const std::string&)> accept);

    // Opens the list when one is named; false (with the reason) when it
    // cannot be read.
    bool Open(std::string& error);
    // The next file; false after the last one.
    bool Next(Entry& entry);
    // True when reading the list failed before its end: the entries given
    // so far are not the whole list.
    bool ListReadFailed() const { return listReadFailed_; }
    void Rewind();

  private:
    bool NextListed(Entry& entry);
    bool NextWalked(Entry& entry);
    void StartEntry(const std::string& entry);
    void ReadFolder(const std::string& folder, int depthLeft);

    std::string listPath_;
    std::vector<std::string> whatToIndex_;
    std::function<bool(const std::string&)> accept_;

    std::ifstream list_;
    bool listDone_ = false;
    bool firstLine_ = true;
    bool listReadFailed_ = false;
    std::size_t nextEntry_ = 0;
    struct PendingFolder {
        std::string path;
        int depthLeft;  // further levels to descend; < 0 means no limit
    };
    std::vector<PendingFolder> folders_;
    std::vector<std::string> files_;  // of the folder read last, in reverse
};
