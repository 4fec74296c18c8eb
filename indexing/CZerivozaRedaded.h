// CZerivozaRedaded: the indexing job. It walks the what-to-index entries,
// cuts the accepted files into numbered file lists, has the external indexer
// build one index per list, saves its progress after every built index so a
// stopped, failed or killed job resumes at the first index not built, and
// registers all indexes of the collection in an index library at the end of
// every run. The owner (the dialog or the command line) sets the inputs,
// starts the worker thread at ThreadProc and polls the flags and progress
// queries; everything the job has to say lands in its flags, ErrorText and
// the diagnostic log. Flags and counters shared by the two threads are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DString.h"
#include "foundation/DWString.h"
#include "foundation/DWStringList.h"
#include "indexing/CHalynLister.h"
#include "indexing/CProgramLauncher.h"
#include "indexing/CThreadedTask.h"
#include "platform/FileLock.h"

class WendrakeApp;

class CZerivozaRedaded : public CThreadedTask {
  public:
    CZerivozaRedaded();
    ~CZerivozaRedaded() override;

    void Run() override;
    // The job fails with the exception's text, and its lock goes.
    void OnUnexpected(const char* what) noexcept override;
    void Reset();

    // The list-making phase: walks, writes every list, sets IndexCount and
    // NextIndex 0. A list that cannot be written fails the job instead.
    void MakeFileLists();
    // Builds index i with the external indexer; 0 when it was built.
    int32_t BuildIndex(int32_t i);
    // Writes the collection's "_lib.ilb", naming the indexes built from
    // this job's lists (0 to NextIndex - 1), and adds it to the user's list.
    // A library that cannot be written fails the job, naming the file.
    void RegisterIndexes();
    // State file "_state.xml": written atomically; read back with a reset.
    // ReadState bounds what it reads: a NextIndex outside -1..IndexCount, a
    // negative IndexCount, or more than kTrustedIndexCount indexes without
    // every list beyond them on disk leave the job fresh, and -1 is
    // returned (0 otherwise, also for a missing file).
    int32_t SaveState();
    int32_t ReadState();
    static constexpr int32_t kTrustedIndexCount = 1000;

    // The inputs the lists were made from (entries, filters, size limit),
    // kept in "_inputs.xml" beside the state so that a resume can be checked
    // against them. InputsDocument is the file's text for the job's current
    // inputs; SaveInputs writes it atomically (0 or -1).
    DString InputsDocument() const;
    int32_t SaveInputs();
    // Compares the job's current inputs with the saved ones: "" when they
    // are the same, otherwise what differs, one clause per input ("the
    // folders to index differ: saved ..., now ..."). A missing file differs.
    std::string DescribeInputChanges() const;

    // The lock file beside the state, "_state.xml.lock": held from the
    // start sequence until Run has registered the indexes, so one job at a
    // time works on a collection.
    FileLock JobLock;
    // Set by the start sequence when it refuses a start (the message id and
    // its text), cleared by the next start sequence: Run then only fails
    // with that text.
    std::atomic<int32_t> StartRefused{0};
    DString StartRefusal;

    void SetLogIndexer(int32_t on) { LogIndexer = on; }

    // Output folder + (separator unless the name starts with one) +
    // collection name + suffix.
    DWString MakeOutputPath(const char16_t* suffix) const;
    // Index i: "<output path>%3.3d_index" and its last component, in UTF-8.
    void GetIndexNameAndPath(int32_t i, DString& name, DString& path) const;

    // Progress queries; safe from the owner's thread while the job runs.
    int32_t GetCurrentIndexPercent();
    int32_t GetPercentDone();
    int32_t GetPerMilleDone();
    int32_t GetElapsedSeconds();
    int32_t GetRemainingSeconds();

    // The first half of the stop protocol: sets the flags and asks the walk
    // or the running indexer to stop; returns at once.
    void RequestStop();
    // The whole stop protocol: RequestStop, then wait for Finished, looking
    // every 250 ms.
    void Stop();

    DString ErrorText;
    CHalynLister Walker;
    CProgramLauncher Launcher;
    std::atomic<int32_t> Failed{0};
    std::atomic<int32_t> UserStopped{0};
    std::atomic<int32_t> Walking{0};
    std::atomic<int32_t> Building{0};
    std::atomic<int32_t> NextIndex{-1};
    std::atomic<int32_t> IndexCount{0};
    std::atomic<int32_t> Running{0};
    std::atomic<int32_t> LogIndexer{0};
    // Threads each indexer uses ("/threads N"); 0 leaves it to the indexer,
    // which then uses every core.
    std::atomic<int32_t> IndexerThreads{0};
    DWString IndexFolder;
    DWString CollectionName;
    DWStringList ListFileNames;
    DWString IncludeFilterText;
    DWString ExcludeFilterText;
    std::atomic<int64_t> StartTime{0};
    std::atomic<int32_t> Elapsed{0};

    // Where the indexer program and its log file are found. Empty means the
    // usual places: "wdIndexerW" beside the running executable, and the log
    // in the settings object's private folder.
    DWString IndexerProgram;
    DWString IndexerLogFile;

    // Where a log named name goes: the private folder when there is a
    // usable one, else the user's data folder's "wendrake" folder (made
    // when missing); never a bare name that would land in whatever folder
    // the program runs in.
    static DWString LogFilePath(WendrakeApp* settings, const char16_t* name);

    // The process's settings object: the private folder for the indexer's
    // log, and the user's library list that registration adds to. Without
    // one the library file is still written but not registered.
    WendrakeApp* Settings = nullptr;

    // Seconds since 1970; tests replace it to move time.
    std::function<int64_t()> Clock;

  private:
    // A file the job promised could not be written: the job fails with
    // what, the file's name and "Indexing halted", and stops at its next
    // check.
    void HaltOnUnwritten(const char* what, const DString& file);
    int64_t Now() const;
    int32_t PerMille(bool perMille);
};
