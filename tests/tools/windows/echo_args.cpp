// echo_args, Windows form: writes to "echo_args.out" in its current folder
// the folder itself, an empty descriptor list (a Windows child holds no
// numbered descriptors of its starter), whether it has a window channel
// variable, and each argument after the program name as the C run-time
// rules split the command line, one per line; then exits with code 0.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    wchar_t cwd[4096] = L"";
    if (GetCurrentDirectoryW(4096, cwd) == 0) return 2;
    std::string folder = Utf8(cwd);
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return 2;
    std::ofstream out("echo_args.out", std::ios::binary);
    out << "cwd=" << folder << "\n";
    out << "fds=\n";
    const char* channel = std::getenv("WENDRAKE_WINDOW_FD");
    out << "window_fd=" << (channel ? channel : "") << "\n";
    for (int i = 1; i < argc; ++i) out << "arg=" << Utf8(argv[i]) << "\n";
    LocalFree(argv);
    return out ? 0 : 2;
}
