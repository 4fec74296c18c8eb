// Wide: the conversions between the UTF-8 text the platform layer's callers
// use and the UTF-16 text of the Win32 wide calls (through the system's one
// codec, Utf8), and the translation of a
// Win32 error into the errno value the callers read. Every name a Windows
// file system holds survives the round trip UTF-16 -> UTF-8 -> UTF-16: a lone
// surrogate U+DC80..U+DCFF becomes the single byte it stands for (as bytes
// that are not UTF-8 travel the other way), and any other lone surrogate its
// three-byte form. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace Wide {

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The name a path has for the wide file calls: "/" becomes "\", and an
// absolute path gets the \\?\ (or \\?\UNC\) prefix so that it may be longer
// than MAX_PATH. A relative path is made absolute first, since the prefix
// turns off the system's own parsing.
std::wstring PathName(const char* path);

// Sets errno from a Win32 error code (GetLastError() when none is given)
// and returns -1, so a failing call can end with `return Wide::Fail();`.
int Fail(unsigned long error);
int Fail();
int ErrnoOf(unsigned long error);

}  // namespace Wide
