/*
 * Writes debug text as lines to a file, all under one process-wide recursive lock. The first log
 * constructed registers itself as current, and the free Log functions send their text to it. Each
 * message is split at line delimiters. Each line gets one tab per open section and ends with CRLF.
 * The file can be reopened in append mode after every line. DDebugLogSection brackets a scope with
 * opening and closing section lines and raises the indentation between them.
 */
#include "foundation/DDebugLog.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/DStringList.h"
#include "foundation/PathUtils.h"

// This stays null until a log is constructed; until then the free functions write nothing.
std::atomic<DDebugLog*> DDebugLog::current_{nullptr};

// The lock is recursive because Log calls itself for each piece, and the other Log methods call
// Log while already holding it.
std::recursive_mutex& DDebugLog::ProcessLock() {
    // Never destroyed: a worker thread that is never joined may still log
    // while the process runs its exit-time destructors.
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// The file name defaults to debug.log in the temp path. The exchange registers this log only when
// no log is registered, so a second log is never current.
DDebugLog::DDebugLog() : message_(int32_t{1024}), line_(int32_t{1024}), fileName_(int32_t{1024}) {
    TempPath(fileName_, "debug.log");
    DDebugLog* none = nullptr;
    current_.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

DDebugLog::~DDebugLog() {
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    DDebugLog* self = this;
    // Clears the registration only if it still points at this log.
    current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    DFile::Close();
    active_.store(0);
}

// On failure it returns -1 and leaves the log inactive. A blank name reuses the stored one.
int DDebugLog::Open(const char* fileName, int append) {
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    append_ = append;
    DFile::Close();
    active_.store(0);
    if (!IsBlank(fileName) && !(fileName_ == fileName)) fileName_.Assign(fileName);
    if (DFile::Open(fileName_.c_str(), append ? kModeAppendLog : kModeNewLog) != 0) return -1;
    // In append mode the write position moves to the end of the file.
    if (append) Seek(GetSize());
    active_.store(1);
    return 0;
}

void DDebugLog::Close() {
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    // The file's own Open calls Close too; on a file that is already closed
    // (as during the reopen after a line) the log stays as it is. An active
    // log always has its file open.
    if (!IsOpen()) return;
    DFile::Close();
    active_.store(0);
}

void DDebugLog::Activate() {
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    if (IsOpen()) {
        active_.store(1);
    } else if (!fileName_.IsBlank()) {
        // The name is copied so that Open never reads the string it may assign to.
        DString name(fileName_);
        Open(name.c_str(), append_);
    }
}

void DDebugLog::Log(const char* text) {
    // This is a fast exit without the lock. The check is repeated under the lock, because another
    // thread may have closed the log in between.
    if (!IsActive()) return;
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    if (!IsActive()) return;
    if (text == nullptr) text = "";
    if (std::strchr(text, '\n') != nullptr) {
        // Blank pieces are dropped; the white space they held leads the
        // next piece, as the splitter keeps it.
        DStringList pieces;
        pieces.SplitAtAnyOf(text, kLineDelimiters, false);
        for (int32_t i = 0; i < pieces.Count(); ++i) Log(pieces.Get(i));
        return;
    }
    WriteLine(text);
}

void DDebugLog::WriteLine(const char* text) {
    line_.Clear();
    // Adds one tab per open section.
    for (int32_t i = indentation_.load(); i > 0; --i) line_.Append('\t');
    line_.Append(text);
    // Adds CRLF unless the line already ends in '\n'. An empty line still gets CRLF.
    if (line_.Length() == 0 || line_[line_.Length() - 1] != '\n') line_.Append("\r\n", 2);
    Write(line_.c_str(), line_.Length());
    if (reopenPerLine_) {
        // Reopened here rather than through Open, which deactivates first:
        // another thread testing the flag meanwhile would drop its message.
        append_ = 1;
        DFile::Close();
        // If the reopen fails, the log turns inactive, and later messages are dropped until it is
        // opened again.
        if (DFile::Open(fileName_.c_str(), kModeAppendLog) != 0) {
            active_.store(0);
        } else {
            Seek(GetSize());
        }
    }
}

void DDebugLog::Log(const char* text, const char* more) {
    if (!IsActive()) return;
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    // message_ is shared by all callers and is guarded by the lock. WriteLine builds in line_, so
    // it never overwrites the text it is writing.
    message_.Assign(text ? text : "");
    message_.Append(' ');
    message_.Append(more ? more : "");
    Log(message_.c_str());
}

void DDebugLog::LogNumber(const char* text, int32_t n) {
    if (!IsActive()) return;
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    char number[48];
    // For example, n = 255 gives " 255 (0xff)" and n = -1 gives " -1 (0xffffffff)".
    std::snprintf(number, sizeof number, " %" PRId32 " (0x%" PRIx32 ")", n,
                  static_cast<uint32_t>(n));
    message_.Assign(text ? text : "");
    message_.Append(number);
    Log(message_.c_str());
}

void DDebugLog::LogWide(const char16_t* text, const char16_t* more) {
    if (!IsActive()) return;
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    // more is converted into a local string before message_ is cleared.
    DString second(int32_t{1024});
    if (more != nullptr) second.AssignFromWideUtf8(more);
    message_.Clear();
    if (text != nullptr) message_.AssignFromWideUtf8(text);
    message_.Append(' ');
    message_.Append(second);
    Log(message_.c_str());
}

void DDebugLog::LogSectionLine(const char* opening, const char* name, const char* text) {
    if (!IsActive()) return;
    std::lock_guard<std::recursive_mutex> lock(ProcessLock());
    // With opening "<", name "Load" and text "3", the line is "<Load 3>". A blank text leaves
    // "<Load>".
    message_.Assign(opening);
    message_.Append(name ? name : "");
    if (!IsBlank(text)) {
        message_.Append(' ');
        message_.Append(text);
    }
    message_.Append('>');
    Log(message_.c_str());
}

void DDebugLog::BeginSection(const char* name, const char* text) {
    // Logs first and indents afterwards, so the opening line stays at the outer level.
    LogSectionLine("<", name, text);
    indentation_.fetch_add(1);
}

void DDebugLog::EndSection(const char* name, const char* text) {
    // Unindents first, so the closing line lines up with its opening line.
    indentation_.fetch_sub(1);
    LogSectionLine("</", name, text);
}

void Log(const char* text) {
    if (DDebugLog* log = DDebugLog::Current()) log->Log(text);
}

void Log(const char* text, const char* more) {
    if (DDebugLog* log = DDebugLog::Current()) log->Log(text, more);
}

void LogNumber(const char* text, int32_t n) {
    if (DDebugLog* log = DDebugLog::Current()) log->LogNumber(text, n);
}

void LogWide(const char16_t* text, const char16_t* more) {
    if (DDebugLog* log = DDebugLog::Current()) log->LogWide(text, more);
}

DDebugLogSection::DDebugLogSection(const char* name, int32_t number) : name_(name) {
    // The number is formatted once and reused by both lines, so DDebugLogSection("Load", 3) writes
    // "<Load 3>" and later "</Load 3>".
    number_.AppendInt(number);
    if (DDebugLog* log = DDebugLog::Current()) log->BeginSection(name_.c_str(), number_.c_str());
}

DDebugLogSection::~DDebugLogSection() {
    if (DDebugLog* log = DDebugLog::Current()) log->EndSection(name_.c_str(), number_.c_str());
}
