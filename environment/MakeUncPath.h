// MakeUncPath: the network (UNC) form of a path that lies on a network mount
// or in a folder this computer shares, such as \\server\share\folder; empty
// when there is none. Keeps no state; any thread.
#pragma once

#include "foundation/DWString.h"

DWString MakeUncPath(const DWString& path);
