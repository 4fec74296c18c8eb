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

char FoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = FoldChar(c);
    return out;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (at > text.size() || text.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (FoldChar(text[at + i]) != FoldChar(prefix[i])) return false;
    }
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (IsSpace(text[end - 1]) || text[end - 1] == '\r')) --end;
    return text.substr(0, end);
}

size_t SkipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A key as compared: ASCII case folded, without the root name that an
// exported file puts in front and without separators at either end.
std::string FoldKey(const std::string& key) {
    std::string k = Fold(key);
    static const char* const kRoots[] = {"hkey_current_user\\", "hkey_local_machine\\", "hkcu\\",
                                         "hklm\\"};
    for (const char* root : kRoots) {
        if (k.rfind(root, 0) == 0) {
            k.erase(0, std::strlen(root));
            break;
        }
    }
    size_t begin = 0;
    while (begin < k.size() && k[begin] == '\\') ++begin;
    size_t end = k.size();
    while (end > begin && k[end - 1] == '\\') --end;
    return k.substr(begin, end - begin);
}

// Reads a quoted text starting at text[at] == '"', undoing the \\ and \"
// escapes. Returns the position after the closing quote, or npos.
size_t ParseQuoted(const std::string& text, size_t at, std::string& out) {
    out.clear();
    for (size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return i + 1;
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return std::string::npos;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldChar(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a "hex(n):" value spread over continuation lines; false
// when anything but hexadecimal pairs, commas and line breaks is found.
bool ParseHexBytes(const std::vector<std::string>& lines, size_t firstAt,
                   std::vector<unsigned char>& bytes) {
    bytes.clear();
    for (size_t l = 0; l < lines.size(); ++l) {
        std::string line = TrimRight(lines[l]);
        size_t i = (l == 0) ? firstAt : 0;
        bool continued = !line.empty() && line.back() == '\\';
        if (continued) line.pop_back();
        while (i < line.size()) {
            i = SkipSpaces(line, i);
            if (i >= line.size()) break;
            if (line[i] == ',') {
                ++i;
                continue;
            }
            if (i + 1 >= line.size()) return false;
            int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
            i += 2;
        }
        if (!continued && l + 1 < lines.size()) return false;
    }
    return true;
}

// Understands the data of a named entry. `lines` holds the entry's lines, the
// data starting at dataAt of the first.
Registry::Value ParseData(const std::vector<std::string>& lines, size_t dataAt) {
    Registry::Value v;
    v.type = Registry::Type::Other;
    const std::string& first = lines.front();
    if (dataAt < first.size() && first[dataAt] == '"') {
        std::string text;
        size_t after = ParseQuoted(first, dataAt, text);
        if (after != std::string::npos && lines.size() == 1 &&
            SkipSpaces(TrimRight(first), after) == TrimRight(first).size()) {
            v.type = Registry::Type::String;
            v.text = std::move(text);
        }
        return v;
    }
    if (StartsWithNoCase(first, dataAt, "dword:")) {
        std::string digits = TrimRight(first.substr(dataAt + 6));
        if (lines.size() == 1 && !digits.empty() && digits.size() <= 8) {
            uint32_t n = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) return v;
                n = n * 16 + static_cast<uint32_t>(d);
            }
            v.type = Registry::Type::Dword;
            v.number = n;
        }
        return v;
    }
    bool isString = StartsWithNoCase(first, dataAt, "hex(1):");
    bool isDword = StartsWithNoCase(first, dataAt, "hex(4):");
    if (isString || isDword) {
        std::vector<unsigned char> bytes;
        if (!ParseHexBytes(lines, dataAt + 7, bytes)) return v;
        if (isDword) {
            if (bytes.size() == 4) {
                v.type = Registry::Type::Dword;
                v.number = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                           (static_cast<uint32_t>(bytes[3]) << 24);
            }
            return v;
        }
        if (bytes.size() % 2 != 0) return v;
        std::u16string units;
        for (size_t i = 0; i < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        while (!units.empty() && units.back() == 0) units.pop_back();
        v.type = Registry::Type::String;
        v.text = Utf8::FromUtf16(units);
    }
    return v;
}

// A string value whose text cannot stand between quotes on one line (line
// breaks would start new keys and values) is written as its UTF-16 bytes.
std::string StringData(const std::string& text) {
    if (!HasControl(text)) return Quote(text);
    static const char kHex[] = "0123456789abcdef";
    std::string out = "hex(1):";
    std::u16string units = Utf8::ToUtf16(text);
    units.push_back(0);
    bool first = true;
    for (char16_t u : units) {
        for (unsigned char b :
             {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)}) {
            if (!first) out.push_back(',');
            first = false;
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

std::string ValueLine(const std::string& name, const Registry::Value& value) {
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line.push_back('=');
    if (value.type == Registry::Type::Dword) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", value.number);
        line += digits;
    } else {
        line += StringData(value.text);
    }
    return line;
}

bool IsBlankLine(const std::string& line) {
    return TrimRight(line).empty();
}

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
    const size_t slash = hivePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : hivePath.substr(0, slash + 1);
    const std::string hive = hivePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string prefix = hive + ".";
    const std::string marked = hive + ReplacementFile::kTemporaryMark;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const bool oldForm =
            name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
        if (!oldForm && name.compare(0, marked.size(), marked) != 0) continue;
        struct stat st;
        const std::string full = (slash == std::string::npos ? "" : folder) + name;
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(full.c_str());
    }
    closedir(dir);
}

}  // namespace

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
    Parse("");
    loadFailed_ = false;
    loaded_ = FileIdentity{};
    if (path_.empty()) {
        loadFailed_ = true;
        return false;
    }
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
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

void Registry::Parse(const std::string& input) {
    sections_.clear();
    bom_ = false;
    changed_ = false;
    std::string text;
    if (input.size() >= 2 && (static_cast<unsigned char>(input[0]) == 0xFF &&
                              static_cast<unsigned char>(input[1]) == 0xFE)) {
        // A UTF-16 export: worked on as UTF-8 and saved as UTF-8.
        std::u16string units;
        for (size_t i = 2; i + 1 < input.size(); i += 2) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(input[i]) |
                                                  (static_cast<unsigned char>(input[i + 1]) << 8)));
        }
        text = Utf8::FromUtf16(units);
    } else if (input.rfind("\xEF\xBB\xBF", 0) == 0) {
        bom_ = true;
        text = input.substr(3);
    } else {
        text = input;
    }

    sections_.emplace_back();  // the lines before the first key
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = (nl == std::string::npos) ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        Section& current = sections_.back();
        if (!current.entries.empty()) {
            Entry& last = current.entries.back();
            std::string lastLine = TrimRight(last.lines.back());
            // Only hexadecimal data runs on over lines ending in a backslash.
            if (last.named && StartsWithNoCase(last.lines.front(), last.dataAt, "hex") &&
                !lastLine.empty() && lastLine.back() == '\\') {
                last.lines.push_back(line);
                continue;
            }
        }

        size_t lead = SkipSpaces(line, 0);
        std::string trimmed = TrimRight(line);
        if (lead < trimmed.size() && trimmed[lead] == '[' && trimmed.back() == ']') {
            Section section;
            section.isKey = true;
            section.header = line;
            std::string key = trimmed.substr(lead + 1, trimmed.size() - lead - 2);
            if (!key.empty() && key[0] != '-') section.keyFolded = FoldKey(key);
            sections_.push_back(std::move(section));
            continue;
        }

        Entry entry;
        entry.lines.push_back(line);
        entry.value.type = Type::Other;
        size_t dataAt = std::string::npos;
        if (lead < line.size() && line[lead] == '@') {
            entry.named = true;
            dataAt = lead + 1;
        } else if (lead < line.size() && line[lead] == '"') {
            size_t after = ParseQuoted(line, lead, entry.name);
            if (after != std::string::npos) {
                entry.named = true;
                dataAt = after;
            }
        }
        if (entry.named) {
            dataAt = SkipSpaces(line, dataAt);
            if (dataAt < line.size() && line[dataAt] == '=') {
                dataAt = SkipSpaces(line, dataAt + 1);
            } else {
                entry.named = false;
                entry.name.clear();
            }
        }
        if (!entry.named) entry.value.type = Type::Missing;  // kept as it stands
        entry.dataAt = entry.named ? dataAt : 0;
        sections_.back().entries.push_back(std::move(entry));
    }
    // Values are understood once their continuation lines are all known.
    for (Section& section : sections_) {
        for (Entry& entry : section.entries) {
            if (entry.named) entry.value = ParseData(entry.lines, entry.dataAt);
        }
    }
}

std::string Registry::Text() const {
    std::string out;
    if (bom_) out = "\xEF\xBB\xBF";
    for (const Section& section : sections_) {
        if (section.isKey) {
            out += section.header;
            out += "\r\n";
        }
        for (const Entry& entry : section.entries) {
            for (const std::string& line : entry.lines) {
                out += line;
                out += "\r\n";
            }
        }
    }
    return out;
}

bool Registry::Save() {
    if (loadFailed_ || path_.empty() || !MakeFolders(path_)) return false;
    // Under the hive's lock no other writer is between its temporary file
    // and the rename: any temporary file beside the hive is the remains of
    // a writer that was killed, and goes.
    if (lockFd_ >= 0) RemoveLeftTemporaries(path_);
    ReplacementFile file;
    if (file.Begin(path_.c_str()).Failed() || file.Write(Text()).Failed() ||
        file.Commit().Failed()) {
        return false;
    }
    changed_ = false;
    return true;
}

Registry::Entry* Registry::FindEntry(const std::string& key, const std::string& name) {
    return const_cast<Entry*>(static_cast<const Registry*>(this)->FindEntry(key, name));
}

const Registry::Entry* Registry::FindEntry(const std::string& key, const std::string& name) const {
    std::string k = FoldKey(key);
    std::string n = Fold(name);
    // A key or value given twice in a hand-edited file: the last one counts,
    // as it would when the file is imported.
    const Entry* found = nullptr;
    for (const Section& section : sections_) {
        if (!section.isKey || section.keyFolded.empty() || section.keyFolded != k) continue;
        for (const Entry& entry : section.entries) {
            if (entry.named && Fold(entry.name) == n) found = &entry;
        }
    }
    return found;
}

Registry::Value Registry::Get(const std::string& key, const std::string& name) const {
    const Entry* entry = FindEntry(key, name);
    return entry ? entry->value : Value{};
}

bool Registry::KeyExists(const std::string& key) const {
    std::string k = FoldKey(key);
    for (const Section& section : sections_) {
        if (section.isKey && !section.keyFolded.empty() && section.keyFolded == k) return true;
    }
    return false;
}

bool Registry::SetValue(const std::string& key, const std::string& name, const Value& value) {
    std::string k = FoldKey(key);
    if (k.empty() || k[0] == '-' || HasControl(key) || HasControl(name)) return false;
    if (Entry* entry = FindEntry(key, name)) {
        // The name keeps the spelling it already has in the file.
        std::string line = ValueLine(entry->name, value);
        if (entry->lines.size() == 1 && entry->lines[0] == line) return true;
        entry->lines.assign(1, line);
        entry->value = value;
        changed_ = true;
        return true;
    }
    Entry entry;
    entry.named = true;
    entry.name = name;
    entry.value = value;
    entry.lines.push_back(ValueLine(name, value));
    Section* target = nullptr;
    for (Section& section : sections_) {
        if (section.isKey && section.keyFolded == k) target = &section;
    }
    if (target == nullptr) {
        // A new key goes at the end, set off by a blank line.
        if (sections_.empty()) sections_.emplace_back();
        Section& last = sections_.back();
        bool endsBlank = last.entries.empty() ? !last.isKey && sections_.size() == 1
                                              : IsBlankLine(last.entries.back().lines.back());
        if (!endsBlank) {
            Entry blank;
            blank.lines.push_back("");
            last.entries.push_back(blank);
        }
        Section section;
        section.isKey = true;
        section.header = "[" + key + "]";
        section.keyFolded = k;
        Entry blank;
        blank.lines.push_back("");
        section.entries.push_back(std::move(entry));
        section.entries.push_back(std::move(blank));
        sections_.push_back(std::move(section));
    } else {
        // Before the blank lines that close the key, so keys stay set apart.
        auto at = target->entries.end();
        while (at != target->entries.begin()) {
            auto before = at - 1;
            if (before->named || before->lines.size() != 1 || !IsBlankLine(before->lines[0])) break;
            at = before;
        }
        target->entries.insert(at, std::move(entry));
    }
    changed_ = true;
    return true;
}

bool Registry::SetString(const std::string& key, const std::string& name, const std::string& text) {
    Value v;
    v.type = Type::String;
    v.text = text;
    return SetValue(key, name, v);
}

bool Registry::SetDword(const std::string& key, const std::string& name, uint32_t number) {
    Value v;
    v.type = Type::Dword;
    v.number = number;
    return SetValue(key, name, v);
}

bool Registry::DeleteValue(const std::string& key, const std::string& name) {
    std::string k = FoldKey(key);
    std::string n = Fold(name);
    bool removed = false;
    for (Section& section : sections_) {
        if (!section.isKey || section.keyFolded.empty() || section.keyFolded != k) continue;
        for (auto it = section.entries.begin(); it != section.entries.end();) {
            if (it->named && Fold(it->name) == n) {
                it = section.entries.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    if (removed) changed_ = true;
    return removed;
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
    const bool exists = !path.empty() && stat(path.c_str(), &st) == 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = parsed.find(path);
        if (it != parsed.end() && exists && it->second->loaded_ == IdentityOf(st))
            document = it->second;
    }
    if (!document) {
        auto fresh = std::make_shared<Registry>(path);
        if (!fresh->Load()) return Value{};
        std::lock_guard<std::mutex> guard(lock);
        if (fresh->loaded_.known) {
            parsed[path] = fresh;
        } else {
            parsed.erase(path);
        }
        document = std::move(fresh);
    }
    return document->Get(key, name);
}

bool Registry::Update(const std::string& path, const std::function<bool(Registry&)>& change) {
    Registry document(path);
    if (!document.Lock()) return false;
    bool ok = document.Load() && change(document);
    if (ok && document.Changed()) ok = document.Save();
    document.Unlock();
    return ok;
}

bool Registry::Update(Hive hive, const std::function<bool(Registry&)>& change) {
    return Update(HivePath(hive), change);
}

bool Registry::WriteString(Hive hive, const std::string& key, const std::string& name,
                           const std::string& text) {
    return Update(hive, [&](Registry& r) { return r.SetString(key, name, text); });
}

bool Registry::WriteDword(Hive hive, const std::string& key, const std::string& name,
                          uint32_t number) {
    return Update(hive, [&](Registry& r) { return r.SetDword(key, name, number); });
}

bool Registry::Delete(Hive hive, const std::string& key, const std::string& name) {
    return Update(hive, [&](Registry& r) { return r.DeleteValue(key, name); });
}
