// TypedPath: a path the way a user of this system may type it. On Windows
// "\" and "/" both separate, and the typed form uses "\" throughout; on
// other systems "\" is a character of a name, so the path stays as it is.
// kTypedFolder is a folder below a test's folder: on Windows two levels,
// which the typed path joins with "\"; elsewhere one folder whose name
// holds a "\", which a walk must keep as it is.
#pragma once

#include <string>

inline std::string TypedPath(std::string path) {
#ifdef _WIN32
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}

#ifdef _WIN32
inline constexpr const char* kTypedFolder = "typed/in";
#else
inline constexpr const char* kTypedFolder = "typed\\in";
#endif
