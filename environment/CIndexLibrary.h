// CIndexLibrary: a named list of indexes that are searched together, and its
// file (".ilb"): written as XML, read as XML or as the older line-oriented
// text form. Index names are kept unique within a library (a clash becomes
// "Name #2", "Name #3"...), and no index path is listed twice; both compare
// without regard to case. Relative index paths in a file are resolved against
// the folder the file lies in, so a library can move with its indexes.
//
// A value object owned by whoever declares it (the indexing job, the library
// manager, the settings object); no locks, one thread at a time. Failures are
// reported in the diagnostic log only.
#pragma once

#include <cstdint>

#include "environment/CIndexLibraryItem.h"
#include "foundation/DArrayAsVector.h"
#include "foundation/DString.h"
#include "foundation/DWString.h"

class CIndexLibrary {
  public:
    // No items, name "Library", the other texts empty.
    CIndexLibrary();

    // Replaces items, name and file name from the file; 0, or -1 (with items,
    // name and file name empty) when the file is missing, blank or holds
    // neither form.
    int read(const DWString& path);
    // Writes the XML form over the file (atomically) and records the file
    // name. Always 0: callers do not rely on the write.
    int write(const DWString& path);
    // The same write for a caller that must know it landed: 0, or -1 when
    // the file could not be written (the old file, if any, stays whole).
    int save(const DWString& path);

    // Appends a copy of item with a unique name; -1 when its path is already
    // listed or no free name up to "#998" exists. The caller's item keeps the
    // name under which it was added (or the last one tried).
    int addIndex(CIndexLibraryItem& item);
    int addIndex(const CIndexLibraryItem& item);
    // addIndex of a copy of each of the other's items, in order.
    void addIndexes(const CIndexLibrary& other);
    // First position whose name (or path) equals the text ignoring case; -1.
    int findIndexByName(const DWString& name) const;
    int findIndexByPath(const DWString& path) const;
    // Removes the items; name, action, base folder and file name stay.
    void clear();
    // Same count, and position by position exactly equal paths and names.
    bool isSameAs(const CIndexLibrary& other) const;
    // The items become copies of the other's, in order.
    void copyFrom(const CIndexLibrary& other);
    // Orders the items by index name, ignoring case.
    void sortByName();

    int32_t getCount() const { return items_.Count(); }
    const CIndexLibraryItem& getItem(int32_t i) const { return items_[i]; }

    const DString& getName() const { return name_; }
    void setName(const DString& name) { name_ = name; }
    const DString& getAction() const { return action_; }
    void setAction(const DString& action) { action_ = action; }
    const DString& getBaseFolder() const { return baseFolder_; }
    void setBaseFolder(const DString& folder) { baseFolder_ = folder; }
    const DWString& getFileName() const { return fileName_; }
    void setFileName(const DWString& fileName) { fileName_ = fileName; }

  private:
    int readText(const DString& text, const DWString& path);

    DArrayAsVector<CIndexLibraryItem> items_;
    DString baseFolder_;
    DWString fileName_;
    DString name_;
    DString action_;
};
