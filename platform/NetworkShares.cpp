#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/NetworkShares.h"
#include "platform/SystemInfo.h"

namespace NetworkShares {

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The mount table escapes space, tab, newline and backslash as "\ooo".
std::string DecodeOctalEscapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Splits a path into its non-empty components; separators are the given
// characters.
std::vector<std::string> Components(std::string_view path, std::string_view separators) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t end = path.find_first_of(separators, i);
        if (end == std::string_view::npos) end = path.size();
        if (end > i) parts.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

bool HasBackslash(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part.find('\\') != std::string::npos) return true;
    }
    return false;
}

// The network path of a network mount, or empty. root is the folder of the
// mounted file system that the mount point shows ("/" for all of it).
std::string NetworkName(const std::string& type, const std::string& source,
                        const std::string& root) {
    std::string server;
    std::vector<std::string> path;  // share and folders below the server
    // A mount of a folder inside the file system shows that folder as its
    // root. The source may name it already (a cifs source's folders after
    // the share, an nfs source's export path); only what lies beyond is
    // added, so the folder is not named twice.
    size_t rootBase = 0;
    if (type == "cifs" || type == "smb3") {
        if (source.size() < 3 || (source[0] != '/' && source[0] != '\\') ||
            (source[1] != '/' && source[1] != '\\')) {
            return std::string();
        }
        std::vector<std::string> parts = Components(std::string_view(source).substr(2), "/\\");
        if (parts.empty()) return std::string();
        server = parts.front();
        path.assign(parts.begin() + 1, parts.end());
        rootBase = path.empty() ? 0 : 1;
    } else if (type == "nfs" || type == "nfs4") {
        size_t colon;
        if (!source.empty() && source[0] == '[') {
            // A literal IPv6 address: [fe80::1]:/export.
            size_t close = source.find(']');
            if (close == std::string::npos || close + 1 >= source.size() ||
                source[close + 1] != ':') {
                return std::string();
            }
            colon = close + 1;
        } else {
            colon = source.find(':');
            if (colon == std::string::npos) return std::string();
        }
        server = source.substr(0, colon);
        path = Components(std::string_view(source).substr(colon + 1), "/");
        // A backslash is part of a name in an export path; a network path
        // could not tell it from a separator.
        if (HasBackslash(path)) return std::string();
    } else {
        return std::string();
    }
    if (server.empty() || server.find('\\') != std::string::npos) return std::string();

    std::vector<std::string> shown = Components(root, "/");
    if (HasBackslash(shown)) return std::string();
    std::vector<std::string> base(path.begin() + static_cast<std::ptrdiff_t>(rootBase), path.end());
    size_t skip = 0;
    if (!base.empty() && shown.size() >= base.size() &&
        std::equal(base.begin(), base.end(), shown.begin())) {
        skip = base.size();
    }
    for (size_t i = skip; i < shown.size(); ++i) path.push_back(shown[i]);

    std::string name = "\\\\" + server;
    for (const std::string& part : path) name += "\\" + part;
    return name;
}

bool ParseMountLine(std::string_view line, Mount& mount) {
    std::vector<std::string_view> fields = SplitFields(line);
    // id, parent, device, root, mount point, options, optional fields up to
    // "-", then type, source and the file system's options.
    if (fields.size() < 9) return false;
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 2 >= fields.size()) return false;
    std::string root = DecodeOctalEscapes(fields[3]);
    mount.mountPoint = DecodeOctalEscapes(fields[4]);
    mount.fileSystem = DecodeOctalEscapes(fields[dash + 1]);
    mount.source = DecodeOctalEscapes(fields[dash + 2]);
    mount.networkName = NetworkName(mount.fileSystem, mount.source, root);
    return !mount.mountPoint.empty();
}

// Samba's boolean values; anything else leaves the default.
bool ParseBool(std::string_view value, bool fallback) {
    std::string v = Lower(Trim(value));
    if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
    if (v == "no" || v == "false" || v == "0" || v == "off") return false;
    return fallback;
}

// Key names compare without case, and spaces inside them do not count.
std::string KeyName(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (!IsSpace(c)) out += AsciiLower(c);
    }
    return out;
}

// Whether a folder is named whatever the current folder is: from the root
// "/", or on Windows from a drive ("C:/data") as well.
bool IsAbsolute(const std::string& folder) {
    return !folder.empty() && (folder[0] == '/' || FileSystem::IsRooted(folder.c_str()));
}

// The folder as it is reported: absolute, no trailing "/" (a root keeps
// its own), and not one that Samba would rewrite per connection.
std::string ReportedFolder(std::string_view value) {
    std::string folder(Trim(value));
    if (!IsAbsolute(folder)) return std::string();
    if (folder.find('%') != std::string::npos) return std::string();
    while (folder.size() > 1 && folder.back() == '/' &&
           IsAbsolute(folder.substr(0, folder.size() - 1))) {
        folder.pop_back();
    }
    return folder;
}

bool IsSpecialSection(const std::string& lowerName) {
    return lowerName == "global" || lowerName == "homes" || lowerName == "printers" ||
           lowerName == "print$";
}

struct SambaSection {
    std::string name;
    std::string lowerName;
    std::string folder;
    bool available = true;
    bool printable = false;
};

std::vector<std::string> JoinContinuedLines(std::string_view text) {
    std::vector<std::string> logical;
    std::string pending;
    bool continuing = false;
    for (std::string_view line : Lines(text)) {
        std::string_view body = line;
        while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
        bool continues = !body.empty() && body.back() == '\\';
        if (continues) body.remove_suffix(1);
        if (continuing) {
            pending += body;
        } else {
            pending.assign(body);
        }
        continuing = continues;
        if (!continuing) logical.push_back(pending);
    }
    if (continuing) logical.push_back(pending);
    return logical;
}

// What LocalPath resolves with: the facts of one reading of the sources,
// with the names lowered for comparison.
struct Table {
    struct NetworkMount {
        size_t index;                    // into mountPoints
        std::vector<std::string> parts;  // server, share, folders; lowered
    };
    std::vector<std::string> mountPoints;  // every mount, in file order
    std::vector<NetworkMount> network;
    std::string computer;       // lowered; empty when unknown
    std::vector<Share> shares;  // names lowered; only those with a folder
};

Table ReadTable(const Sources& sources) {
    Table table;
    std::vector<Mount> mounts;
    // A table that cannot be read has no network mounts.
    ReadMounts(sources.mountInfo.c_str(), mounts);
    for (size_t i = 0; i < mounts.size(); ++i) {
        table.mountPoints.push_back(mounts[i].mountPoint);
        if (mounts[i].networkName.size() < 3) continue;
        std::vector<std::string> parts =
            Components(Lower(std::string_view(mounts[i].networkName).substr(2)), "\\");
        if (!parts.empty()) table.network.push_back(Table::NetworkMount{i, std::move(parts)});
    }
    table.computer = Lower(ComputerName(sources));
    for (Share& share : LocalShares(sources)) {
        if (share.folder.empty() || share.name.empty()) continue;
        table.shares.push_back(Share{Lower(share.name), std::move(share.folder)});
    }
    return table;
}

// base followed by the parts, "/" between each two.
std::string Joined(const std::string& base, const std::vector<std::string_view>& parts) {
    std::string out = base;
    for (std::string_view part : parts) {
        if (out.empty() || out.back() != '/') out += '/';
        out += part;
    }
    return out;
}

// The mount that holds a local path: the longest mount point that the path
// equals or continues after a "/", the later of two on the same point.
size_t HoldingMount(const Table& table, const std::string& path) {
    size_t best = table.mountPoints.size();
    size_t bestLength = 0;
    for (size_t i = 0; i < table.mountPoints.size(); ++i) {
        const std::string& point = table.mountPoints[i];
        if (path.compare(0, point.size(), point) != 0) continue;
        if (path.size() > point.size() && point.back() != '/' && path[point.size()] != '/') {
            continue;
        }
        if (best == table.mountPoints.size() || point.size() >= bestLength) {
            best = i;
            bestLength = point.size();
        }
    }
    return best;
}

// A network path split after its two backslashes.
struct NetworkParts {
    std::string server;  // lowered
    // The share and the folders below it as written, without empty parts
    // and "."; the share is never empty.
    std::vector<std::string_view> names;
};

// Splits a network path; -1 with errno set when it names no share or holds
// "..".
int SplitNetworkPath(std::string_view path, NetworkParts& out) {
    std::vector<std::string_view> parts;
    size_t i = 2;
    for (;;) {
        size_t end = path.find_first_of("\\/", i);
        if (end == std::string_view::npos) end = path.size();
        parts.push_back(path.substr(i, end - i));
        if (end == path.size()) break;
        i = end + 1;
    }
    for (std::string_view part : parts) {
        if (part == "..") {
            errno = EACCES;
            return -1;
        }
    }
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty() || parts[0] == "." ||
        parts[1] == ".") {
        errno = ENOENT;
        return -1;
    }
    out.server = Lower(parts[0]);
    for (size_t k = 1; k < parts.size(); ++k) {
        if (!parts[k].empty() && parts[k] != ".") out.names.push_back(parts[k]);
    }
    return 0;
}

bool Resolve(const Table& table, const NetworkParts& path, std::string& out) {
    // The network mounts whose name the path continues, best first.
    std::vector<const Table::NetworkMount*> candidates;
    for (const Table::NetworkMount& mount : table.network) {
        const std::vector<std::string>& name = mount.parts;
        if (name.size() > path.names.size() + 1 || name[0] != path.server) continue;
        bool matches = true;
        for (size_t k = 1; matches && k < name.size(); ++k) {
            matches = name[k] == Lower(path.names[k - 1]);
        }
        if (matches) candidates.push_back(&mount);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Table::NetworkMount* a, const Table::NetworkMount* b) {
                  return a->parts.size() != b->parts.size() ? a->parts.size() > b->parts.size()
                                                            : a->index > b->index;
              });
    for (const Table::NetworkMount* mount : candidates) {
        // What the name leaves unsaid lies below the mount point; for a
        // name of the server alone (an nfs export of its root) that starts
        // with the share.
        std::vector<std::string_view> below(
            path.names.begin() + static_cast<std::ptrdiff_t>(mount->parts.size() - 1),
            path.names.end());
        std::string local = Joined(table.mountPoints[mount->index], below);
        // Another mount on the point or on a folder below hides the network
        // there.
        if (HoldingMount(table, local) == mount->index) {
            out = std::move(local);
            return true;
        }
    }
    if (!table.computer.empty() && path.server == table.computer) {
        std::string share = Lower(path.names[0]);
        for (const Share& known : table.shares) {
            if (known.name != share) continue;
            out = Joined(known.folder,
                         std::vector<std::string_view>(path.names.begin() + 1, path.names.end()));
            return true;
        }
    }
    return false;
}

// The process's sources and what was last read from them.
struct ProcessState {
    std::mutex mutex;
    Sources sources;
    std::shared_ptr<const Table> table;
    std::chrono::steady_clock::time_point readAt;

    ProcessState() {
        const char* mountTable = std::getenv(kMountTableVariable);
        if (mountTable != nullptr && *mountTable != '\0') sources.mountInfo = mountTable;
    }
};

ProcessState& State() {
    static ProcessState state;
    return state;
}

// Set while this thread reads the sources: a source named by a network
// path would otherwise have to be resolved by the reading it is part of.
thread_local bool readingSources = false;

// The facts to resolve with; read now when nothing was read yet, or, after a
// lookup that found nothing, when the last reading is old enough.
std::shared_ptr<const Table> CurrentTable(bool afterMiss) {
    ProcessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto now = std::chrono::steady_clock::now();
    if (state.table == nullptr ||
        (afterMiss &&
         now - state.readAt >= std::chrono::milliseconds(state.sources.rereadAfterMs))) {
        readingSources = true;
        state.table = std::make_shared<const Table>(ReadTable(state.sources));
        readingSources = false;
        state.readAt = now;
    }
    return state.table;
}

}  // namespace

int ReadMounts(const char* mountInfoFile, std::vector<Mount>& out) {
    out.clear();
    std::string text;
    if (FileSystem::ReadWholeFile(mountInfoFile, text) != 0) return -1;
    for (std::string_view line : Lines(text)) {
        Mount mount;
        if (ParseMountLine(line, mount)) out.push_back(std::move(mount));
    }
    return 0;
}

int ReadSambaShares(const char* configFile, std::vector<Share>& out) {
    out.clear();
    std::string text;
    if (FileSystem::ReadWholeFile(configFile, text) != 0) return -1;
    std::vector<SambaSection> sections;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t current = kNone;  // the share section being read, kNone outside one
    for (const std::string& logical : JoinContinuedLines(text)) {
        std::string_view line = Trim(logical);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            current = kNone;
            size_t close = line.find(']');
            // A header without its "]" opens nothing, so its keys are not
            // taken for the section before it.
            if (close == std::string_view::npos) continue;
            std::string name(Trim(line.substr(1, close - 1)));
            std::string lowerName = Lower(name);
            if (name.empty() || IsSpecialSection(lowerName)) continue;
            for (size_t i = 0; i < sections.size() && current == kNone; ++i) {
                if (sections[i].lowerName == lowerName) current = i;
            }
            if (current == kNone) {
                current = sections.size();
                sections.push_back(SambaSection{name, lowerName, std::string(), true, false});
            }
            continue;
        }
        size_t equals = line.find('=');
        if (current == kNone || equals == std::string_view::npos) continue;
        SambaSection& section = sections[current];
        std::string key = KeyName(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        if (key == "path" || key == "directory") {
            section.folder = ReportedFolder(value);
        } else if (key == "available") {
            section.available = ParseBool(value, section.available);
        } else if (key == "printable" || key == "printok") {
            section.printable = ParseBool(value, section.printable);
        }
    }
    for (const SambaSection& section : sections) {
        if (section.available && !section.printable) {
            out.push_back(Share{section.name, section.folder});
        }
    }
    return 0;
}

int ReadUserShares(const char* folder, std::vector<Share>& out) {
    out.clear();
    FolderReader reader;
    if (reader.Open(folder) != 0) return -1;
    std::vector<std::string> names;
    FolderEntry entry;
    while (reader.Next(entry)) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (entry.type != FileSystem::EntryType::File) continue;
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    std::string base(folder);
    if (!base.empty() && base.back() != FileSystem::kSeparator) base += FileSystem::kSeparator;
    for (const std::string& name : names) {
        Share share{name, std::string()};
        std::string text;
        // A file that cannot be read still names a share; its folder is
        // just unknown.
        if (FileSystem::ReadWholeFile((base + name).c_str(), text) == 0) {
            for (std::string_view line : Lines(text)) {
                line = Trim(line);
                size_t equals = line.find('=');
                if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
                std::string key = KeyName(line.substr(0, equals));
                std::string_view value = Trim(line.substr(equals + 1));
                if (key == "path") {
                    share.folder = ReportedFolder(value);
                } else if (key == "sharename" && !value.empty()) {
                    share.name.assign(value);
                }
            }
        }
        out.push_back(std::move(share));
    }
    return 0;
}

std::vector<Share> LocalShares(const Sources& sources) {
    std::vector<Share> shares;
    ReadSambaShares(sources.sambaConfig.c_str(), shares);
    std::vector<Share> userShares;
    ReadUserShares(sources.userShareFolder.c_str(), userShares);
    for (Share& share : userShares) {
        std::string lowerName = Lower(share.name);
        bool taken = std::any_of(shares.begin(), shares.end(), [&](const Share& known) {
            return Lower(known.name) == lowerName;
        });
        if (!taken) shares.push_back(std::move(share));
    }
    return shares;
}

std::string ComputerName(const Sources& sources) {
    if (!sources.computerName.empty()) return sources.computerName;
    return SystemInfo::HostName();
}

Sources ProcessSources() {
    ProcessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.sources;
}

void SetSources(const Sources& sources) {
    ProcessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sources = sources;
    state.table.reset();
}

int LocalPath(const char* networkPath, std::string& out) {
    out.clear();
    if (!IsNetworkPath(networkPath)) {
        errno = EINVAL;
        return -1;
    }
    NetworkParts parts;
    if (SplitNetworkPath(networkPath, parts) != 0) return -1;
    if (!readingSources) {
        std::shared_ptr<const Table> table = CurrentTable(false);
        if (Resolve(*table, parts, out)) return 0;
        std::shared_ptr<const Table> again = CurrentTable(true);
        if (again != table && Resolve(*again, parts, out)) return 0;
    }
    out.clear();
    errno = ENOENT;
    return -1;
}

}  // namespace NetworkShares
