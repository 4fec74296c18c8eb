// walk_lists TREE OUTDIR MB: walks TREE and its subfolders with the index
// splitter, writing the numbered file lists into OUTDIR (limit MB megabytes
// per list), and prints one line: files, bytes, lists, seconds and peak RSS.
// A benchmark driver, not part of the product.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/DWString.h"
#include "indexing/CHalynLister.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: walk_lists TREE OUTDIR MB\n");
        return 2;
    }
    std::string tree = argv[1];
    std::string out = argv[2];
    long mb = std::strtol(argv[3], nullptr, 10);
    if (mb <= 0) {
        std::fprintf(stderr, "walk_lists: MB must be a positive number\n");
        return 2;
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');

    auto started = std::chrono::steady_clock::now();

    CHalynLister lister;
    lister.Reset();
    lister.ListNameTemplate = DWString((out + "list%3.3d.txt").c_str());
    lister.BytesPerIndex = static_cast<uint64_t>(mb) * 1048576u;
    lister.BytesInList = static_cast<int64_t>(lister.BytesPerIndex) + 1;
    DWString entry((tree + "<+>").c_str());
    lister.AddFolder(entry.c_str());
    lister.Run();

    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int32_t files = 0;
    int32_t folders = 0;
    uint64_t bytes = 0;
    lister.GetCounts(files, folders, bytes);

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files=%d folders=%d bytes=%llu lists=%d seconds=%.3f peak_rss_kb=%ld\n",
                static_cast<int>(files), static_cast<int>(folders),
                static_cast<unsigned long long>(bytes), static_cast<int>(lister.ListCount), seconds,
                static_cast<long>(usage.ru_maxrss));
    if (!lister.ListError.IsEmpty()) {
        std::fprintf(stderr, "%s\n", lister.ListError.c_str());
        return 1;
    }
    return 0;
}
