// CIndexTaskTable: the index task file: a CXmlTableOfItems of CIndexTaskItem
// with the root element "WendrakeIndexTask". The job writes one per index
// just before it runs wdIndexerW on it; wdIndexerW reads it. One thread at a
// time.
#pragma once

#include "indexing/CIndexTaskItem.h"
#include "indexing/CXmlTableOfItems.h"

class CIndexTaskTable : public CXmlTableOfItems<CIndexTaskItem> {
  public:
    const char* GetTableName() const override;
};
