// make_tree ROOT [FILES]: builds a tree of FILES files (default 200000) under
// ROOT in three levels of folders, about 100 files to a leaf folder, with
// small varying sizes and some UTF-8 names. Files are made sparse (created
// and truncated to their size), so a million of them take seconds and no
// disk blocks. The sizes come from a fixed seed, so the same count gives
// the same tree. A benchmark tool, not part of the product.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kFilesPerFolder = 100;
constexpr long kTopFolders = 10;
constexpr long kMiddleFolders = 10;

// Names with characters outside ASCII, two and three bytes in UTF-8 and one
// outside the basic plane, mixed with plain ones.
const char* const kStems[] = {"report", "données", "Übersicht", "notes",
                              "отчёт",  "資料",    "plan",      "emoji_😀"};
const char* const kSuffixes[] = {".txt", ".pdf", ".docx", ".html", ".odt", ".xml", ".c", ".md"};

int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return 0;
    std::fprintf(stderr, "make_tree: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return -1;
}

uint64_t NextRandom(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_tree ROOT [FILES]\n");
        return 2;
    }
    std::string root = argv[1];
    long files = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 200000;
    if (files <= 0) {
        std::fprintf(stderr, "make_tree: FILES must be a positive number\n");
        return 2;
    }
    if (MakeFolder(root) != 0) return 1;

    long leaves = (files + kFilesPerFolder - 1) / kFilesPerFolder;
    long perMiddle = (leaves + kTopFolders * kMiddleFolders - 1) / (kTopFolders * kMiddleFolders);
    uint64_t random = 0x9E3779B97F4A7C15ull;
    uint64_t totalBytes = 0;
    long made = 0;
    for (long a = 0; a < kTopFolders && made < files; ++a) {
        std::string top = root + "/top" + std::to_string(a);
        if (MakeFolder(top) != 0) return 1;
        for (long b = 0; b < kMiddleFolders && made < files; ++b) {
            std::string middle = top + (b % 3 == 0 ? "/mittel_ä" : "/middle") + std::to_string(b);
            if (MakeFolder(middle) != 0) return 1;
            for (long c = 0; c < perMiddle && made < files; ++c) {
                std::string leaf = middle + "/leaf" + std::to_string(c);
                if (MakeFolder(leaf) != 0) return 1;
                for (long f = 0; f < kFilesPerFolder && made < files; ++f, ++made) {
                    uint64_t r = NextRandom(random);
                    std::string name = leaf + "/" + kStems[r % 8] + "_" + std::to_string(made) +
                                       kSuffixes[(r >> 8) % 8];
                    // Mostly a few kilobytes, some empty, now and then a larger one.
                    uint64_t size = (r >> 16) % 16384;
                    if ((r >> 40) % 50 == 0) size = 0;
                    if ((r >> 48) % 1000 == 0) size = 1048576 + (r >> 20) % 4194304;
                    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                        std::fprintf(stderr, "make_tree: cannot create %s: %s\n", name.c_str(),
                                     std::strerror(errno));
                        if (fd >= 0) ::close(fd);
                        return 1;
                    }
                    ::close(fd);
                    totalBytes += size;
                }
            }
        }
    }
    std::printf("files=%ld bytes=%llu root=%s\n", made, static_cast<unsigned long long>(totalBytes),
                root.c_str());
    return 0;
}
