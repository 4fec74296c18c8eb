// PosixTestShims: the few POSIX C-library calls the tests use to set up
// their fixtures (environment variables, a fresh temporary folder), written
// over the Windows C run-time. CMake puts this header in front of every test
// source of the Windows build; the code under test never sees it.
#pragma once

#include <direct.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cerrno>
#include <string>

// TMPDIR, which tests set to give the code a temporary folder of their
// own, is TMP on Windows (GetTempPathW reads it): setting one sets both.
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name) != nullptr) return 0;
    if (strcmp(name, "TMPDIR") == 0 && _putenv_s("TMP", value) != 0) return -1;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
    if (strcmp(name, "TMPDIR") == 0) _putenv_s("TMP", "");
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing "XXXXXX" with a name not taken yet and creates that
// folder.
inline char* mkdtemp(char* pattern) {
    static std::atomic<unsigned> counter{0};
    const size_t n = strlen(pattern);
    if (n < 6 || strcmp(pattern + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned value = (static_cast<unsigned>(_getpid()) * 7919u) ^
                         (counter.fetch_add(1) * 104729u) ^ static_cast<unsigned>(rand());
        static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < 6; ++i) {
            pattern[n - 6 + i] = kDigits[value % 36];
            value /= 36;
        }
        if (_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
