// The task file of one index, as the job writes it, for the tests that run
// wdIndexerW.
#pragma once

#include <string>

#include "indexing/CIndexTaskTable.h"

// Writes the task file the job would write for one index: create it at
// indexPath and add the files of listPath. False when it cannot be written.
inline bool WriteIndexTask(const std::string& taskPath, const std::string& indexName,
                           const std::string& indexPath, const std::string& listPath) {
    CIndexTaskItem item;
    item.IndexName = indexName.c_str();
    item.IndexPath = indexPath.c_str();
    item.AddAction("Create");
    item.AddAction("Add");
    item.FileListName = listPath.c_str();
    CIndexTaskTable table;
    table.Items.Add(item);
    return table.WriteToFile(taskPath.c_str()) == 0;
}
