// StringTable: the program's user-facing texts by their resource id. Ids
// 102-106 are the job's outcome and refusal messages shared with the
// command line. Stateless; any thread.
#pragma once

namespace StringTable {

// The text of id, or "" when the table holds none.
const char* Load(int id);

}  // namespace StringTable
