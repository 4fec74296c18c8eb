/*
 * Checks that LibrarySearch searches a local index and one served by xapian-tcpsrv together,
 * ranking hits from both as one list. FindOnPath locates the server program. SearchServer starts
 * it on a free loopback port, waits until a remote open answers, and kills it on Stop or on
 * destruction. The test searches while the server runs, then stops it and reopens the same sources
 * to see the served index become a warning while the local one is still searched.
 */
#include <gtest/gtest.h>
#include <xapian.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/Process.h"
#include "search/LibrarySearch.h"
#include "tests/search/TestIndex.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // With PATH unset, the search falls back to /usr/bin and /bin. Empty entries are skipped, the
    // first regular file found wins, and an empty string means not found.
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_regular_file(candidate, ec)) {
            return candidate.string();
        }
    }
    return {};
}

// xapian-tcpsrv serving one index on the loopback interface, stopped when the
// object goes.
class SearchServer {
  public:
    // Starts the server on a free port; false when none could be started.
    bool Start(const std::string& program, const std::string& index) {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Ports run from 20000 to 59999 and are picked at random, so tests run side by side
            // seldom choose the same one.
            uint16_t port = static_cast<uint16_t>(20000 + random() % 40000);
            auto server = std::make_unique<Process>();
            std::vector<std::string> arguments = {
                "xapian-tcpsrv", "--quiet",   "--port", std::to_string(port),
                "--interface",   "127.0.0.1", index};
            // A program that cannot be started fails at once, since another port would not help.
            if (server->Start(program, arguments, "") != 0) return false;
            if (WaitUntilServing(*server, port)) {
                server_ = std::move(server);
                port_ = port;
                return true;
            }
            // A server that ended found its port taken: try another. One
            // that runs without answering will not do better elsewhere.
            const bool portTaken = server->HasEnded();
            // The server is killed and waited for before the next try, so no process outlives a
            // failed attempt.
            server->Terminate(137);
            server->Wait(kLimitMs);
            if (!portTaken) return false;
        }
        return false;
    }

    void Stop() {
        // Does nothing after an earlier Stop or a failed Start, so the destructor can call it
        // after an explicit Stop.
        if (server_ == nullptr) return;
        server_->Terminate(137);
        EXPECT_TRUE(server_->Wait(kLimitMs)) << "xapian-tcpsrv did not end when killed";
        server_.reset();
    }

    ~SearchServer() { Stop(); }

    uint16_t port() const { return port_; }

  private:
    // True once the server answers; false when it ended (the port was taken)
    // or never answered within the tests' wait limit.
    static bool WaitUntilServing(Process& server, uint16_t port) {
        bool answered = false;
        Eventually([&] {
            if (server.HasEnded()) return true;
            try {
                // The two 2000 ms timeouts keep a probe from hanging. get_doccount makes the
                // connection answer a request, and any Xapian error counts as not serving yet, so
                // Eventually tries again.
                Xapian::Database probe = Xapian::Remote::open("127.0.0.1", port, 2000, 2000);
                probe.get_doccount();
                answered = true;
            } catch (const Xapian::Error&) {
            }
            return answered;
        });
        // Checked again because the server can end after answering once.
        return answered && !server.HasEnded();
    }

    // Wait takes an int32 count, so kPatience's count is narrowed to that type.
    static constexpr int32_t kLimitMs = static_cast<int32_t>(kPatience.count());

    std::unique_ptr<Process> server_;
    uint16_t port_ = 0;
};

TEST(RemoteSearchTest, LocalAndServerIndexesAreSearchedAsOne) {
    std::string program = FindOnPath("xapian-tcpsrv");
    if (program.empty()) {
        GTEST_SKIP() << "xapian-tcpsrv is not installed (scripts/install-deps.sh installs "
                        "xapian-tools)";
    }
    TempDir dir;
    TestIndex local(dir.file("local"));
    local.Add({"/here/apple.txt", "Apples here", "Apples from the local orchard.", 11, 100});
    local.Add({"/here/pear.txt", "Pears", "Only pears in this one.", 12, 200});
    local.Commit();
    TestIndex served(dir.file("served"));
    served.Add({"/there/apple.txt", "Apples there",
                "An apple tree on the server, with apple "
                "blossom and an apple crate.",
                13, 300});
    served.Add({"/there/plum.txt", "Plums", "Plums only.", 14, 400});
    served.Commit();
    // Closes the writer before xapian-tcpsrv opens the same folder.
    served.Close();

    SearchServer server;
    ASSERT_TRUE(server.Start(program, dir.file("served"))) << "xapian-tcpsrv did not start";
    std::string url = "tcp://127.0.0.1:" + std::to_string(server.port());

    // The served source has no local folder. Its path is the URL with an index query, and warnings
    // show it beside the remote path.
    std::vector<IndexSource> sources = {{"local", dir.file("local"), "", ""},
                                        {"served", url + "?index=/srv/served", url, "/srv/served"}};
    {
        LibrarySearch search;
        OpenResult opened = search.Open(sources);
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_TRUE(opened.warnings.empty());
        EXPECT_EQ(opened.opened, 2u);

        SearchResult result = search.Search("apple", SearchOptions());
        ASSERT_TRUE(result.ok) << result.error;
        std::string hits;
        for (const SearchHit& hit : result.hits) {
            hits += std::to_string(hit.rank) + " " + hit.indexName + " " + hit.path + " | " +
                    hit.title + " | " + std::to_string(hit.size) + " | " +
                    std::to_string(hit.mtime) + "\n";
        }
        // The served document, with three "apple"s, ranks above the local one with one, so hits
        // from both sources are ranked together.
        EXPECT_EQ(hits,
                  "1 served /there/apple.txt | Apples there | 13 | 300\n"
                  "2 local /here/apple.txt | Apples here | 11 | 100\n");
        EXPECT_EQ(result.estimatedMatches, 2u);
        EXPECT_EQ(result.hits[0].snippet,
                  "An [apple] tree on the server, with [apple] blossom and an [apple] crate.");

        // A wildcard and OR also work across the remote index: plums there, pears here.
        result = search.Search("plu* OR pears", SearchOptions());
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.hits.size(), 2u);
    }

    // Once the server is gone its index is a warning and the local one is still searched.
    server.Stop();
    LibrarySearch search;
    // The same sources opened again. The served index now fails with a NetworkError warning, and
    // Open still succeeds through the local one.
    OpenResult opened = search.Open(sources);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.opened, 1u);
    ASSERT_EQ(opened.warnings.size(), 1u);
    EXPECT_EQ(opened.warnings[0].rfind("index \"served\" at " + url +
                                           " (/srv/served) could not be "
                                           "opened: NetworkError",
                                       0),
              0u)
        << opened.warnings[0];
    SearchResult result = search.Search("apple", SearchOptions());
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].path, "/here/apple.txt");
}

}  // namespace
