#include "indexing/CIndexTaskTable.h"

// Gives the root element name for reading and writing task files.
const char* CIndexTaskTable::GetTableName() const {
    return "WendrakeIndexTask";
}
