/*
 * Split reads the line in one pass with a single index. It skips blanks, takes the program name
 * with quotes acting only as toggles, then builds each further argument from runs of backslashes
 * and the quote that may follow them. Quote produces text that this second rule reads back
 * unchanged.
 */
#include "platform/CommandLine.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> CommandLine::Split(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) return arguments;

    // The program name is parsed on its own: it may hold backslashes (a
    // folder path) that must not be taken as escapes.
    std::string program;
    bool quoted = false;
    while (i < n) {
        char c = line[i];
        if (c == '"') {
            // In the program name a quote only switches grouping and is never copied, and
            // backslashes are copied as they stand.
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            program += c;
        }
        ++i;
    }
    arguments.push_back(std::move(program));

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i == n) break;
        std::string argument;
        quoted = false;
        for (;;) {
            bool copy = true;
            size_t backslashes = 0;
            while (i < n && line[i] == '\\') {
                ++i;
                ++backslashes;
            }
            if (i < n && line[i] == '"') {
                // Three backslashes before a quote leave one backslash and a literal quote; two
                // backslashes leave one and let the quote toggle quoting.
                if (backslashes % 2 == 0) {
                    if (quoted && i + 1 < n && line[i + 1] == '"') {
                        ++i;  // "" inside quotes: one literal quote, still quoted
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                // Halving applies only when a quote follows; a backslash run before any other
                // character is appended whole.
                backslashes /= 2;
            }
            argument.append(backslashes, '\\');
            // An argument ends at a blank outside quotes or at the end of the line, so an unclosed
            // quote still ends it.
            if (i >= n || (!quoted && IsBlank(line[i]))) break;
            // copy is false only for a quote that toggled quoting; for "" inside quotes, i already
            // points at the second quote, which is copied.
            if (copy) argument += line[i];
            ++i;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string CommandLine::Quote(std::string_view argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote would escape it.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}
