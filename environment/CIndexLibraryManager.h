// CIndexLibraryManager: the index library files the user works with, the
// name of each, which one is the default, and a merged list of every index in
// all of them (names made unique across libraries). The settings object owns
// the one instance: it fills it from the settings and saves its list back;
// the indexing job adds the library of each collection it builds.
//
// No locks: used on one thread at a time (start-up, then the registration
// step). Library files are never kept open. Failures go to the diagnostic log.
#pragma once

#include <cstdint>

#include "environment/CIndexLibrary.h"
#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"

class CIndexLibraryManager {
  public:
    CIndexLibraryManager();

    // Writes an empty library of that name to path and lists it (once).
    void newLibrary(const DString& name, const DWString& path);
    // Lists the library at path, or creates an empty one there when none can
    // be read. -1 (nothing changes) when path is already listed, ignoring
    // case; otherwise 0.
    int addLibrary(const DWString& path);
    // Replaces the whole content by the libraries that can be read, merging
    // their indexes; the default is taken as given.
    void setLibraries(const DWStringList& paths, const DWString& defaultPath);
    // A blank path makes the first listed library the default (none when no
    // library is listed).
    void setDefaultLibrary(const DWString& path);
    // Copies the merged list, sorted by name, into destination; rebuilds it
    // first from the files when a library was added or force is set. 1 when
    // a rebuild changed the merged list, otherwise 0.
    int getAllIndexes(CIndexLibrary& destination, bool force);
    // Empties the lists, the default and the merged library.
    void clear();

    const DWStringList& getLibraryPaths() const { return libraryPaths_; }
    const DStringList& getLibraryNames() const { return libraryNames_; }
    const DWString& getDefaultLibrary() const { return defaultLibrary_; }
    const DWString& getDefaultLibraryName() const { return defaultLibraryName_; }
    const CIndexLibrary& getMergedLibrary() const { return mergedLibrary_; }
    bool isChanged() const { return changed_ != 0; }

  private:
    void clearMerged();

    DWStringList libraryPaths_;
    DStringList libraryNames_;
    DWString defaultLibrary_;
    DWString defaultLibraryName_;
    CIndexLibrary mergedLibrary_;
    int32_t changed_ = 0;
};
