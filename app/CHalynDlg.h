// CHalynDlg: the program's one window. It holds the inputs of an indexing
// job (collection name, output folder, what to index, filename and exclude
// filters, megabytes per index, the diagnostic-log switch), keeps them in the
// profile section "ZerivozaRedaded" between runs, starts the job on a worker
// thread, watches it on a 500 ms timer, stops it, resets it, and shows its
// progress and outcome. It owns the job for its whole life and never lets it
// go while the worker still runs: closing the window stops the job first.
// Built and used on the user-interface thread only; the worker never touches
// a widget.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "app/DialogUtilities.h"
#include "app/HtmlHelp.h"
#include "foundation/DStringList.h"
#include "indexing/CZerivozaRedaded.h"

class AppProfile;
class CWhatToIndexList;
class DDebugLog;
class DialogServices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimerEvent;
class WendrakeApp;

class CHalynDlg : public QDialog {
    Q_OBJECT

  public:
    // Control ids of the dialog template.
    enum ControlId {
        IDC_OUTPUT_PATH = 1000,
        IDC_START = 1001,
        IDC_FILES = 1002,
        IDC_STOP = 1003,
        IDC_BROWSE = 1004,
        IDC_COLLECTION = 1005,
        IDC_OVERALL_BAR = 1006,
        IDC_CURRENT_BAR = 1007,
        IDC_RESET = 1008,
        IDC_BYTES = 1009,
        IDC_MEGABYTES = 1010,
        IDC_OVERALL_PERCENT = 1014,
        IDC_CURRENT_PERCENT = 1015,
        IDC_ELAPSED = 1016,
        IDC_REMAINING = 1017,
        IDC_DEBUG_LOG = 1018,
        IDC_LIST_REMOVE = 1071,
        IDC_LIST_ADD = 1072,
        IDC_LIST_CLEAR = 1075,
        IDC_EXCLUDE = 1346,
        IDC_FILTERS = 1347,
        IDC_LIST = 1342,
        ID_HELP = 57670,
    };
    // The About item's system-command id.
    static constexpr int IDM_ABOUTBOX = 16;
    static constexpr int kProgressTimerPeriodMs = 500;

    // Reads the saved fields from the profile, builds the controls and
    // initialises them, and shows the state of the job in the saved output
    // folder. settings is the process's settings object (private folder,
    // library list); log is the process's diagnostic log.
    CHalynDlg(WendrakeApp& settings, AppProfile& profile, DialogServices& services, DDebugLog& log,
              QWidget* parent = nullptr);
    ~CHalynDlg() override;

    // The dialog units the template was laid out in.
    const DialogUtilities::DialogUnits& Units() const { return units_; }

    // The control with the template id, or null.
    QWidget* GetDlgItem(int id) const;

    // Data exchange in the template's order. With save, the controls'
    // values go to the fields, and a megabytes value that is not a whole
    // number from 1 to 4000 is refused with its message and the focus back
    // on that field (false). Without save, the fields go to the controls.
    bool UpdateData(bool saveAndValidate);

    // The dialog's commands.
    void OnStart();
    void OnStop();
    void OnReset();
    void OnBrowse();
    void OnHelp();
    void OnSysCommand(int id);
    void OnCommand(int id);

    // Runs whenever the output folder's text changes: reads the state of
    // the job in that folder and shows it.
    void SyncOutputPath();
    void RefreshProgress();

    // Shows string id of the string table (or the fallback when it is
    // empty) in an OK-only box captioned with the application's name.
    void ShowMessage(int id, const char* fallback);

    // Closes the dialog, as its close box does, once the process is asked
    // to stop (SIGTERM, or Ctrl-C at the terminal it was started from).
    void WatchStopSignal();

    bool IsRunning() const { return running_; }
    CZerivozaRedaded& Job() { return m_Job; }
    CWhatToIndexList& List() { return *m_WhatToIndex; }

    // Where Help looks for the help pages: beside the parent of this
    // program's folder. Tests point it elsewhere.
    QString ProgramPath;
    // The help page Help would open; empty when there is none.
    QString HelpFilePath() const;

    // Saved fields, as exchanged with the controls.
    QString m_ExcludeFilters;
    QString m_FilenameFilters;
    QString m_OutputPath;
    QString m_CollectionName;
    uint32_t m_MegabytesPerIndex = 0;
    int32_t m_DebugLogging = 0;

  protected:
    void timerEvent(QTimerEvent* event) override;
    void done(int result) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void BuildControls();
    void OnInitDialog();
    bool SaveSettings();
    // Asks the job to stop, again at every look, until its worker is done.
    void StopAndWait();
    void OnCompletion(bool report);
    void EnableButtons(bool running);
    void ShowError(const QString& text);
    // A refused start or reset: its message, and what it concerns.
    void ShowRefusal(int32_t id, const std::string& refusal);

    // Control objects, bound by the data exchange.
    QLineEdit* m_Remaining = nullptr;
    QLineEdit* m_Elapsed = nullptr;
    QLabel* m_OverallPercent = nullptr;
    QLabel* m_CurrentPercent = nullptr;
    QPushButton* m_Reset = nullptr;
    QProgressBar* m_CurrentProgress = nullptr;
    QProgressBar* m_OverallProgress = nullptr;
    QPushButton* m_Stop = nullptr;
    QPushButton* m_Start = nullptr;
    QIcon m_Icon;
    DialogUtilities::DialogUnits units_{QFont()};
    int m_TimerId = 0;
    CWhatToIndexList* m_WhatToIndex = nullptr;
    DStringList m_EntryTexts;
    CZerivozaRedaded m_Job;

    QLineEdit* outputPathEdit_ = nullptr;
    QLineEdit* collectionEdit_ = nullptr;
    QLineEdit* megabytesEdit_ = nullptr;
    QPlainTextEdit* filtersEdit_ = nullptr;
    QPlainTextEdit* excludeEdit_ = nullptr;
    QCheckBox* debugLogBox_ = nullptr;

    WendrakeApp& settings_;
    AppProfile& profile_;
    DialogServices& services_;
    DDebugLog& log_;
    HtmlHelp help_;
    intptr_t helpCookie_ = 0;
    bool exchanging_ = false;
    bool running_ = false;
};
