// echo_args: a child program for launcher tests. Writes to "echo_args.out" in
// its current folder the folder itself, the descriptors it holds above the
// standard three, whether it has a window channel, and each argument after
// the program name, one per line; then exits with code 0.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        int own = dirfd(dir);
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own) fds.push_back(fd);
        }
        closedir(dir);
    }
    std::sort(fds.begin(), fds.end());

    char cwd[4096] = "";
    if (getcwd(cwd, sizeof cwd) == nullptr) return 2;
    std::ofstream out("echo_args.out", std::ios::binary);
    out << "cwd=" << cwd << "\n";
    out << "fds=";
    for (size_t i = 0; i < fds.size(); ++i) out << (i ? "," : "") << fds[i];
    out << "\n";
    const char* channel = std::getenv("WENDRAKE_WINDOW_FD");
    out << "window_fd=" << (channel ? channel : "") << "\n";
    for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
    return out ? 0 : 2;
}
