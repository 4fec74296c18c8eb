// MakeUncPath: the network (UNC) form of a path that lies on a network mount
// or in a folder this computer shares, such as \\server\share\folder; empty
// when there is none. Reads the mount table and the share lists afresh on
// each call and keeps no state; any thread.
#pragma once

#include "foundation/DWString.h"
#include "platform/NetworkShares.h"

// The network form of path, found in this order:
// - A path of this machine's tree ("/" and below) held by a network mount:
//   the mount's network name followed by the rest of the path below the
//   mount point. The mount that holds the path is the one with the longest
//   mount point that the path equals or continues after a separator, so a
//   local file system mounted inside a network mount is not taken for the
//   network. "." and ".." are resolved first, so they cannot lead out of the
//   mount the path seems to be in.
// - Otherwise the first shared folder that the path equals or continues
//   after a separator gives \\computer\share followed by the rest. A share
//   whose folder is unknown never matches.
// Mount points and folders compare without case, an exact match preferred.
// The rest is written with "\" between its parts, and begins with one. A
// path that is already a network path, one on no network mount and in no
// shared folder, and one with a backslash in a name (a network path could
// not tell it from a separator) give an empty result.
// Reads the process's sources (NetworkShares::ProcessSources), the same that
// the platform opens network paths with.
DWString MakeUncPath(const DWString& path);

// The same, reading the mount table, share lists and computer name that
// sources names.
DWString MakeUncPath(const DWString& path, const NetworkShares::Sources& sources);
