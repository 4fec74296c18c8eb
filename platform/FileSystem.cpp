#include "platform/FileSystem.h"

// What is built on Stat alone is the same on every system.
namespace FileSystem {

bool Exists(const char* path) {
    Status status;
    return Stat(path, status) == 0;
}

bool IsFolder(const char* path) {
    Status status;
    return Stat(path, status) == 0 &&
           (status.type == EntryType::Folder || status.type == EntryType::SymlinkToFolder);
}

}  // namespace FileSystem
