// CIndexTaskItem: one task of an index task file: which index folder to
// build, from which file list, with which actions, filters and folders to
// walk. The job fills one for each index it builds and writes it inside a
// CIndexTaskTable; wdIndexerW reads it back from the same file. A plain value
// (copied whole); one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DXmlReader.h"
#include "foundation/DXmlWriter.h"

class CIndexTaskItem {
  public:
    CIndexTaskItem();

    // Appends word and one blank to Actions unless Actions already holds it
    // (as a substring, ignoring case).
    void AddAction(const char* word);
    // True when Actions holds word as one of its blank-separated words,
    // ignoring case.
    bool HasAction(const char* word) const;

    // Writes the fields as child elements of the current element: IndexName,
    // IndexPath, Actions, FileListName as text, then IncludeFilters,
    // ExcludeFilters and WhatToIndex as lists (items joined by a blank, an
    // item holding a blank in double quotes).
    void Write(DXmlWriter& writer) const;
    // Reads the fields from an Item element with its descendants (range),
    // splitting the list values as Write joined them. Fields not present are
    // left empty. Returns 0, or -1 when the range is empty.
    int32_t Read(const DXmlReader& reader, DXmlReader::Range range);

    DString IndexName;
    DString IndexPath;
    DString FileListName;
    DString Actions;
    DStringList IncludeFilters;
    DStringList ExcludeFilters;
    DStringList WhatToIndex;
};
