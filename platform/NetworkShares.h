// NetworkShares: what this machine knows about network paths: the mounts it
// has (network file systems among them, which play the part of connected
// network drives), the folders it shares over the network, and the name it
// is reached by. The reading functions read afresh from the files named in
// a Sources record on each call and keep nothing. LocalPath, which the
// platform's file functions use to open network paths, keeps what it read
// for the process (see there). Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NetworkShares {

// The files the facts are read from. The defaults are the system's own;
// tests name files of their own.
struct Sources {
    // The kernel's mount table of this process, in mountinfo format.
    std::string mountInfo = "/proc/self/mountinfo";
    // Samba's configuration, whose share sections name shared folders.
    std::string sambaConfig = "/etc/samba/smb.conf";
    // Samba's user shares: one file per share, each with a "path=" line.
    std::string userShareFolder = "/var/lib/samba/usershares";
    // The name other computers reach this one by; empty means the host name.
    std::string computerName;
    // For LocalPath only: how long after a reading a lookup that finds
    // nothing may read the files again, in milliseconds.
    int64_t rereadAfterMs = 1000;
};

// One line of the mount table. Every mount is reported, network or not, so
// that a caller can tell which mount really holds a path: a local file
// system mounted inside a network mount hides the network below it.
struct Mount {
    std::string mountPoint;  // where it is mounted, escapes such as \040 decoded
    std::string fileSystem;  // the file system type: "ext4", "cifs", "nfs4", ...
    std::string source;      // what is mounted, as the table gives it, decoded
    // The network path of the mount point for a network file system (cifs,
    // smb3, nfs, nfs4), with "\" between its parts; empty for any other.
    // A cifs or smb3 source //server/share/folder becomes
    // \\server\share\folder; an nfs source server:/export/path becomes
    // \\server\export\path. A mount that shows only a folder inside the
    // file system (a bind mount, say) has that folder added, unless the
    // source already names it.
    std::string networkName;
};

// One folder this computer shares.
struct Share {
    std::string name;  // the name clients use after \\computer\ .
    // The shared folder, an absolute path without a trailing "/" (just "/"
    // for the root; on Windows a drive path such as C:/data, "C:/" for the
    // drive's root). Empty when it cannot be told: none is given, it is not
    // absolute, it holds a "%" substitution that depends on who connects, or
    // the share's file cannot be read.
    std::string folder;
};

// Reads the mount table in file order (a later mount of the same point lies
// on top of an earlier one). Lines that do not have the mountinfo fields are
// skipped. 0, or -1 (cause in SystemError::Last()) and out emptied when the file cannot be
// read.
int ReadMounts(const char* mountInfoFile, std::vector<Mount>& out);

// Reads the share sections of a Samba configuration in file order. Sections
// [global], [homes], [printers] and [print$] are not shares; neither are
// printer shares ("printable" or "print ok" true) nor unavailable ones
// ("available" false). Section and key names compare without case, spaces
// inside key names do not count, "directory" is another name for "path",
// lines starting with "#" or ";" are comments and a line ending in "\"
// continues on the next. A section that appears again adds to the first;
// later keys win. 0, or -1 (cause in SystemError::Last()) and out emptied when the file
// cannot be read.
int ReadSambaShares(const char* configFile, std::vector<Share>& out);

// Reads the user shares of a folder in the order of their file names. Each
// file is one share named by its "sharename=" line, or by the file's name
// when it has none, and holding the folder of its "path=" line. Files whose
// names start with "." are not shares. 0, or -1 (cause in SystemError::Last()) and out
// emptied when the folder cannot be listed.
int ReadUserShares(const char* folder, std::vector<Share>& out);

// The Samba shares, then the user shares whose names are not taken yet
// (compared without case). A file that cannot be read adds no shares.
std::vector<Share> LocalShares(const Sources& sources);

// sources.computerName when set, otherwise the host name; empty when
// neither is known.
std::string ComputerName(const Sources& sources);

// Opening network paths. FileSystem and FolderReader reach a network path
// \\server\share\rest through LocalPath below; any other path goes to the
// system as it is.

// When this environment variable is set (and not empty), the process reads
// the mount table it names instead of /proc/self/mountinfo. It lets a test
// give a program it starts the test's own mounts.
inline constexpr const char* kMountTableVariable = "WENDRAKE_MOUNT_TABLE";

// The sources the process resolves network paths with: the system's own
// (the mount table as kMountTableVariable says) until SetSources.
Sources ProcessSources();
// Replaces the process's sources; what was read from the old ones is
// dropped, so the next lookup reads the new ones.
void SetSources(const Sources& sources);

// A path that begins with two backslashes is a network path.
inline bool IsNetworkPath(const char* path) {
    return path != nullptr && path[0] == '\\' && path[1] == '\\';
}

// The local path through which the network path \\server\share\rest is
// reached. "\" and "/" both separate its parts; server and share must be
// named, and empty parts and "." in the rest are dropped. Found in this
// order:
// - The network mount whose network name the path continues, comparing
//   parts without ASCII case: its mount point followed by the rest, joined
//   with "/". A longer network name wins (a mount of \\server\share\Data
//   before one of \\server\share), then the later mount. A mount that does
//   not really hold the local path (another mount lies on top of its point,
//   or on the folder the rest leads to) does not serve it.
// - When server is the computer's name and share one of its local shares
//   (both without ASCII case): the share's folder followed by the rest.
// 0 with out set; otherwise -1 and out empty, the cause in
// SystemError::Last() being "not found" (ENOENT) when nothing
// serves the path (like a share that is offline), EACCES when the rest
// holds ".." (it could lead out of the share) and EINVAL for a path that is
// not a network path.
// The mounts and shares are read once and kept for the process; when a
// lookup finds nothing they are read again, at most once in
// sources.rereadAfterMs, so a share mounted later is found. Any thread.
int LocalPath(const char* networkPath, std::string& out);

}  // namespace NetworkShares
