// DDebugLog: the process-wide diagnostic log, a plain-text trace written to
// one file, one line per message, with nested sections shown by tab
// indentation and every line ended by CR LF. The first log constructed is
// the current log that the global functions below write to; it normally
// lives for the whole process. Messages are ignored while the log is not
// active, so logging costs one flag test when switched off. Any thread may
// call any operation: one process-wide recursive lock serialises the
// writing, so lines from different threads never interleave. Sections are
// shared by all threads: a section opened on one thread indents the lines
// of the others too.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/DFile.h"
#include "foundation/DString.h"

class DDebugLog : public DFile {
  public:
    // File name "debug.log" in the temporary folder; inactive. Becomes the
    // current log when there is none.
    DDebugLog();
    // Closes the file; stops being the current log.
    ~DDebugLog() override;
    DDebugLog(const DDebugLog&) = delete;
    DDebugLog& operator=(const DDebugLog&) = delete;

    // Closes and deactivates, takes a non-blank name as the new file name,
    // then opens the file for appending (append != 0) or as a new file.
    // 0 and active on success; -1 and inactive when it cannot be opened.
    int Open(const char* fileName, int append);
    // Closes the file; inactive.
    void Close() override;
    // Closes and reopens the file after every line, so the log is complete
    // on disk up to its last line even when the process dies.
    void SetReopenPerLine(int reopen) { reopenPerLine_ = reopen; }
    // Active again when the file is open; otherwise opens the known file
    // name with the recorded append flag.
    void Activate();
    bool IsActive() const { return active_.load(std::memory_order_relaxed) != 0; }
    const DString& FileName() const { return fileName_; }
    int32_t Indentation() const { return indentation_.load(); }

    // One message; a text holding line feeds becomes one line per non-blank
    // piece.
    void Log(const char* text);
    // text, one space, more.
    void Log(const char* text, const char* more);
    // text, one space, n in decimal and " (0x...)" in hexadecimal.
    void LogNumber(const char* text, int32_t n);
    // Both texts as UTF-8, joined by one space.
    void LogWide(const char16_t* text, const char16_t* more);
    // "<name>" or "<name text>", then one tab deeper.
    void BeginSection(const char* name, const char* text);
    // One tab shallower, then "</name>" or "</name text>".
    void EndSection(const char* name, const char* text);

    // The current log, or null.
    static DDebugLog* Current() { return current_.load(std::memory_order_acquire); }
    // The process-wide recursive lock of the log; file-name set-up that must
    // happen once per process may take it too.
    static std::recursive_mutex& ProcessLock();

  private:
    // The mode-word Open stays the file's own; the log opens by name and
    // append flag.
    using DFile::Open;
    void WriteLine(const char* text);
    void LogSectionLine(const char* opening, const char* name, const char* text);

    DString message_;
    DString line_;
    DString fileName_;
    int32_t reopenPerLine_ = 0;
    int32_t append_ = 0;
    std::atomic<int32_t> active_{0};
    // Shared by all threads and changed without the lock, hence atomic.
    std::atomic<int32_t> indentation_{0};

    static std::atomic<DDebugLog*> current_;
};

// The global functions write to the current log and do nothing when there
// is none (before it is made and after it is gone) or it is inactive.
void Log(const char* text);
void Log(const char* text, const char* more);
void LogNumber(const char* text, int32_t n);
void LogWide(const char16_t* text, const char16_t* more);

// Opens a section of the current log on construction and closes it with the
// same texts on destruction, so the section closes on every way out of the
// enclosing block. Lives on the caller's stack.
class DDebugLogSection {
  public:
    DDebugLogSection(const char* name, int32_t number);
    ~DDebugLogSection();
    DDebugLogSection(const DDebugLogSection&) = delete;
    DDebugLogSection& operator=(const DDebugLogSection&) = delete;

  private:
    DString name_;
    DString number_;
};
