// FileSystem: the one place that speaks to the operating system about files
// and folders. Plain functions over a numeric file handle, in the style of the
// system calls they wrap: 0 (or a byte count) on success, -1 (or
// kInvalidHandle) on failure, the cause then waiting in SystemError::Last()
// for the caller to take before its next platform call. Names are UTF-8 and
// reach the system call as the same bytes. No state of its own: any thread
// may call any function, and a handle belongs to whoever opened it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace FileSystem {

// The separator this platform writes between a folder and a name.
inline constexpr char kSeparator = '/';

// The longest path, in bytes, that a call here can take: the system's limit
// less the terminating zero. A longer path cannot be opened by name.
inline constexpr size_t kMaxPathBytes = 4095;

using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// What a name refers to. A symbolic link is followed for files; a link that
// leads to a folder is reported as such so that walkers do not descend it
// (no cycles). Sockets, pipes, devices and dangling links are "other" and
// never files: opening a pipe would block its reader.
enum class EntryType { File, Folder, SymlinkToFolder, Other };

// How Open treats an existing or missing file.
enum class Creation {
    OpenExisting,      // fail when missing
    OpenAlways,        // create when missing
    CreateAlways,      // create, or cut an existing file to length 0
    TruncateExisting,  // fail when missing, else cut to length 0
};

struct OpenOptions {
    bool read = false;
    bool write = false;
    Creation creation = Creation::OpenExisting;
    bool sequential = false;  // hint that the file is read front to back
    bool append = false;      // every Write goes to the end of the file
};

// Times are seconds since 1970-01-01 UTC.
struct Status {
    EntryType type = EntryType::Other;
    int64_t size = 0;
    int64_t modified = 0;
    int64_t accessed = 0;
    int64_t changed = 0;  // last change of the file's status
    int64_t created = 0;  // birth time where the file system keeps one, else `changed`
};

// Opens (and maybe creates, mode 0666 less the umask) a file. The handle is
// not inherited by programs this process starts. Returns kInvalidHandle on
// failure.
Handle Open(const char* path, const OpenOptions& options);
int Close(Handle handle);

// Reads up to count bytes at offset; loops over short reads and interrupts.
// Returns the bytes read (less than count only at end of file) or -1.
int64_t ReadAt(Handle handle, void* buffer, int64_t count, int64_t offset);
// Writes all count bytes at offset; returns count or -1 (some
// bytes may have been written).
int64_t WriteAt(Handle handle, const void* buffer, int64_t count, int64_t offset);
// Writes all count bytes at the current file offset, advancing it.
int64_t Write(Handle handle, const void* buffer, int64_t count);
// Moves the file offset to position from the start; 0 or -1.
int Seek(Handle handle, int64_t position);
// Makes the file exactly size bytes long; 0 or -1.
int SetEnd(Handle handle, int64_t size);
// Flushes the file's data to the device; 0 or -1.
int Sync(Handle handle);
int StatHandle(Handle handle, Status& status);

// True when path names the same file whatever the current folder is: it
// starts at the root ("/"), or on Windows at a drive ("C:\\", "C:/") or a
// network share ("\\\\server\\share").
bool IsRooted(const char* path);

// Status of a name, following symbolic links (a link to a folder is
// reported as SymlinkToFolder). 0 or -1.
int Stat(const char* path, Status& status);
bool Exists(const char* path);
bool IsFolder(const char* path);  // true for a folder or a link to one

// The absolute path that names the same file with every symbolic link,
// "." and ".." resolved; the file must exist. 0, or -1 with
// out emptied.
int RealPath(const char* path, std::string& out);

// Creates one folder level (mode 0777 less the umask); 0 or -1 (EEXIST when
// something of that name is already there).
int MakeFolder(const char* path);
// Creates one folder level that only its owner may list or enter (mode
// 0700); otherwise as MakeFolder.
int MakePrivateFolder(const char* path);
// Creates the folder and every missing parent; 0 when it exists afterwards.
int MakeFolders(const char* path);
// Takes every permission from the group and from others on an existing file
// or folder (following a link), keeping the owner's. 0 or -1.
int RestrictToOwner(const char* path);
// Sets the permissions that files and folders this process creates from now
// on are made without (the process's creation mask, e.g. 077 for the owner
// only) and returns the previous mask. Process-wide.
unsigned SetCreationMask(unsigned mask);
// Renames, replacing an existing target atomically; 0 or -1.
int Rename(const char* from, const char* to);
// Removes a file (not a folder); 0 or -1.
int Remove(const char* path);
// Removes an empty folder; 0 or -1.
int RemoveFolder(const char* path);

// Replaces the file's contents with bytes so that a reader sees either the
// old file or the new one, never a part (through ReplacementFile). An
// existing target's permissions are kept. 0, or -1 with the target untouched.
int WriteFileAtomically(const char* path, std::string_view bytes);

// The name the system knows path by, for a library that opens files by name
// itself: for a network path the local path of the mount or shared folder
// that serves it, any other path as it is. 0, or -1 with out emptied when
// nothing serves a network path.
int SystemPath(const char* path, std::string& out);

// How a lock file stands for a writer that takes it by opening it for
// writing alone: on POSIX with an fcntl write lock on its first byte (of the
// process or of the open file), on Windows by an open for writing that lets
// others only read. A library that reports a refused lock without saying why
// is asked through this whether waiting can help. Free and Held are the
// state of a moment: another writer may take or give up the file at once.
// The probe opens the file for writing without creating or changing it; on
// Windows that open keeps another writer out for as long as it lasts.
enum class LockFileState {
    Free,      // a writer could take it now
    Held,      // another writer holds it
    Unusable,  // it cannot be taken at all: missing, a folder, no right to
               // write, or a file system without locks
};
LockFileState ProbeLockFile(const char* path);

// A path that comes from the user (typed, saved in the settings, written
// in a task) in the form this platform writes the paths it hands up, so
// that names joined onto it do not mix separators. On Windows "\" and "/"
// both separate: a local path gets "/" throughout (C:\data\docs becomes
// C:/data/docs), a network path keeps "\" throughout (\\server\share/a
// becomes \\server\share\a). Elsewhere "\" is a character of a name and the
// path is returned as it is.
std::string WrittenForm(std::string_view path);

// The process's current folder as an absolute path. 0, or -1 with out
// emptied.
int CurrentFolder(std::string& out);

// Reads a whole file into out. 0, or -1 with out emptied.
int ReadWholeFile(const char* path, std::string& out);

}  // namespace FileSystem
