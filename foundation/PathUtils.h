// PathUtils: classifying, cutting, joining and normalising locations of three
// kinds held in the same fields: paths on a drive (c:\docs), on a network
// share (\\server\share\docs) and web addresses (http://, https://). Pure
// text functions: they never touch the file system (TempPath only asks where
// the temporary folder is) and accept "/" wherever "\" is accepted. Where one
// of them writes a separator into a path it writes this platform's "/", so
// every path the system builds can be opened again; drive and share forms
// are still recognised on any platform. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DString.h"
#include "foundation/DWString.h"

// Classification. The tests on texts are false for a null or empty text,
// except IsRelative, which is true for one.
bool IsSeparator(char c);
bool IsSeparator(char16_t c);
// A letter, ":" and a separator.
bool IsDriveRooted(const char* path);
bool IsDriveRooted(const char16_t* path);
// Two backslashes, a third character that is not one, and one more backslash
// later on ("/" does not count here).
bool IsUnc(const char* path);
bool IsUnc(const char16_t* path);
// At least 8 characters, starting "http://" or "https://" in any ASCII case.
bool IsHttpUrl(const char* text);
bool IsHttpUrl(const char16_t* text);
// Not starting with a separator, neither drive-rooted nor UNC, no "://".
bool IsRelative(const char16_t* path);
bool IsRelative(const char* path);

// Editing.
// Cuts the path at its last separator, dropping the separator.
void RemoveLastComponent(DString& path);
// Keeps only what follows the last separator.
void KeepLastComponent(DString& path);
// out receives what follows the last separator, or the whole path.
void FileNamePart(const char* path, DString& out);
// Every "\" and "/" becomes c.
void ReplaceSeparators(DString& path, char c);
// Appends component, with a separator in between unless the path is empty,
// already ends in one, or the component starts with one.
void AppendComponent(DString& path, const char* component);
// folder and name joined by this platform's separator, which is left out
// when folder is empty or already ends in "\" or "/": how a path the system
// opens is put together from a folder and a name.
std::string JoinPath(std::string_view folder, std::string_view name);
// out receives the temporary folder, followed by name when it is not blank.
void TempPath(DString& out, const char* name);
// The root of a path: "c:\" for a drive path (or for "c:" alone),
// \\server\share for a share path, the leading separator of a rooted path,
// and nothing for a relative one (also for a drive-relative c:docs).
void Root(const char* path, DString& out);
// Resolves "." and ".." in place; ".." never climbs above the root.
void Normalise(DString& path);
// Rewrites path relative to the base folder, when they share at least their
// root; ".." steps up from the base, and a path equal to the base becomes
// ".". Web addresses and paths on another root are left as they are.
void MakeRelative(DString& path, const char* base);
// Rewrites a relative path as base followed by path, normalised. Rooted,
// drive, share and web locations are left as they are.
void MakeAbsolute(DString& path, const char* base);

// The text in double quotes as one command-line argument: embedded quotes
// and the backslashes before them or before the closing quote are escaped,
// so the argument reads back as exactly the text.
DWString Quote(const DWString& text);
DString Quote(const char* text);

// Makes sure a path ends in a separator before a name is added: nothing for
// an empty text or one ending in "\" or "/"; otherwise the separator that
// occurs last in the text, or "/" when it holds none.
void AddTrailingSeparator(DWString& path);
void AddTrailingSeparator(DString& path);
// Replaces the extension after the last "." that follows the last separator,
// or appends "." and the extension; a leading "." of extension is ignored.
void ChangeExtension(DWString& path, const char16_t* extension);
void ChangeExtension(DString& path, const char* extension);
