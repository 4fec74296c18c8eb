// IndexFolder: makes sure the folder an index is written into is one of our
// own before a database is opened there. An index folder is ours when it does
// not exist yet (it is created), is empty, holds the marker file, or holds a
// database with the metadata every run of ours writes. Anything else (a
// file, a device, a folder of the user's documents, a system folder) is
// refused, so a wrong IndexPath never gets index files written into it or
// its files replaced. Folders are created, and existing index folders
// narrowed, to their owner alone unless the run shares them. Stateless;
// the run calls it once, on its thread.
#pragma once

#include <string>

namespace IndexFolder {

enum class Outcome {
    Ready,    // the folder is ours and carries the marker
    NotOurs,  // something that is not an index of ours is there
    Failed,   // the folder or its marker could not be made
};

// ownerOnly: a folder created here is readable by its owner alone, and an
// existing index folder is narrowed to its owner. error receives the reason
// when the outcome is not Ready.
Outcome Prepare(const std::string& folder, bool ownerOnly, std::string& error);

// True when folder is an index of ours that exists (marker or metadata).
bool IsIndexOfOurs(const std::string& folder);

}  // namespace IndexFolder
