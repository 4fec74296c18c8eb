// FileSource: the files one task names, in order: first every path of the
// file list (one UTF-8 path a line, CR LF or LF, blank lines ignored), then
// the files found by walking the task's what-to-index entries ("folder<+>"
// walks subfolders, a plain folder only its own files, a file is itself).
// Listed and walked files pass the include and exclude filters; a
// what-to-index entry naming one file is taken without them. Symbolic links
// to folders are not followed. The list must be a regular file: a pipe or
// a device is refused before it is opened, so it can neither block the run
// nor feed it for ever, and a line longer than kMaxLineBytes makes the list
// unreadable, since no path is that long. Rewind starts again from the first file, so
// the run can count the bytes before it indexes. Owned by the run; one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

    // The longest line a list may hold, far beyond the longest path a
    // system can open; it bounds what one line may cost.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    // Opens the list when one is named; false (with the reason) when it
    // cannot be read or is not a regular file.
    bool Open(std::string& error);
    // The next file; false after the last one.
    bool Next(Entry& entry);
    // True when reading the list failed before its end: the entries given
    // so far are not the whole list. ListError tells why.
    bool ListReadFailed() const { return listReadFailed_; }
    const std::string& ListError() const { return listError_; }
    void Rewind();

  private:
    bool NextListed(Entry& entry);
    bool NextWalked(Entry& entry);
    void StartEntry(const std::string& entry);
    void ReadFolder(const std::string& folder, int depthLeft);

    std::string listPath_;
    std::vector<std::string> whatToIndex_;
    std::function<bool(const std::string&)> accept_;

    void CloseList();
    // The next line of the list without its line end; false at its end or
    // when reading fails.
    bool ReadLine(std::string& line);

    int list_ = -1;  // the list's FileSystem handle; -1 when closed
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
    int64_t listOffset_ = 0;
    bool listEnd_ = false;
    std::string listError_;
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
