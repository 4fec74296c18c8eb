// WhatToIndexEntry: one thing to index: a folder (with or without its
// subfolders), a single file, a network path or a web address. Its display
// form is the one text form of an entry: the line shown in the list, the
// saved setting and the job's input. A plain value; any thread.
#pragma once

#include <cstdint>

#include "foundation/DString.h"

struct WhatToIndexEntry {
    DString name;                   // UTF-8 path, network path or web address
    int32_t depth = 0;              // how deep a web site is followed; 0 for folders and files
    int32_t includeSubfolders = 0;  // 1: the folder is walked with all its subfolders

    // The name, then "<+>" for a folder with its subfolders, nothing for a
    // folder without them or a file, and "<depth>" when the depth is not 0
    // or the name is a web address.
    DString DisplayForm() const;

    // Reads a display form back. Text before the first "<" is the name
    // (unless that "<" is the first character, when the whole text is the
    // name); "<+" sets include subfolders, otherwise the signed decimal
    // number after "<" is the depth (0 without digits). Null reads as "".
    static WhatToIndexEntry FromDisplayForm(const char* text);
};
