#include "environment/SystemUtilities.h"

#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"

namespace SystemUtilities {

bool FolderExists(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == '\0') return false;
    if (utf8Path[1] == ':' && utf8Path[2] == '\\') return true;
    return FileSystem::IsFolder(utf8Path);
}

bool FileExists(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == '\0') return false;
    return FileSystem::Exists(utf8Path);
}

const std::string& ThousandsSeparator() {
    // The wide form holds at most 40 characters; a longer one would be a
    // broken locale, and the default serves better than a cut text.
    static const std::string separator = [] {
        std::string s = SystemInfo::ThousandsSeparator();
        DWString wide(s.c_str(), static_cast<int32_t>(s.size()));
        return (wide.Length() == 0 || wide.Length() > 40) ? std::string(",") : s;
    }();
    return separator;
}

const DWString& ThousandsSeparatorWide() {
    static const DWString separator(ThousandsSeparator().c_str(),
                                    static_cast<int32_t>(ThousandsSeparator().size()));
    return separator;
}

}  // namespace SystemUtilities
