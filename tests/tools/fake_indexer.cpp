// fake_indexer: a stand-in for wdIndexerW that follows its contract, so the
// job's tests run the real launcher against a real child process.
//   fake_indexer /t "TASK" [/log "LOG"] [/threads N]
// It reads the task file, appends "IndexName|FileListName|TASK|LOG|NEXT|N"
// ("-" for a part not given) to the
// file named by FAKE_INDEXER_RECORD, makes the index folder, shows the title
// "wdIndexerW - <IndexName> (<P>%)" and exits with the code that the plan
// file named by FAKE_INDEXER_PLAN gives for its index name (lines
// "NAME CODE", or "NAME CODE PERCENT wait" to show PERCENT and wait, after
// creating RECORD.running, until RECORD.go exists (then it exits with CODE)
// or the close request comes (exit code 7). With FAKE_INDEXER_STATE naming
// the job's state file, the NextIndex found there at start is recorded too.
// Codes: 0 built, 2 bad command line, 3 unreadable task.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/DXmlReader.h"
#include "platform/FileSystem.h"
#include "platform/StopSignal.h"
#include "platform/WindowChannel.h"

int main(int argc, char** argv) {
    StopSignal::Install();
    if (argc < 3 || std::string(argv[1]) != "/t") return 2;
    const std::string task = argv[2];
    std::string log, threads = "-";
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "/log") log = argv[i + 1];
        if (name == "/threads") threads = argv[i + 1];
    }

    DXmlReader reader;
    reader.LoadFile(task.c_str(), "WendrakeIndexTask");
    DXmlReader::Range item = reader.FindRange("Item");
    DString indexName, indexPath, listName;
    if (item.IsEmpty() || reader.GetValue(item, "IndexName", indexName) != 0) return 3;
    reader.GetValue(item, "IndexPath", indexPath);
    reader.GetValue(item, "FileListName", listName);

    if (const char* record = std::getenv("FAKE_INDEXER_RECORD")) {
        std::string saved = "-";
        if (const char* state = std::getenv("FAKE_INDEXER_STATE")) {
            DXmlReader stateReader;
            stateReader.LoadFile(state, "ZerivozaRedadedState");
            DString next;
            if (stateReader.GetValue(stateReader.All(), "NextIndex", next) == 0) saved = next.str();
        }
        std::ofstream(record, std::ios::app) << indexName.str() << '|' << listName.str() << '|'
                                             << task << '|' << log << '|' << saved << '|'
                                             << threads << '\n';
    }
    FileSystem::MakeFolder(indexPath.c_str());

    int code = 0;
    int percent = 100;
    bool wait = false;
    if (const char* plan = std::getenv("FAKE_INDEXER_PLAN")) {
        std::ifstream in(plan);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name, how;
            int planned = 0;
            fields >> name >> planned;
            if (name != indexName.str()) continue;
            code = planned;
            fields >> percent >> how;
            wait = how == "wait";
        }
    }
    WindowChannel::SetTitle("wdIndexerW - " + indexName.str() + " (" + std::to_string(percent) +
                            "%)");
    if (wait) {
        if (const char* record = std::getenv("FAKE_INDEXER_RECORD")) {
            std::ofstream(std::string(record) + ".running") << indexName.str() << '\n';
        }
        const char* record = std::getenv("FAKE_INDEXER_RECORD");
        const std::string go = std::string(record ? record : "") + ".go";
        for (int i = 0; i < 600 && !StopSignal::Requested(); ++i) {
            if (record != nullptr && FileSystem::Exists(go.c_str())) {
                FileSystem::Remove(go.c_str());
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (StopSignal::Requested()) return 7;
    }
    return code;
}
