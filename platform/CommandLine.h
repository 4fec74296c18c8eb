// CommandLine: turns one command-line text into the argument list a program
// receives, by the quoting rules of the Windows C runtime, and quotes a single
// argument so that it comes back unchanged. The launcher builds command lines
// in that form; this is where they become an argv without any shell.
// Stateless: any thread may call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CommandLine {
  public:
    // Splits `line` (UTF-8) into arguments. The first one is the program
    // name: double quotes only group there, a backslash is an ordinary
    // character. After it, arguments are separated by blanks and tabs
    // outside double quotes; 2n backslashes before a double quote give n
    // backslashes and the quote opens or closes a quoted part; 2n+1
    // backslashes before it give n backslashes and a literal quote; "" inside
    // a quoted part is a literal quote; other backslashes are literal.
    // An empty or blank line gives an empty list.
    static std::vector<std::string> Split(std::string_view line);

    // Encloses `argument` in double quotes so that Split gives it back as one
    // argument byte for byte: quotes inside are written \" and backslashes
    // that come before a quote or the closing quote are doubled. A text
    // without quotes and trailing backslashes is just enclosed.
    static std::string Quote(std::string_view argument);
};
