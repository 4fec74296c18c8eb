#include "environment/MakeUncPath.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/DString.h"
#include "foundation/PathUtils.h"
#include "platform/FileSystem.h"

namespace {

// The separator of network paths, whatever the platform writes locally.
constexpr char16_t kNetworkSeparator = u'\\';

DWString Wide(const std::string& utf8) {
    return DWString(utf8.c_str(), static_cast<int32_t>(utf8.size()));
}

enum class Match { None, IgnoringCase, Exact };

// Whether the folder holds the path: the path equals it or continues after
// a separator (the folder "/" ends in one already), so /data/Evidence does
// not hold /data/EvidenceOld.
Match Holds(std::u16string_view folder, std::u16string_view path) {
    if (folder.empty() || path.size() < folder.size()) return Match::None;
    if (path.size() > folder.size() && !IsSeparator(folder.back()) &&
        !IsSeparator(path[folder.size()])) {
        return Match::None;
    }
    bool exact = true;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] == path[i]) continue;
        if (FoldCase(folder[i]) != FoldCase(path[i])) return Match::None;
        exact = false;
    }
    return exact ? Match::Exact : Match::IgnoringCase;
}

bool BeginsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
    }
    return true;
}

// True for \\server\share with both parts present: the only form a caller
// can open or show as a network location.
bool NamesShare(std::u16string_view name) {
    if (name.size() < 5 || name[0] != kNetworkSeparator || name[1] != kNetworkSeparator) {
        return false;
    }
    size_t serverEnd = name.find(kNetworkSeparator, 2);
    if (serverEnd == std::u16string_view::npos || serverEnd == 2) return false;
    return serverEnd + 1 < name.size() && name[serverEnd + 1] != kNetworkSeparator;
}

// The network name, a separator unless the rest begins with one, and the
// rest, written with network separators (one between two parts).
DWString Joined(const DWString& name, std::u16string_view rest) {
    DWString result(name);
    if (rest.empty() || !IsSeparator(rest.front())) result.Append(kNetworkSeparator);
    bool afterSeparator = false;
    for (char16_t c : rest) {
        if (IsSeparator(c)) {
            if (!afterSeparator) result.Append(kNetworkSeparator);
            afterSeparator = true;
        } else {
            result.Append(c);
            afterSeparator = false;
        }
    }
    if (!NamesShare(result.view())) return DWString();
    return result;
}

// The mount that holds the path: the longest mount point, an exact match
// before one that differs in case, and the later of two mounts on the same
// point, which lies on top.
const NetworkShares::Mount* HoldingMount(std::u16string_view path,
                                         const std::vector<NetworkShares::Mount>& mounts) {
    const NetworkShares::Mount* best = nullptr;
    size_t bestLength = 0;
    Match bestMatch = Match::None;
    for (const NetworkShares::Mount& mount : mounts) {
        DWString point = Wide(mount.mountPoint);
        Match match = Holds(point.view(), path);
        if (match == Match::None) continue;
        if (best == nullptr || point.Length() > bestLength ||
            (point.Length() == bestLength && match >= bestMatch)) {
            best = &mount;
            bestLength = point.Length();
            bestMatch = match;
        }
    }
    return best;
}

// The network name of the root: on this platform, the network name of the
// mount that holds a path of the local tree.
DWString ByNetworkMount(const DWString& path, const NetworkShares::Sources& sources, bool* found) {
    *found = false;
    std::vector<NetworkShares::Mount> mounts;
    // A mount table that cannot be read holds no network mounts.
    NetworkShares::ReadMounts(sources.mountInfo.c_str(), mounts);
    const NetworkShares::Mount* holder = HoldingMount(path.view(), mounts);
    if (holder == nullptr || holder->networkName.empty()) return DWString();
    DWString point = Wide(holder->mountPoint);
    DWString name = Wide(holder->networkName);
    if (CompareNoCase(name.c_str(), point.c_str()) == 0) return DWString();
    *found = true;
    if (!BeginsWithNoCase(path.view(), point.view())) return DWString();
    return Joined(name, path.view().substr(point.Length()));
}

DWString ByLocalShare(const DWString& path, const NetworkShares::Sources& sources) {
    std::string computer = NetworkShares::ComputerName(sources);
    if (computer.empty()) return DWString();
    std::vector<NetworkShares::Share> shares = NetworkShares::LocalShares(sources);
    // Folders on this platform differ by case, so an exact match is taken
    // before the first that matches only without case.
    for (Match wanted : {Match::Exact, Match::IgnoringCase}) {
        for (const NetworkShares::Share& share : shares) {
            if (share.folder.empty() || share.name.empty()) continue;
            DWString folder = Wide(share.folder);
            Match match = Holds(folder.view(), path.view());
            if (match == Match::None || (wanted == Match::Exact && match != Match::Exact)) {
                continue;
            }
            DWString name(u"\\\\");
            name.Append(Wide(computer).c_str());
            name.Append(kNetworkSeparator);
            name.Append(Wide(share.name).c_str());
            return Joined(name, path.view().substr(folder.Length()));
        }
    }
    return DWString();
}

}  // namespace

DWString MakeUncPath(const DWString& path) {
    return MakeUncPath(path, NetworkShares::ProcessSources());
}

DWString MakeUncPath(const DWString& path, const NetworkShares::Sources& sources) {
    DString text = path.ToUtf8();
    DString root;
    Root(text.c_str(), root);
    // A drive or network root names nothing on this platform; only paths of
    // the local tree can lie on a mount or in a shared folder.
    if (root.Length() != 1 || root[0] != FileSystem::kSeparator) return DWString();
    // Here a backslash is part of a name, which a network path could not
    // tell from a separator.
    if (text.view().find('\\') != std::string_view::npos) return DWString();
    Normalise(text);
    DWString local(text);

    bool mounted = false;
    DWString result = ByNetworkMount(local, sources, &mounted);
    if (mounted) return result;
    return ByLocalShare(local, sources);
}
