// LibrarySources: reads an index library file (".ilb", either form that
// CIndexLibrary reads) into the list of IndexSource that LibrarySearch opens.
// Relative index paths come back resolved against the library file's folder.
// Stateless; any thread may call it.
#pragma once

#include <string>
#include <vector>

#include "search/IndexSource.h"

class LibrarySources {
  public:
    // Appends the indexes of the library file at path (UTF-8) to sources, in
    // library order. Returns false and sets error when the file cannot be
    // read as a library; sources is then unchanged.
    static bool Read(const std::string& path, std::vector<IndexSource>& sources,
                     std::string& error);
};
