/*
 * Converts paths between absolute and relative form by string rules alone. Split breaks a path
 * into a root and its non-empty components, treating both slash kinds as separators, and Join puts
 * them back together with '/'. MakeRelative compares the components of two paths that share a
 * root. MakeAbsolute resolves "." and ".." after joining a relative path to its folder.
 */
#include "foundation/DXmlPaths.h"

#include <vector>

namespace DXmlPaths {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct SplitPath {
    // "/" for a path rooted at the top, "c:" for a drive, "\\server\share"
    // for a share, "" for a relative path.
    std::string root;
    std::vector<std::string> components;
};

// Example: "\\srv\sh\a\b" gives root "\\srv\sh" and components a, b, and "c:/x" gives root "c:"
// and x. "c:x" has no separator after the colon, so it counts as relative. Doubled separators add
// no empty components.
SplitPath Split(std::string_view path) {
    SplitPath split;
    size_t rest = 0;
    if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\' &&
        path.find('\\', 2) != std::string_view::npos) {
        size_t afterServer = path.find('\\', 2);
        size_t afterShare = path.find('\\', afterServer + 1);
        rest = afterShare == std::string_view::npos ? path.size() : afterShare;
        split.root = std::string(path.substr(0, rest));
    } else if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
        split.root = std::string(path.substr(0, 2));
        rest = 2;
    } else if (!path.empty() && IsSeparator(path[0])) {
        split.root.assign(1, '/');
    }
    std::string component;
    for (size_t i = rest; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (!component.empty()) split.components.push_back(component);
            component.clear();
        } else {
            component += path[i];
        }
    }
    return split;
}

std::string Join(const std::string& root, const std::vector<std::string>& components) {
    std::string out = root;
    for (const std::string& component : components) {
        if (!out.empty() && !IsSeparator(out.back())) out += '/';
        out += component;
    }
    // A bare drive gets a trailing '/', since Split would read "c:" alone as relative.
    if (out.size() == 2 && out[1] == ':') out += '/';
    return out;
}

}  // namespace

// "/a" gives "/" and "a/b/c" gives "a/b".
std::string FolderOf(std::string_view file) {
    size_t last = file.find_last_of("/\\");
    if (last == std::string_view::npos) return std::string();
    if (last == 0) return std::string(file.substr(0, 1));
    return std::string(file.substr(0, last));
}

std::string MakeRelative(std::string_view path, std::string_view folder) {
    if (path.find("://") != std::string_view::npos) return std::string(path);
    // Under the folder "/", a rooted path just loses its leading separator: "/x/y" gives "x/y".
    if (folder.size() == 1 && IsSeparator(folder[0]) && !path.empty() && IsSeparator(path[0])) {
        return std::string(path.substr(1));
    }
    SplitPath from = Split(folder);
    SplitPath to = Split(path);
    // Paths with different roots, or where either one is relative, have no common base.
    if (to.root.empty() || from.root.empty() || to.root != from.root) return std::string(path);
    size_t common = 0;
    while (common < from.components.size() && common < to.components.size() &&
           from.components[common] == to.components[common]) {
        ++common;
    }
    // Two paths under "/" that part at the top share nothing worth a "..".
    if (to.root == "/" && common == 0) return std::string(path);
    // Example: path "/data/img/a.png" from folder "/data/docs" shares one component, giving
    // "../img/a.png".
    std::vector<std::string> relative;
    for (size_t i = common; i < from.components.size(); ++i) relative.push_back("..");
    for (size_t i = common; i < to.components.size(); ++i) relative.push_back(to.components[i]);
    std::string out = Join(std::string(), relative);
    return out.empty() ? std::string(".") : out;
}

std::string MakeAbsolute(std::string_view path, std::string_view folder) {
    if (path.find("://") != std::string_view::npos || !Split(path).root.empty()) {
        return std::string(path);
    }
    std::string joined(folder);
    if (!joined.empty() && !IsSeparator(joined.back())) joined += '/';
    joined += path;
    SplitPath split = Split(joined);
    std::vector<std::string> resolved;
    for (const std::string& component : split.components) {
        if (component == ".") continue;
        if (component == "..") {
            // A ".." above the root is dropped. Example: "../img/a.png" in "/data/docs" becomes
            // "/data/img/a.png".
            if (!resolved.empty()) resolved.pop_back();
            continue;
        }
        resolved.push_back(component);
    }
    return Join(split.root, resolved);
}

}  // namespace DXmlPaths
