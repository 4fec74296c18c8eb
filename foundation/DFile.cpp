/*
 * Implements DFile on top of the platform FileSystem calls. Open turns the mode word into access,
 * sharing and state flags and a creation rule, opens the handle, and reads the file's size and
 * times once. Read, Write and SetSize then work at the remembered position and keep the cached
 * size current without asking the file system again. Every failure goes through Fail, which stores
 * the code in lastError_ and as the thread's last error and yields -1. ReadFile and WriteFile each
 * wrap a local DFile for whole-file transfers.
 */
#include "foundation/DFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/SystemInfo.h"

std::atomic<int32_t> DFile::openCount_{0};
std::atomic<int32_t> DFile::closeCount_{0};

namespace {

// Converts seconds since 1970 into the fields of DCompactTime. The seconds are scaled by 1000 for
// UtcCalendar, and each field is narrowed to its 8-bit or 16-bit slot.
DCompactTime CompactUtc(int64_t seconds) {
    SystemInfo::CalendarTime t = SystemInfo::UtcCalendar(seconds * 1000);
    DCompactTime out;
    out.year = static_cast<uint16_t>(t.year);
    out.month = static_cast<uint8_t>(t.month);
    out.day = static_cast<uint8_t>(t.day);
    out.hour = static_cast<uint8_t>(t.hour);
    out.minute = static_cast<uint8_t>(t.minute);
    out.second = static_cast<uint8_t>(t.second);
    return out;
}

}  // namespace

DFile::DFile() : name_(1024) {}

DFile::~DFile() {
    // Qualified so that only DFile's own Close runs, never a derived override, since the derived
    // part is already destroyed by now.
    DFile::Close();
}

int DFile::Fail(const SystemError& error) {
    lastError_ = error.Code();
    error.MakeLast();
    return -1;
}

// Unlike Close, this also clears the name, size, position and last error. The handle is dropped
// without a close call, so closeCount_ is not changed.
void DFile::Forget() {
    handle_ = -1;
    mode_ = 0;
    access_ = 0;
    shareMode_ = 0;
    flags_ = 0;
    lastError_ = 0;
    position_ = 0;
    size_ = 0;
    name_.Clear();
}

int DFile::Open(const char* name, uint32_t mode) {
    // The name may be our own: copy it before Close or Assign can touch it.
    DString requested(name);
    Close();
    name_.Assign(requested);

    bool read = (mode & kRead) != 0;
    bool write = (mode & kWrite) != 0;
    bool create = (mode & kCreate) != 0;
    bool truncate = (mode & kTruncate) != 0;
    bool generous = (mode & kShareGenerous) != 0;
    // Example with kModeNewLog 0x426: the write, create and truncate bits plus 0x400 make
    // othersRead true through generous and othersWrite false, because generous only adds write
    // sharing when not writing; the creation rule below is CreateAlways. kModeFileList 0x27 writes
    // with no share bit, so both are false.
    bool othersRead = !write || (mode & kShareRead) != 0 || generous;
    bool othersWrite = (mode & kShareWrite) != 0 || (generous && !write);

    access_ = (read ? kAccessRead : 0) | (write ? kAccessWrite : 0);
    shareMode_ = (othersRead ? kShareModeRead : 0) | (othersWrite ? kShareModeWrite : 0);
    flags_ = (read ? kFlagRead : 0) | (write ? kFlagWrite : 0) | (create ? kFlagCreate : 0) |
             (truncate ? kFlagTruncate : 0) | (othersRead ? kFlagOthersRead : 0) |
             (othersWrite ? kFlagOthersWrite : 0);

    FileSystem::OpenOptions options;
    options.read = read;
    options.write = write;
    options.sequential = true;
    // Creating or cutting a file needs write access.
    if (write && truncate && create) {
        options.creation = FileSystem::Creation::CreateAlways;
    } else if (write && truncate) {
        options.creation = FileSystem::Creation::TruncateExisting;
    } else if (write && create) {
        options.creation = FileSystem::Creation::OpenAlways;
    } else {
        options.creation = FileSystem::Creation::OpenExisting;
    }

    int handle = FileSystem::Open(name_.c_str(), options);
    // On failure Close has already cleared the handle and mode, but name_ keeps the requested
    // name.
    if (handle == FileSystem::kInvalidHandle) return Fail(SystemError::Last());
    handle_ = handle;
    mode_ = mode;
    openCount_.fetch_add(1, std::memory_order_relaxed);

    FileSystem::Status status;
    // If the size and times cannot be read, the new handle is closed again and counted as a close.
    // The stat error is saved first so that Close cannot overwrite it.
    if (FileSystem::StatHandle(handle_, status) != 0) {
        SystemError error = SystemError::Last();
        Close();
        return Fail(error);
    }
    size_ = status.size;
    created_ = CompactUtc(status.created);
    modified_ = CompactUtc(status.modified);
    lastAccessed_ = status.accessed;
    position_ = 0;
    // A truncating open of a non-empty file is cut here through SetSize(0), which also resets
    // size_ and the position; its result becomes Open's result.
    if (write && truncate && size_ != 0) return SetSize(0);
    return 0;
}

void DFile::Close() {
    if (handle_ >= 0) {
        closeCount_.fetch_add(1, std::memory_order_relaxed);
        if (FileSystem::Close(handle_) != 0) Fail(SystemError::Last());
    }
    // Only the handle and mode are reset, so the name, size and times of the last open stay
    // readable. A failing close is still counted and recorded in lastError_.
    handle_ = -1;
    mode_ = 0;
}

int64_t DFile::Read(void* buffer, int64_t count) {
    if (count < 0 || (buffer == nullptr && count > 0))
        return Fail(SystemError::Of(SystemError::Cause::InvalidArgument));
    char* out = static_cast<char*>(buffer);
    // Not readable, closed, or at or past the cached size: nothing is read and lastError_ is left
    // as it was.
    if ((flags_ & kFlagRead) == 0 || handle_ < 0 || position_ >= size_) {
        if (count > 0) std::memset(out, 0, static_cast<size_t>(count));
        return -1;
    }
    int64_t wanted = std::min(count, size_ - position_);
    int64_t got = FileSystem::ReadAt(handle_, out, wanted, position_);
    if (got < 0) {
        Fail(SystemError::Last());
        got = 0;
    }
    // The file may have shrunk since it was opened: whatever was not read
    // reads as zeros, like the part past the end.
    if (got < count) std::memset(out + got, 0, static_cast<size_t>(count - got));
    // Example: with size 10, position 8 and count 5, wanted is 2, buffer bytes 2 to 4 are zeroed,
    // the position becomes 13 and 2 is returned. The next Read finds 13 >= 10 and returns -1.
    position_ += count;
    return got;
}

int64_t DFile::Write(const void* buffer, int64_t count) {
    // Checked before the arguments, so writing to a file not opened for writing returns -1 without
    // touching lastError_.
    if ((flags_ & kFlagWrite) == 0 || handle_ < 0) return -1;
    if (count < 0 || (buffer == nullptr && count > 0))
        return Fail(SystemError::Of(SystemError::Cause::InvalidArgument));
    int64_t written = FileSystem::WriteAt(handle_, buffer, count, position_);
    if (written < 0) return Fail(SystemError::Last());
    position_ += count;
    if (position_ > size_) size_ = position_;
    return written;
}

int DFile::Seek(int64_t position) {
    position_ = position;
    if (FileSystem::Seek(handle_, position) != 0) return Fail(SystemError::Last());
    return 0;
}

int DFile::SetSize(int64_t size) {
    if ((flags_ & kFlagWrite) == 0 || handle_ < 0) return -1;
    // The position moves first, so a successful SetSize leaves it at the new end.
    if (Seek(size) != 0) return -1;
    if (FileSystem::SetEnd(handle_, size) != 0) return Fail(SystemError::Last());
    size_ = size;
    return 0;
}

int ReadFile(DString& text, const DWString& name, int64_t maximum) {
    return ReadFile(text, name.ToUtf8().c_str(), maximum);
}

int ReadFile(DString& text, const char* utf8Name, int64_t maximum) {
    text.Clear();
    DFile file;
    // A read-only mode gives the OpenExisting rule, so a missing file fails here with text already
    // empty.
    if (file.Open(utf8Name, DFile::kRead | DFile::kShareRead | DFile::kShareWrite) != 0) return -1;
    int64_t wanted = file.GetSize();
    if (maximum >= 0 && wanted > maximum) wanted = maximum;
    // One string holds at most 2^31 - 2 bytes, and four NULs follow the text.
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max() - 8;
    if (wanted > kLargest) {
        SystemError::Of(SystemError::Cause::TooLarge).MakeLast();
        return -1;
    }
    text.Reserve(static_cast<int32_t>(wanted) + 4);
    // Chunks are at most 1 MiB, so a 3 MiB file takes three reads. An empty file makes a zero-size
    // chunk, and the loop never runs.
    std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(wanted, 1 << 20)));
    int64_t done = 0;
    while (done < wanted) {
        int64_t step = std::min<int64_t>(wanted - done, static_cast<int64_t>(chunk.size()));
        int64_t got = file.Read(chunk.data(), step);
        if (got > 0) text.Append(chunk.data(), static_cast<int32_t>(got));
        if (got != step) {
            // A read error, or the file was cut while it was read.
            if (file.GetLastError() != 0 || got < 0) {
                SystemError error = file.GetLastError() != 0
                                        ? SystemError::FromCode(file.GetLastError())
                                        : SystemError::Of(SystemError::Cause::InputOutput);
                text.Clear();
                error.MakeLast();
                return -1;
            }
            // A short read with no recorded error means the file got shorter after opening; the
            // bytes read so far are kept and the call still succeeds.
            break;
        }
        done += got;
    }
    // Reserve(wanted + 4) left room for these four bytes after any text length up to wanted.
    std::memset(text.Buffer() + text.Length(), 0, 4);
    return 0;
}

int WriteFile(const DString& text, const DWString& name, bool append) {
    return WriteFile(text, name.ToUtf8().c_str(), append);
}

int WriteFile(const DString& text, const char* utf8Name, bool append) {
    if (!append) return FileSystem::WriteFileAtomically(utf8Name, text.view());
    DFile file;
    // This mode gives the OpenAlways rule, so a missing file is created empty and the append
    // starts at 0.
    if (file.Open(utf8Name, DFile::kRead | DFile::kWrite | DFile::kCreate) != 0) return -1;
    if (file.Seek(file.GetSize()) != 0) return -1;
    if (file.Write(text.c_str(), text.Length()) != text.Length()) return -1;
    file.Close();
    // Close records a failed close in lastError_, which is why the result is checked only after
    // closing.
    return file.GetLastError() == 0 ? 0 : -1;
}
