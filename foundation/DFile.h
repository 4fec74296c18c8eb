// DFile: the system's file class. An open-mode word instead of stream flags,
// 64-bit positions and sizes, a UTF-8 file name, and a picture of the file
// (size, creation, modification and access times) taken when it is opened;
// the size is then kept up to date by Write and SetSize without asking the
// file system again. Beside it stand the whole-file ReadFile and WriteFile
// through which every XML file of the system is read and written.
//
// Failures never throw: a failing call returns -1 (or 0 bytes from Read) and
// leaves the system's error code in LastError() and in errno.
//
// Sharing: the sharing bits (0x40, 0x80, 0x400) are kept in ShareMode() and
// the state flags as the mode word asks, but nothing enforces them here: this
// platform has no mandatory share modes, so other processes may open the
// file whatever they say. Handles are never inherited by started programs.
//
// A DFile belongs to one thread at a time; the open and close counters are
// process-wide.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/DString.h"
#include "foundation/DWString.h"

class SystemError;

// A calendar time in UTC, to the second.
struct DCompactTime {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

class DFile {
  public:
    // Bits of the open-mode word.
    static constexpr uint32_t kRead = 0x01;
    static constexpr uint32_t kWrite = 0x02;
    static constexpr uint32_t kCreate = 0x04;  // with write only
    static constexpr uint32_t kTruncate = 0x20;
    static constexpr uint32_t kShareWrite = 0x40;
    static constexpr uint32_t kShareRead = 0x80;
    static constexpr uint32_t kShareGenerous = 0x400;
    // The modes the system uses: a file list, a new log, an appended log.
    static constexpr uint32_t kModeFileList = 0x27;
    static constexpr uint32_t kModeNewLog = 0x426;
    static constexpr uint32_t kModeAppendLog = 0x406;

    // Access rights and sharing as derived from the mode word.
    static constexpr uint32_t kAccessRead = 0x1;
    static constexpr uint32_t kAccessWrite = 0x2;
    static constexpr uint32_t kShareModeRead = 0x1;
    static constexpr uint32_t kShareModeWrite = 0x2;

    // State flags.
    static constexpr uint32_t kFlagRead = 0x01;
    static constexpr uint32_t kFlagWrite = 0x02;
    static constexpr uint32_t kFlagCreate = 0x04;
    static constexpr uint32_t kFlagTruncate = 0x08;
    static constexpr uint32_t kFlagOthersRead = 0x10;
    static constexpr uint32_t kFlagOthersWrite = 0x20;

    DFile();
    virtual ~DFile();
    DFile(const DFile&) = delete;
    DFile& operator=(const DFile&) = delete;

    // Marks the object closed without closing its handle; for an object whose
    // handle was already given up.
    virtual void Forget();
    // Opens name (UTF-8) with the mode word, closing any file still open.
    // On success the position is 0, and writing with 0x20 cuts the file to
    // length 0. 0 or -1.
    virtual int Open(const char* name, uint32_t mode);
    virtual void Close();
    // Reads count bytes from the position into buffer. Bytes past the end of
    // the file are zeros; at or past the end, or when not reading, the whole
    // buffer is zeros and the result -1. The position advances by count.
    // Returns the bytes actually read.
    virtual int64_t Read(void* buffer, int64_t count);
    // Writes count bytes at the position; -1 when not writing or on failure.
    // The position advances by count and the size follows it past the end.
    virtual int64_t Write(const void* buffer, int64_t count);
    // Moves the position (from the start of the file); 0 or -1.
    virtual int Seek(int64_t position);

    int Open(const DString& name, uint32_t mode) { return Open(name.c_str(), mode); }
    bool IsOpen() const { return handle_ >= 0; }
    int64_t GetSize() const { return size_; }
    // Cuts or extends the file to size and moves the position there; -1 when
    // not writing or on failure.
    int SetSize(int64_t size);
    int64_t GetPosition() const { return position_; }
    const DCompactTime& GetCreated() const { return created_; }
    const DCompactTime& GetModified() const { return modified_; }
    // Seconds since 1970-01-01 UTC, as the file system reported at open.
    int64_t GetLastAccessed() const { return lastAccessed_; }
    int32_t GetLastError() const { return lastError_; }
    uint32_t GetMode() const { return mode_; }
    uint32_t GetAccess() const { return access_; }
    uint32_t GetShareMode() const { return shareMode_; }
    uint32_t GetFlags() const { return flags_; }
    const DString& GetName() const { return name_; }

    // Opens and closes done by every DFile of the process.
    static int32_t OpenCount() { return openCount_.load(std::memory_order_relaxed); }
    static int32_t CloseCount() { return closeCount_.load(std::memory_order_relaxed); }

  private:
    // Keeps the error's code in LastError() and makes it the thread's last
    // system error; returns -1.
    int Fail(const SystemError& error);

    int handle_ = -1;
    uint32_t mode_ = 0;
    uint32_t access_ = 0;
    uint32_t shareMode_ = 0;
    uint32_t flags_ = 0;
    int32_t lastError_ = 0;
    int64_t position_ = 0;
    DCompactTime created_;
    DCompactTime modified_;
    int64_t lastAccessed_ = 0;
    int64_t size_ = 0;
    DString name_;

    static std::atomic<int32_t> openCount_;
    static std::atomic<int32_t> closeCount_;
};

// Empties text, then reads the file into it: the whole file, or only its
// first maximum bytes when maximum is 0 or more. The text holds exactly the
// bytes read, followed by four NUL bytes, so it is terminated whether it is
// read as 8-bit or as 16-bit text. 0, or -1 with text empty when the file
// cannot be opened or read, or is too large for one string.
int ReadFile(DString& text, const DWString& name, int64_t maximum = -1);
int ReadFile(DString& text, const char* utf8Name, int64_t maximum = -1);

// Writes the whole text to the file. append: added at the end of the file,
// which is created when missing. Otherwise the file is replaced as a whole:
// the text goes to a temporary file beside it that is then renamed over it,
// so a crash leaves the old file or the new one, never a part. 0 or -1.
int WriteFile(const DString& text, const DWString& name, bool append);
int WriteFile(const DString& text, const char* utf8Name, bool append);
