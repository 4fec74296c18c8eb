// CIndexLibraryItem: one index of an index library: its name, where it is
// (a folder, or a search server's URL followed by "?index=" and the path on
// the server), the server's URL and path for an index on a server, and the
// search form to use with it. A plain value owned by its library.
#pragma once

#include "foundation/DWString.h"

struct CIndexLibraryItem {
    DWString indexName;
    DWString indexPath;
    DWString serverUrl;
    DWString serverPath;  // not blank exactly for an index on a search server
    DWString searchForm;

    bool isServerIndex() const { return !serverPath.IsBlank(); }
};
