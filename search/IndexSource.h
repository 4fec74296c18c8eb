// IndexSource: one index to search, as an index library names it. A local
// index has a folder path and blank server fields; an index on a search server
// has a server URL (see ServerAddress for the accepted form) and the index's
// path on that server. A plain value; any thread may copy it.
#pragma once

#include <string>

struct IndexSource {
    std::string name;        // the index's name, used in warnings and on hits
    std::string path;        // local folder of the index (ignored for a server index)
    std::string serverUrl;   // search server, e.g. "tcp://host:port"; empty for local
    std::string serverPath;  // the index's path on the server; non-blank means remote
};
