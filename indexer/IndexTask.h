// IndexTask: one index to build, as the task file describes it: the index
// folder and its name, the action words, the file list, the filters and the
// folders to walk. A plain value made from the task file's item by main and
// handed to IndexerRun; tests fill it directly.
#pragma once

#include <string>
#include <vector>

struct IndexTask {
    std::string indexName;
    std::string indexPath;
    std::string fileListName;
    bool create = false;  // "Create": start the index afresh
    bool add = false;     // "Add": index the listed and walked files
    std::vector<std::string> includeFilters;
    std::vector<std::string> excludeFilters;
    std::vector<std::string> whatToIndex;
};
