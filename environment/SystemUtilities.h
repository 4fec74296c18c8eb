// SystemUtilities: the small questions the dialog and the job ask about the
// machine: does a folder or a file exist, and which thousands separator does
// the user's locale use. Each fails quietly (false, or the default ",").
// Stateless apart from the separator, which is read once; any thread.
#pragma once

#include <string>

#include "foundation/DWString.h"

namespace SystemUtilities {

// A drive root such as "C:\" always counts as a folder, whether or not it
// can be reached; any other path must name a folder (or a link to one).
bool FolderExists(const char* utf8Path);
// True when the path has a status at all: a file, a folder or anything else.
bool FileExists(const char* utf8Path);

// The user's thousands separator (LC_NUMERIC), read once on first use;
// "," when the locale gives none. Narrow (UTF-8) and wide forms.
const std::string& ThousandsSeparator();
const DWString& ThousandsSeparatorWide();

}  // namespace SystemUtilities
