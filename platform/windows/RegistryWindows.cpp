/*
 * Decides for each Registry object, by testing its path with RootOf, whether it works on the live
 * registry or on a hive file; locking, loading, saving and single reads all branch on that test.
 * Lock takes an exclusive lock on a lock file and holds it until Unlock or destruction, so that it
 * can span a Load, the caller's changes and a Save. For the live registry, Save loads a second
 * document with the registry's present state and compares against it: only changed values are
 * written, and values missing from this document are deleted. For a file, Save replaces the whole
 * file at once.
 */
#include <windows.h>
#include <io.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/windows/Wide.h"

// Without WENDRAKE_USER_HIVE or WENDRAKE_MACHINE_HIVE a hive is the system's
// registry itself, named by its root ("HKEY_CURRENT_USER"). A document of a
// registry root holds the subtree of the company's key; Load reads it with
// RegEnumKeyExW and RegEnumValueW and Save writes back only the values that
// differ from what the registry holds then. A hive variable names a hive
// file instead, kept as on every other platform.

namespace {

constexpr const char* kUserRoot = "HKEY_CURRENT_USER";
constexpr const char* kMachineRoot = "HKEY_LOCAL_MACHINE";
// Everything the system keeps lies below this key.
constexpr const wchar_t* kCompanyKey = L"Software\\Wendrake Corp.";

// The whole path must match exactly, with case. "hkey_current_user", or a root followed by a
// subkey, is treated as a file path.
HKEY RootOf(const std::string& path) {
    if (path == kUserRoot) return HKEY_CURRENT_USER;
    if (path == kMachineRoot) return HKEY_LOCAL_MACHINE;
    return nullptr;
}

std::wstring KeyName(const std::string& key) {
    std::wstring name = Wide::FromUtf8(key);
    // Strips at most one root prefix, ignoring case, along with edge backslashes:
    // "hkcu\Software\X\" becomes "Software\X". Any other key is used as given, relative to the
    // root passed in.
    for (const wchar_t* root : {L"HKEY_CURRENT_USER\\", L"HKEY_LOCAL_MACHINE\\", L"HKCU\\",
                                L"HKLM\\"}) {
        const size_t n = wcslen(root);
        if (name.size() >= n && _wcsnicmp(name.c_str(), root, n) == 0) {
            name.erase(0, n);
            break;
        }
    }
    while (!name.empty() && name.front() == L'\\') name.erase(0, 1);
    while (!name.empty() && name.back() == L'\\') name.pop_back();
    return name;
}

Registry::Value ReadLive(HKEY root, const std::string& key, const std::string& name) {
    Registry::Value value;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, KeyName(key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return value;
    }
    const std::wstring valueName = Wide::FromUtf8(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(opened, valueName.c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        // The buffer is one wide character longer than reported and starts zeroed, so string data
        // stored without its terminator still has one after it.
        std::vector<BYTE> data(size + sizeof(wchar_t));
        if (RegQueryValueExW(opened, valueName.c_str(), nullptr, &type, data.data(), &size) ==
            ERROR_SUCCESS) {
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                // A 10-byte REG_SZ holding "abcd" and its null gives 5 characters, and the trim
                // leaves "abcd". An odd byte count drops the last byte.
                std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                                  size / sizeof(wchar_t));
                while (!text.empty() && text.back() == L'\0') text.pop_back();
                value.type = Registry::Type::String;
                value.text = Wide::ToUtf8(text);
            } else if (type == REG_DWORD && size == sizeof(DWORD)) {
                // A REG_DWORD of any size other than four bytes falls through to Other.
                value.type = Registry::Type::Dword;
                value.number = *reinterpret_cast<const DWORD*>(data.data());
            } else {
                // Binary, multi-string and 64-bit values all land here. A key or value that cannot
                // be opened or queried leaves the Value as it was constructed.
                value.type = Registry::Type::Other;
            }
        }
    }
    RegCloseKey(opened);
    return value;
}

bool WriteLive(HKEY root, const std::string& key, const std::string& name,
               const Registry::Value& value) {
    HKEY opened = nullptr;
    // Opens the key, or makes it together with any missing parents, so writing under a new key
    // path works.
    if (RegCreateKeyExW(root, KeyName(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring valueName = Wide::FromUtf8(name);
    LSTATUS status;
    if (value.type == Registry::Type::String) {
        const std::wstring text = Wide::FromUtf8(value.text);
        // The size includes the terminating null, so "ab" is stored as 6 bytes.
        status = RegSetValueExW(opened, valueName.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    } else {
        // Every type other than String is written as a DWORD from value.number; Save passes only
        // String and Dword values.
        const DWORD number = value.number;
        status = RegSetValueExW(opened, valueName.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

bool DeleteLive(HKEY root, const std::string& key, const std::string& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, KeyName(key).c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status = RegDeleteValueW(opened, Wide::FromUtf8(name).c_str());
    RegCloseKey(opened);
    // A value that is already gone counts as deleted. A key that cannot be opened, including one
    // that is missing, gives false.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Adds every string and number value of key and the keys below it.
void Export(HKEY key, const std::wstring& path, Registry& document) {
    const std::string keyText = Wide::ToUtf8(path);
    // Room for the longest value name the registry allows. Key names are much shorter, so the
    // buffer serves both walks.
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(4096);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LSTATUS status =
            RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        // dataSize now holds the size needed. The buffer grows, both sizes are reset because the
        // failed call changed them, and the same index is read again. Later values reuse the
        // larger buffer.
        if (status == ERROR_MORE_DATA) {
            data.resize(dataSize + sizeof(wchar_t));
            nameSize = static_cast<DWORD>(name.size());
            dataSize = static_cast<DWORD>(data.size());
            status = RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, data.data(),
                                   &dataSize);
        }
        // ERROR_NO_MORE_ITEMS after the last value ends the walk here. So does any other error,
        // which drops this key's remaining values while its subkeys are still walked.
        if (status != ERROR_SUCCESS) break;
        const std::string valueName = Wide::ToUtf8(std::wstring_view(name.data(), nameSize));
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                              dataSize / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            document.SetString(keyText, valueName, Wide::ToUtf8(text));
        } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
            // Values of other types never enter the document, so Save neither writes nor deletes
            // them.
            document.SetDword(keyText, valueName, *reinterpret_cast<const DWORD*>(data.data()));
        }
    }
    // Subkeys come after the values, depth first. Each path is the parent's path, a backslash and
    // the child's name, which keeps every section header a full path from the root.
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::wstring child(name.data(), nameSize);
        HKEY opened = nullptr;
        // A subkey that cannot be opened for reading is skipped along with everything below it.
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            Export(opened, path + L"\\" + child, document);
            RegCloseKey(opened);
        }
    }
}

std::string ParentFolder(const std::string& path) {
    // Both separators count: "a/b\c.hive" gives "a/b", and a bare name gives "", for which no
    // folder is made.
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

std::string Registry::HivePath(Hive hive) {
    // An unset or empty variable selects the live registry, named by its root.
    const char* path =
        std::getenv(hive == Hive::LocalMachine ? "WENDRAKE_MACHINE_HIVE" : "WENDRAKE_USER_HIVE");
    if (path != nullptr && *path != '\0') return path;
    return hive == Hive::LocalMachine ? kMachineRoot : kUserRoot;
}

Registry::Registry(std::string path) : path_(std::move(path)) {}

Registry::~Registry() {
    Unlock();
}

bool Registry::Lock() {
    // A held lock returns true at once, so nested Lock calls on one object take no second lock.
    if (lockFd_ >= 0) return true;
    if (path_.empty()) return false;
    std::string lockPath;
    if (RootOf(path_) != nullptr) {
        // The registry has no lock of its own for a read-change-write: a
        // lock file in the temporary folder serves the user's processes.
        lockPath = SystemInfo::TempFolder() + "wendrake-" + path_ + ".lock";
    } else {
        // A hive file's lock lies beside it. The folder is made first so that the lock can be
        // taken before the hive file exists.
        const std::string folder = ParentFolder(path_);
        if (!folder.empty() && FileSystem::MakeFolders(folder.c_str()) != 0) return false;
        lockPath = path_ + ".lock";
    }
    HANDLE file = CreateFileW(Wide::PathName(lockPath.c_str()).c_str(),
                              GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED whole{};
    // MAXDWORD in both halves covers the largest possible range. Without LOCKFILE_FAIL_IMMEDIATELY
    // the call waits until no other process holds the lock; the share flags let every waiter open
    // the file.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(file);
        return false;
    }
    // The handle is handed to a C run-time descriptor, so that lockFd_ and Unlock work as on other
    // platforms; closing the descriptor closes the handle. If the handover fails, the raw handle
    // is closed here.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        CloseHandle(file);
        return false;
    }
    lockFd_ = fd;
    return true;
}

void Registry::Unlock() {
    if (lockFd_ < 0) return;
    // Closing the descriptor closes the file handle, which releases the lock.
    _close(lockFd_);
    lockFd_ = -1;
}

bool Registry::Load() {
    // The document is emptied first, so a failed load leaves no stale values behind.
    Parse("");
    loadFailed_ = false;
    loaded_ = FileIdentity{};
    if (path_.empty()) {
        loadFailed_ = true;
        return false;
    }
    if (HKEY root = RootOf(path_)) {
        HKEY company = nullptr;
        // A missing key makes an empty document and still counts as a successful load.
        if (RegOpenKeyExW(root, kCompanyKey, 0, KEY_READ, &company) == ERROR_SUCCESS) {
            Export(company, kCompanyKey, *this);
            RegCloseKey(company);
        }
        // Cleared after filling, so a document that was just read counts as unchanged whatever
        // Export set.
        changed_ = false;
        return true;
    }
    FileSystem::Status status;
    if (FileSystem::Stat(path_.c_str(), status) != 0) {
        // A missing hive file is an empty document and a success, so a later Save creates the
        // file. Any other Stat failure sets loadFailed_, which blocks Save.
        if (errno == ENOENT) return true;
        loadFailed_ = true;
        return false;
    }
    std::string text;
    // The size is checked both before and after reading, because the file may grow in between.
    if (status.type != FileSystem::EntryType::File || status.size > kMaxHiveBytes ||
        FileSystem::ReadWholeFile(path_.c_str(), text) != 0 ||
        static_cast<int64_t>(text.size()) > kMaxHiveBytes) {
        loadFailed_ = true;
        return false;
    }
    Parse(text);
    return true;
}

bool Registry::Save() {
    // After a failed load, Save refuses, so a hive that could not be read is never overwritten
    // with an empty or partial document.
    if (loadFailed_ || path_.empty()) return false;
    if (HKEY root = RootOf(path_)) {
        // current reflects the registry now, not when this object loaded. Values changed by others
        // since then survive unless this document holds a different value under the same name.
        Registry current(path_);
        if (!current.Load()) return false;
        bool ok = true;
        for (const Section& section : sections_) {
            if (!section.isKey || section.keyFolded.empty()) continue;
            // Header "[A\B]" has ']' at index 4, so substr(1, 3) gives "A\B".
            const std::string key = section.header.substr(1, section.header.find(']') - 1);
            for (const Entry& entry : section.entries) {
                if (!entry.named || (entry.value.type != Type::String &&
                                     entry.value.type != Type::Dword)) {
                    continue;
                }
                const Value now = current.Get(key, entry.name);
                // Equal type, text and number mean the live value already matches, so nothing is
                // written.
                if (now.type == entry.value.type && now.text == entry.value.text &&
                    now.number == entry.value.number) {
                    continue;
                }
                // WriteLive comes first so that it still runs after an earlier failure; ok records
                // whether any write failed.
                ok = WriteLive(root, key, entry.name, entry.value) && ok;
            }
        }
        // This pass deletes the live values this document no longer holds. current holds only the
        // string and number values that Export kept, so values of other types are never deleted.
        for (const Section& section : current.sections_) {
            if (!section.isKey) continue;
            const std::string key = section.header.substr(1, section.header.find(']') - 1);
            for (const Entry& entry : section.entries) {
                if (entry.named && Get(key, entry.name).type == Type::Missing) {
                    ok = DeleteLive(root, key, entry.name) && ok;
                }
            }
        }
        // After any failure changed_ stays set so the caller can save again; the writes and
        // deletes that worked stay done.
        if (ok) changed_ = false;
        return ok;
    }
    const std::string folder = ParentFolder(path_);
    if (!folder.empty() && FileSystem::MakeFolders(folder.c_str()) != 0) return false;
    // The whole hive file is replaced through a temporary file, so readers see either the old
    // contents or the new.
    if (FileSystem::WriteFileAtomically(path_.c_str(), Text()) != 0) return false;
    changed_ = false;
    return true;
}

Registry::Value Registry::Read(Hive hive, const std::string& key, const std::string& name) {
    const std::string path = HivePath(hive);
    // A live read queries the one value without exporting the subtree, and the key need not lie
    // under kCompanyKey.
    if (HKEY root = RootOf(path)) return ReadLive(root, key, name);
    Registry document(path);
    // A failed file load gives a default Value. A missing file loads as empty, so the result is
    // whatever Get returns for an empty document.
    if (!document.Load()) return Value{};
    return document.Get(key, name);
}
