// wdIndexerW indexing a list of network paths (\\server\share\...), as the
// walker writes them for a network entry: each file is opened through the
// mount that serves its share. The program runs as a child that reads the
// test's mount table, named in the environment.
#include <gtest/gtest.h>
#include <xapian.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/IndexSchema.h"
#include "indexer/ExitCode.h"
#include "platform/NetworkShares.h"
#include "platform/Process.h"
#include "tests/indexer/IndexTaskFile.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedNetworkSources.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDocuments.h"

namespace {

const std::string kIndexer = std::string(HALYN_BIN_DIR) + "/wdIndexerW";

// Sets an environment variable for one test and puts back its old value.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(WdIndexerWNetwork, IndexesNetworkPathsThroughTheMountThatServesThem) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens \\\\server\\share paths itself; reaching them through a "
                    "network mount is the POSIX form";
#endif
    TempDir dir;
    dir.write("z/Data/a.txt", "alphaword");
    dir.write("z/Data/deeper/b.txt", "betaword");
    // The PDF and zip libraries open files by name themselves.
    dir.write("z/Data/c.pdf", MakePdf("pdfword", "Net Pdf"));
    ASSERT_TRUE(MakeDocx(dir.file("z/Data/d.docx"), "<w:p><w:r><w:t>docxword</w:t></w:r></w:p>",
                         "Net Docx"));
    std::string table =
        dir.write("mountinfo", MountLine(22, "/", "ext4", "/dev/sda1") +
                                   MountLine(30, dir.file("z"), "cifs", "//server/cases"));
    ScopedEnv mounts(NetworkShares::kMountTableVariable, table);
    // Engine settings come from hives of the test's own.
    ScopedEnv user("WENDRAKE_USER_HIVE", dir.file("user.reg"));
    ScopedEnv machine("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg"));
    ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));

    const std::string a = "\\\\server\\cases\\Data\\a.txt";
    const std::string b = "\\\\SERVER\\Cases\\Data\\deeper\\b.txt";
    const std::string pdf = "\\\\server\\cases\\Data\\c.pdf";
    const std::string docx = "\\\\server\\cases\\Data\\d.docx";
    const std::string offline = "\\\\offline\\cases\\Data\\c.txt";
    std::string list = dir.write("out/case7_list000.txt", a + "\r\n" + b + "\r\n" + pdf + "\r\n" +
                                                              docx + "\r\n" + offline + "\r\n");
    std::string index = dir.file("out/case7000_index");
    std::string task = dir.file("out/case7_list000.WendrakeTask");
    ASSERT_TRUE(WriteIndexTask(task, "case7000_index", index, list));

    Process process;
    ASSERT_EQ(process.Start(kIndexer, {"wdIndexerW", "/t", task}, dir.path()), 0) << kIndexer;
    ASSERT_TRUE(process.Wait(static_cast<int32_t>(kPatience.count()))) << "the indexer hung";
    ASSERT_EQ(process.ExitCode(), ExitCode::kBuilt);

    // Each document keeps its network path and is titled by its file name.
    Xapian::Database db(index);
    std::map<std::string, std::string> titles;
    for (auto it = db.postlist_begin(""); it != db.postlist_end(""); ++it) {
        Xapian::Document doc = db.get_document(*it);
        titles[doc.get_value(IndexSchema::kValuePath)] = doc.get_value(IndexSchema::kValueTitle);
    }
    EXPECT_EQ(titles, (std::map<std::string, std::string>{
                          {a, "a.txt"}, {b, "b.txt"}, {pdf, "Net Pdf"}, {docx, "Net Docx"}}));
    for (const char* word : {"alphaword", "betaword", "pdfword", "docxword"}) {
        EXPECT_TRUE(db.term_exists(word)) << word;
    }
    EXPECT_EQ(TempDir::read(index + "/skipped.txt"), offline + "\tfile not found\r\n");
}

}  // namespace
