/*
 * Turns an index library file into IndexSource entries by reading it with CIndexLibrary and
 * copying each item's name, folder, server URL and server path as UTF-8.
 */
#include "search/LibrarySources.h"

#include "environment/CIndexLibrary.h"

bool LibrarySources::Read(const std::string& path, std::vector<IndexSource>& sources,
                          std::string& error) {
    CIndexLibrary library;
    if (library.read(DWString(path.c_str(), static_cast<int32_t>(path.size()))) != 0) {
        error = "index library \"" + path + "\" could not be read";
        // Returning before the loop leaves sources unchanged.
        return false;
    }
    for (int32_t i = 0; i < library.getCount(); ++i) {
        const CIndexLibraryItem& item = library.getItem(i);
        sources.push_back({item.indexName.ToUtf8().str(), item.indexPath.ToUtf8().str(),
                           item.serverUrl.ToUtf8().str(), item.serverPath.ToUtf8().str()});
    }
    return true;
}
