#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/FolderReader.h"
#include "platform/posix/SystemName.h"

using FileSystem::EntryType;

FolderReader::~FolderReader() {
    Close();
}

int FolderReader::Open(const char* path) {
    Close();
    lastError_ = 0;
    if (path == nullptr || *path == '\0') {
        lastError_ = errno = ENOENT;
        return -1;
    }
    SystemName name(path);
    if (name.get() == nullptr) {
        lastError_ = errno;
        return -1;
    }
    DIR* dir = ::opendir(name.get());
    if (dir == nullptr) {
        lastError_ = errno;
        return -1;
    }
    folder_ = dir;
    return 0;
}

bool FolderReader::Next(FolderEntry& entry) {
    if (folder_ == nullptr) return false;
    DIR* dir = static_cast<DIR*>(folder_);
    errno = 0;
    struct dirent* found = ::readdir(dir);
    if (found == nullptr) {
        lastError_ = errno;
        return false;
    }
    // The name's buffer is kept from entry to entry.
    entry.name.assign(found->d_name);
    entry.type = EntryType::Other;
    entry.size = 0;
    entry.modified = 0;
    entry.accessed = 0;
    entry.error = 0;
    entry.link = false;
    if (entry.name == "." || entry.name == "..") {
        // Every caller skips these; a status query would be wasted.
        entry.type = EntryType::Folder;
        return true;
    }
    int dirfd = ::dirfd(dir);
    struct stat st;
    // Look at the entry itself first: a link is followed only to learn what
    // it leads to, and a link to a folder keeps its own type.
    if (::fstatat(dirfd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.error = errno;
        return true;
    }
    bool isLink = S_ISLNK(st.st_mode);
    entry.link = isLink;
    if (isLink && ::fstatat(dirfd, found->d_name, &st, 0) != 0) {
        entry.error = errno;  // a dangling link: reported as Other
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        entry.type = EntryType::File;
        entry.size = static_cast<int64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
        entry.type = isLink ? EntryType::SymlinkToFolder : EntryType::Folder;
    }
    entry.modified = st.st_mtim.tv_sec;
    entry.accessed = st.st_atim.tv_sec;
    return true;
}

void FolderReader::Close() {
    if (folder_ != nullptr) {
        ::closedir(static_cast<DIR*>(folder_));
        folder_ = nullptr;
    }
}
