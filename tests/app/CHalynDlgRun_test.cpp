// The dialog driving real jobs with the real indexer: Start, the progress
// fields moving, Stop, resume, completion, failure, closing mid-job, and the
// command line taking over the dialog's saved job.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/CHalynDlg.h"
#include "app/CWhatToIndexList.h"
#include "app/QtText.h"
#include "platform/FileSystem.h"
#include "tests/app/DialogFixture.h"
#include "tests/support/ChildRun.h"
#include "tests/support/Eventually.h"

namespace {

const std::string kBin = HALYN_BIN_DIR;
constexpr int kFiles = 16;

class DialogRunTest : public DialogFixture {
  protected:
    void SetUp() override {
        // Each file is over half a megabyte, so at 1 MB per index every
        // file gets an index of its own and the job has many steps.
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "corpus/doc%02d.txt", i);
            std::string text = "unique" + std::to_string(1000 + i) + "marker\n";
            while (text.size() < 600 * 1024)
                text += "alpha bravo charlie delta echo foxtrot golf hotel india juliet\n";
            dir.write(name, text);
        }
    }

    void TearDown() override {
        if (releaser_.joinable()) releaser_.join();
    }

    // The real indexer behind a gate: the first two indexes are built at
    // once, the later ones wait while the hold file exists. The test thus
    // always finds the job part-way through, however fast the machine.
    void HoldFromThirdIndex(CHalynDlg& dlg) {
        const std::string script =
            dir.write("gated-indexer.sh",
                      "#!/bin/sh\ncase \"$2\" in\n  *list000* | *list001*) ;;\n"
                      "  *) while [ -e '" +
                          Hold() +
                          "' ]; do sleep 0.02; done ;;\n"
                          "esac\nexec '" +
                          kBin + "/wdIndexerW' \"$@\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        dir.write("hold", "");
        dlg.Job().IndexerProgram = DWString(script.c_str());
    }
    // Lets the held indexes through once the job has been asked to stop,
    // from another thread: the dialog's Stop blocks its caller until the job
    // has ended, and the held indexer has no window that a close could reach.
    // The job cannot end while the hold stands, so the dialog outlives the
    // look at its job.
    void ReleaseOnStop(CHalynDlg& dlg) {
        const std::atomic<int32_t>& stopped = dlg.Job().UserStopped;
        releaser_ = std::thread([this, &stopped] {
            Eventually([&] { return stopped.load() != 0; });
            FileSystem::Remove(Hold().c_str());
        });
    }
    std::string Hold() const { return dir.file("hold"); }

    std::unique_ptr<CHalynDlg> Open() {
        auto dlg = std::make_unique<CHalynDlg>(settings, profile, services, log);
        dlg->Job().IndexerProgram = DWString((kBin + "/wdIndexerW").c_str());
        return dlg;
    }

    void FillIn(CHalynDlg& dlg) {
        Edit(dlg, CHalynDlg::IDC_COLLECTION)->setText("case");
        Edit(dlg, CHalynDlg::IDC_OUTPUT_PATH)->setText(QString::fromStdString(Out()));
        Edit(dlg, CHalynDlg::IDC_MEGABYTES)->setText("1");
        dlg.List().OnCommand(CWhatToIndexList::kClearList);
        WhatToIndexEntry entry;
        entry.name = DString(dir.file("corpus").c_str());
        entry.includeSubfolders = 1;
        dlg.List().AddEntry(entry, true);
    }

    std::string Out() const { return dir.file("out"); }
    static QLineEdit* Edit(CHalynDlg& dlg, int id) {
        return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
    }
    static bool Enabled(CHalynDlg& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }

    std::thread releaser_;
};

TEST_F(DialogRunTest, StartShowsProgressStopCancelsAndStartAgainResumesToCompletion) {
    auto dlg = Open();
    FillIn(*dlg);
    HoldFromThirdIndex(*dlg);
    dlg->OnStart();
    ASSERT_TRUE(dlg->IsRunning()) << services.LastText().toStdString();
    EXPECT_FALSE(Enabled(*dlg, CHalynDlg::IDC_START));
    EXPECT_TRUE(Enabled(*dlg, CHalynDlg::IDC_STOP));
    EXPECT_FALSE(Enabled(*dlg, CHalynDlg::IDC_RESET));

    // The timer moves the fields while indexes are built.
    ASSERT_TRUE(PumpUntil([&] { return dlg->Job().NextIndex == 2; }));
    ASSERT_TRUE(PumpUntil(
        [&] { return Edit(*dlg, CHalynDlg::IDC_FILES)->text() == QString::number(kFiles); }));
    EXPECT_TRUE(Edit(*dlg, CHalynDlg::IDC_BYTES)->text().endsWith("  k"));
    // Two of sixteen indexes built and the third held: 12.5% once the timer
    // has caught up (a refresh taken while the second index was nearly done
    // shows 12.4%, its bar already at 12).
    QLabel* overall = qobject_cast<QLabel*>(dlg->GetDlgItem(CHalynDlg::IDC_OVERALL_PERCENT));
    EXPECT_TRUE(PumpUntil([&] { return overall->text() == "12.5%"; }))
        << overall->text().toStdString();
    EXPECT_EQ(qobject_cast<QProgressBar*>(dlg->GetDlgItem(CHalynDlg::IDC_OVERALL_BAR))->value(),
              12);
    // The clock runs while the job waits for its third index.
    EXPECT_TRUE(PumpUntil([&] { return !Edit(*dlg, CHalynDlg::IDC_ELAPSED)->text().isEmpty(); }));

    ReleaseOnStop(*dlg);
    dlg->OnStop();
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(services.LastText(), "Indexing cancelled");
    EXPECT_TRUE(Enabled(*dlg, CHalynDlg::IDC_START));
    EXPECT_FALSE(Enabled(*dlg, CHalynDlg::IDC_STOP));
    EXPECT_TRUE(Enabled(*dlg, CHalynDlg::IDC_RESET));
    const int32_t stoppedAt = dlg->Job().NextIndex;
    EXPECT_GE(stoppedAt, 2);
    EXPECT_LT(stoppedAt, kFiles);

    // A job part-way through resumes: nothing built is built again, so the
    // lists of the built indexes are no longer needed.
    ASSERT_EQ(FileSystem::Remove((Out() + "/case_list000.txt").c_str()), 0);
    ASSERT_EQ(FileSystem::Remove((Out() + "/case_list001.txt").c_str()), 0);
    dlg->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
    EXPECT_EQ(services.LastText(), "Indexing Complete");
    EXPECT_EQ(services.messages.back().caption, "ZerivozaRedaded");
    EXPECT_EQ(dlg->Job().NextIndex, kFiles);
    EXPECT_EQ(dlg->Job().IndexCount, kFiles);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg->GetDlgItem(CHalynDlg::IDC_OVERALL_PERCENT))->text(),
              "100.0%");

    // Every file is found through the collection's library.
    for (const char* word : {"unique1000marker", "unique1015marker"}) {
        ChildRun search(kBin + "/halyn", {"search", Out() + "/case_lib.ilb", word}, dir);
        EXPECT_EQ(search.Wait(), 0);
        EXPECT_NE(search.Out().find("1 match"), std::string::npos) << search.Out();
    }

    // Closed and opened again: the saved fields and the job's state return.
    dlg.reset();
    auto again = Open();
    EXPECT_EQ(Edit(*again, CHalynDlg::IDC_COLLECTION)->text(), "case");
    EXPECT_EQ(Edit(*again, CHalynDlg::IDC_OUTPUT_PATH)->text(), QString::fromStdString(Out()));
    EXPECT_EQ(Edit(*again, CHalynDlg::IDC_MEGABYTES)->text(), "1");
    ASSERT_EQ(again->List().EntryCount(), 1);
    EXPECT_EQ(again->List().EntryAt(0).DisplayForm().str(), dir.file("corpus") + "<+>");
    EXPECT_EQ(qobject_cast<QLabel*>(again->GetDlgItem(CHalynDlg::IDC_OVERALL_PERCENT))->text(),
              "100.0%");
    EXPECT_TRUE(Enabled(*again, CHalynDlg::IDC_RESET));
}

TEST_F(DialogRunTest, ClosingMidJobStopsItAndTheCommandLineResumesIt) {
    auto dlg = Open();
    FillIn(*dlg);
    HoldFromThirdIndex(*dlg);
    dlg->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Job().NextIndex == 2; }));
    ReleaseOnStop(*dlg);
    dlg->reject();
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(dlg->Job().Finished, 1);
    // Closing is not a run's outcome: no box pops up as the window goes.
    EXPECT_TRUE(services.messages.empty());
    const int32_t stoppedAt = dlg->Job().NextIndex;
    ASSERT_GE(stoppedAt, 2);
    ASSERT_LT(stoppedAt, kFiles);
    dlg.reset();

    ChildRun halyn(kBin + "/halyn", {"index", "--from-settings"}, dir);
    EXPECT_EQ(halyn.Wait(), 0) << halyn.Err();
    EXPECT_NE(halyn.Out().find("Resuming at index " + std::to_string(stoppedAt + 1) + " of " +
                               std::to_string(kFiles)),
              std::string::npos)
        << halyn.Out();
    EXPECT_NE(halyn.Out().find("Indexing Complete"), std::string::npos);
}

TEST_F(DialogRunTest, AStopRightAfterStartIsNotLost) {
    setenv("WENDRAKE_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    auto dlg = Open();
    FillIn(*dlg);
    dlg->OnStart();
    dlg->OnStop();
    const std::string trace = testing::internal::GetCapturedStderr();
    unsetenv("WENDRAKE_DEBUG_OUTPUT");
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(services.LastText(), "Indexing cancelled");
    EXPECT_LT(dlg->Job().NextIndex, kFiles);
    EXPECT_NE(trace.find("Starting Thread\r\nOnStop\r\n"), std::string::npos) << trace;
}

TEST_F(DialogRunTest, AFailedJobShowsItsErrorAndTheLogTellsTheRun) {
    auto dlg = Open();
    FillIn(*dlg);
    dlg->Job().IndexerProgram = DWString(dir.file("no-such-indexer").c_str());
    qobject_cast<QAbstractButton*>(dlg->GetDlgItem(CHalynDlg::IDC_DEBUG_LOG))->setChecked(true);
    dlg->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back().caption, "Wendrake Halyn");
    EXPECT_EQ(services.messages.back().text, ToQString(dlg->Job().ErrorText));
    EXPECT_FALSE(services.LastText().isEmpty());
    EXPECT_TRUE(Enabled(*dlg, CHalynDlg::IDC_RESET));

    std::string logText;
    const std::string logFile = dir.file("data/Wendrake/Wendrake_Halyn.log");
    ASSERT_EQ(FileSystem::ReadWholeFile(logFile.c_str(), logText), 0) << logFile;
    for (const std::string& line :
         {std::string("Wendrake Zerivoza Redaded\r\n"), std::string("Version: Jun 15 2003\r\n"),
          "Folders to index:  " + dir.file("corpus") + "<+>\r\n",
          "Index path:        " + Out() + "\r\n", std::string("Collection name:   case\r\n"),
          std::string("Indexing complete\r\n")}) {
        EXPECT_NE(logText.find(line), std::string::npos) << line;
    }
}

}  // namespace

namespace {

TEST_F(DialogRunTest, OneJobPerCollectionAndAResumeOnlyWithTheInputsItWasStartedWith) {
    auto dlg = Open();
    FillIn(*dlg);
    HoldFromThirdIndex(*dlg);
    dlg->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Job().NextIndex == 2; }));

    // The command line cannot take the collection while the dialog works on it.
    ChildRun second(kBin + "/halyn", {"index", "--from-settings"}, dir);
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_NE(second.Err().find("Another indexing job is working on this collection"),
              std::string::npos)
        << second.Err();

    ReleaseOnStop(*dlg);
    dlg->OnStop();
    ASSERT_EQ(services.LastText(), "Indexing cancelled");
    const int32_t stoppedAt = dlg->Job().NextIndex;

    // Other inputs cannot continue the saved lists: the start is refused.
    Edit(*dlg, CHalynDlg::IDC_MEGABYTES)->setText("2");
    dlg->OnStart();
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_TRUE(services.LastText().contains("other folders, filters or size per index"))
        << services.LastText().toStdString();
    EXPECT_EQ(dlg->Job().NextIndex, stoppedAt);

    // With the inputs it was started with, it continues.
    Edit(*dlg, CHalynDlg::IDC_MEGABYTES)->setText("1");
    dlg->OnStart();
    ASSERT_TRUE(dlg->IsRunning()) << services.LastText().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !dlg->IsRunning(); }));
    EXPECT_EQ(services.LastText(), "Indexing Complete");
    EXPECT_EQ(dlg->Job().NextIndex, kFiles);
}

}  // namespace
