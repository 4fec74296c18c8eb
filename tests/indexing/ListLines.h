// ListLines: the lines of a list or report the walk wrote (CR LF ended),
// sorted, since a folder's order is the file system's. Shared by the
// walker's tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}
