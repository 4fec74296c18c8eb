// DXmlPaths: how the XML writer and reader store a location relative to
// the file that holds it, so that a document and the files it names can
// move together. Plain functions on UTF-8 text that never touch the file
// system; "/" and "\" both separate, and "/" is written. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace DXmlPaths {

// The folder part of a file name: everything before its last separator,
// or "" when it has none.
std::string FolderOf(std::string_view file);

// path relative to folder: ".." for every folder component past the common
// start, then the rest of path; "." for the folder itself. Unchanged when
// path is not absolute, is a web address, or shares nothing with folder
// (another drive or share, or another top-level folder). Components compare
// exactly: on this platform /Data and /data are different folders.
std::string MakeRelative(std::string_view path, std::string_view folder);

// A relative path joined to folder with "." and ".." resolved; an absolute
// path or a web address comes back unchanged.
std::string MakeAbsolute(std::string_view path, std::string_view folder);

}  // namespace DXmlPaths
