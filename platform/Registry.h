// Registry: the settings store, kept as two hive files in the registry-export
// text format ("[Key\Path]" lines followed by "\"Name\"=\"text\"" and
// "\"Name\"=dword:0000000a" lines). The user hive is
// $XDG_CONFIG_HOME/wendrake/user.reg (~/.config by default), the machine hive
// /etc/wendrake/machine.reg; WENDRAKE_USER_HIVE and WENDRAKE_MACHINE_HIVE name
// other files. Key paths and value names compare without regard to ASCII case;
// a leading root name ("HKEY_CURRENT_USER\" and the like) in a key line is
// ignored. Text is UTF-8.
//
// A Registry object is one parsed hive document. Lines it does not understand
// (comments, unknown value types, malformed lines) are kept verbatim and come
// back unchanged when the document is saved; only the values that are set or
// deleted change. Writes hold an exclusive lock (flock on "<hive>.lock"),
// re-read the file, change it and replace it atomically through a temporary
// file and a rename, so other keys and other processes' writes survive.
// Readers need no lock: they always see a whole file.
//
// A Registry object belongs to one thread; the static operations may be
// called from any thread. The lock excludes other processes and other
// Registry objects of this process alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Registry {
  public:
    enum class Hive { CurrentUser, LocalMachine };
    enum class Type { Missing, String, Dword, Other };

    struct Value {
        Type type = Type::Missing;
        std::string text;     // the string of a String value
        uint32_t number = 0;  // the number of a Dword value
    };

    // Hive files larger than this are neither read nor written.
    static constexpr int64_t kMaxHiveBytes = 64 * 1024 * 1024;

    // The file of a hive, from the environment (see above); "" when no home
    // folder is known for the user hive.
    static std::string HivePath(Hive hive);

    // One-shot operations on a hive file. Reads take no lock and treat a
    // missing or unreadable file as empty. Writes lock, re-read, change and
    // replace; they return false (and change nothing) when the hive cannot be
    // written, which callers may ignore.
    static Value Read(Hive hive, const std::string& key, const std::string& name);
    static bool WriteString(Hive hive, const std::string& key, const std::string& name,
                            const std::string& text);
    static bool WriteDword(Hive hive, const std::string& key, const std::string& name,
                           uint32_t number);
    static bool Delete(Hive hive, const std::string& key, const std::string& name);

    // The transaction form: lock the hive, read it, let `change` read and set
    // any number of values in the document, then save it (when `change`
    // returned true and something changed) and unlock. Nothing another
    // process writes to the hive can come between the read and the write.
    // Returns false when the hive could not be locked, read or written, or
    // when `change` returned false.
    static bool Update(const std::string& path, const std::function<bool(Registry&)>& change);
    static bool Update(Hive hive, const std::function<bool(Registry&)>& change);

    explicit Registry(std::string path);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::string& Path() const { return path_; }

    // Takes the exclusive lock, creating the hive's folder and lock file when
    // needed; blocks while another holder has it. False when it cannot.
    bool Lock();
    void Unlock();

    // Replaces the document by the file's content. A missing file is an empty
    // document (true); a file that exists but cannot be read, or is too big,
    // gives false and an empty document that Save refuses to write.
    bool Load();
    // Parses the given text as the document (what Load does after reading).
    void Parse(const std::string& text);
    // The document as file text; lines end with CR LF.
    std::string Text() const;
    // Writes the document over the file atomically; false when it cannot.
    // The caller should hold the lock.
    bool Save();
    // True when a value was set or deleted since the last Load or Parse.
    bool Changed() const { return changed_; }

    Value Get(const std::string& key, const std::string& name) const;
    bool KeyExists(const std::string& key) const;
    // Set a value, replacing one of the same name whatever its type. False
    // (nothing changes) for a key or name that cannot stand in a hive line:
    // an empty key, one starting with "-", or a control character in either.
    bool SetString(const std::string& key, const std::string& name, const std::string& text);
    bool SetDword(const std::string& key, const std::string& name, uint32_t number);
    // Removes a value; false when there was none.
    bool DeleteValue(const std::string& key, const std::string& name);

  private:
    struct Entry {
        bool named = false;              // a "Name"= or @= line whose name was parsed
        std::string name;                // the value name ("" for @)
        Value value;                     // type Other when the data was not understood
        std::vector<std::string> lines;  // the lines as they stand in the file
        size_t dataAt = 0;               // where the data starts in the first line
    };
    struct Section {
        bool isKey = false;     // false for the lines before the first key line
        std::string header;     // the key line as it stands in the file
        std::string keyFolded;  // the key path, folded for comparison; "" for unusable keys
        std::vector<Entry> entries;
    };

    Entry* FindEntry(const std::string& key, const std::string& name);
    const Entry* FindEntry(const std::string& key, const std::string& name) const;
    bool SetValue(const std::string& key, const std::string& name, const Value& value);

    // What tells one version of a hive file from another: every write
    // replaces the file (a new inode), and a hand edit moves its times.
    struct FileIdentity {
        bool known = false;
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity IdentityOf(const struct stat& status);

    std::string path_;
    std::vector<Section> sections_;
    FileIdentity loaded_;  // the file Load last parsed
    bool bom_ = false;
    bool loadFailed_ = false;
    bool changed_ = false;
    int lockFd_ = -1;
};
