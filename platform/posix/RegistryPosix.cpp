/*
 * Keeps a settings hive in a single file chosen from an override variable or XDG and home
 * defaults. Load reads the whole file, capped at kMaxHiveBytes, into the parsed document and
 * records the file's identity. Save writes the document's text through a ReplacementFile. Lock
 * holds an exclusive flock on a sibling ".lock" file until Unlock or destruction. Read answers
 * single values from a per-path cache of parsed hives, and reuses a cached hive only while the
 * file's identity on disk matches what was loaded. A failed Load blocks Save.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Registry.h"
#include "platform/ReplacementFile.h"
#include "platform/Utf8.h"

namespace {

// Creates each missing folder above the last slash, from the root down. For "/a/b/c.reg" it checks
// "/a/b"; if that is missing, it first ensures "/a" and then creates "/a/b". It fails when an
// existing component is not a folder. EEXIST is accepted in case another process creates the
// folder between the stat and the mkdir.
bool MakeFolders(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string folder = path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeFolders(folder)) return false;
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

// For the machine hive: an override variable, else a fixed path under /etc. For the user hive: an
// override, then an absolute XDG_CONFIG_HOME, then HOME/.config. An empty result makes Lock, Load
// and Save fail.
std::string Registry::HivePath(Hive hive) {
    if (hive == Hive::LocalMachine) {
        const char* path = std::getenv("WENDRAKE_MACHINE_HIVE");
        return (path && *path) ? path : "/etc/wendrake/machine.reg";
    }
    const char* path = std::getenv("WENDRAKE_USER_HIVE");
    if (path && *path) return path;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/wendrake/user.reg";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/wendrake/user.reg";
    return "";
}

Registry::Registry(std::string path) : path_(std::move(path)) {}

namespace {

// The temporary files of a save: the hive's name followed by the mark of a
// replacement's temporary file, or (as earlier saves named them) by "." and
// six characters.
void RemoveLeftTemporaries(const std::string& hivePath) {
    // folder keeps its trailing slash so that appending a name gives a path. For "/x/user.reg"
    // this yields folder "/x/", hive "user.reg" and prefix "user.reg.". Without a slash, "." is
    // scanned and names are used bare.
    const size_t slash = hivePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : hivePath.substr(0, slash + 1);
    const std::string hive = hivePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string prefix = hive + ".";
    const std::string marked = hive + ReplacementFile::kTemporaryMark;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The old form is the prefix plus exactly six characters. The lock file "user.reg.lock"
        // has four, so it is never matched.
        const bool oldForm =
            name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
        if (!oldForm && name.compare(0, marked.size(), marked) != 0) continue;
        struct stat st;
        const std::string full = (slash == std::string::npos ? "" : folder) + name;
        // lstat limits removal to regular files, so a link or folder with a matching name stays.
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(full.c_str());
    }
    closedir(dir);
}

}  // namespace

// Device and inode change when a new file is renamed over the hive. Size and nanosecond modify and
// change times change when the file is written in place. known separates a real identity from a
// default one.
Registry::FileIdentity Registry::IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.known = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modifiedSec = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.modifiedNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    id.changedSec = static_cast<int64_t>(st.st_ctim.tv_sec);
    id.changedNsec = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return id;
}

Registry::~Registry() {
    Unlock();
}

// Returns true at once if the lock is already held. Otherwise it creates the folders, opens the
// lock file, and falls back to read-only when it cannot be written, since flock works on either.
// It blocks until other holders release, and retries after EINTR.
bool Registry::Lock() {
    if (lockFd_ >= 0) return true;
    if (path_.empty() || !MakeFolders(path_)) return false;
    std::string lockPath = path_ + ".lock";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

void Registry::Unlock() {
    if (lockFd_ < 0) return;
    flock(lockFd_, LOCK_UN);
    close(lockFd_);
    lockFd_ = -1;
}

bool Registry::Load() {
    // The document is emptied first, so every failure below leaves it empty.
    Parse("");
    loadFailed_ = false;
    loaded_ = FileIdentity{};
    if (path_.empty()) {
        loadFailed_ = true;
        return false;
    }
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing hive loads as an empty document and leaves loaded_ unknown, so Read will not
        // cache it.
        if (errno == ENOENT) return true;
        loadFailed_ = true;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxHiveBytes) {
        close(fd);
        loadFailed_ = true;
        return false;
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The cap is checked again while reading, because the file can grow after the fstat.
        if (n < 0 || static_cast<int64_t>(text.size()) + n > kMaxHiveBytes) {
            close(fd);
            loadFailed_ = true;
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    Parse(text);
    loaded_ = IdentityOf(st);
    return true;
}

bool Registry::Save() {
    // A hive whose Load failed is never saved, so a file that could not be read is not overwritten
    // with an empty document.
    if (loadFailed_ || path_.empty() || !MakeFolders(path_)) return false;
    // Under the hive's lock no other writer is between its temporary file
    // and the rename: any temporary file beside the hive is the remains of
    // a writer that was killed, and goes.
    if (lockFd_ >= 0) RemoveLeftTemporaries(path_);
    ReplacementFile file;
    // The first failure skips the later steps, and the ReplacementFile's destructor abandons the
    // unfinished file.
    if (file.Begin(path_.c_str()).Failed() || file.Write(Text()).Failed() ||
        file.Commit().Failed()) {
        return false;
    }
    changed_ = false;
    return true;
}

Registry::Value Registry::Read(Hive hive, const std::string& key, const std::string& name) {
    // Reading a setting reads the whole hive; a program reads dozens of
    // settings at start-up, so the last parse of each hive file is kept
    // while the file on disk is still the one that was parsed.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Registry>> parsed;
    const std::string path = HivePath(hive);
    std::shared_ptr<const Registry> document;
    struct stat st;
    // A hive that is absent, or whose identity differs from the one it was parsed at, misses the
    // cache.
    const bool exists = !path.empty() && stat(path.c_str(), &st) == 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = parsed.find(path);
        if (it != parsed.end() && exists && it->second->loaded_ == IdentityOf(st))
            document = it->second;
    }
    // Parsing happens outside the lock. Two threads may both parse the same hive, and the last one
    // stored wins.
    if (!document) {
        auto fresh = std::make_shared<Registry>(path);
        // A failed Load gives a default Value and leaves the cache as it was.
        if (!fresh->Load()) return Value{};
        std::lock_guard<std::mutex> guard(lock);
        // A hive that did not exist removes any stale entry for its path.
        if (fresh->loaded_.known) {
            parsed[path] = fresh;
        } else {
            parsed.erase(path);
        }
        document = std::move(fresh);
    }
    return document->Get(key, name);
}
