/*
 * Runs an indexing job from one window. The constructor loads saved fields from the profile,
 * BuildControls makes widgets from the kTemplate table, and UpdateData moves values between
 * widgets and fields, which SaveSettings writes back. OnStart saves, has JobStarter prepare the
 * job and starts its worker; a timer then polls it through RefreshProgress until Finished is set,
 * and OnCompletion restores the buttons and reports the outcome. Stop, closing (done) and the
 * destructor each end a running worker through StopAndWait first; exchanging_ keeps the
 * output-path sync out of an exchange, and running_ keeps it off the job during a run.
 */
#include "app/CHalynDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/CAboutDlg.h"
#include "app/CDirectoryBrowser.h"
#include "app/CWhatToIndexList.h"
#include "app/DialogServices.h"
#include "app/DialogUtilities.h"
#include "app/QtText.h"
#include "app/StringTable.h"
#include "environment/AppProfile.h"
#include "environment/SystemUtilities.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "foundation/PathUtils.h"
#include "indexing/JobSettings.h"
#include "indexing/JobStarter.h"
#include "indexing/ProgressDisplay.h"
#include "platform/StopSignal.h"
#include "platform/SystemInfo.h"

namespace {

// How BuildControls turns a template row into a widget: the three edit kinds share QLineEdit and
// differ only in alignment and read-only state, and the two button kinds differ only in being the
// default.
enum class Kind {
    Static,
    Edit,
    RightEdit,
    ReadOnlyEdit,
    MultiLineEdit,
    Button,
    DefaultButton,
    ListBox,
    ProgressBar,
    Frame,
    CheckBox
};

// One row of the template; the text is UTF-8, and the rectangle is turned into pixels by
// DialogUnits::Rect.
struct ControlTemplate {
    int id;  // -1 for a static text without id
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
};

// The dialog template, in tab order.
constexpr ControlTemplate kTemplate[] = {
    {-1, Kind::Static, "Name of index collection", 7, 7, 118, 8},
    {CHalynDlg::IDC_COLLECTION, Kind::Edit, "", 7, 15, 117, 14},
    {-1, Kind::Static, "Path for indexes", 7, 34, 233, 8},
    {CHalynDlg::IDC_OUTPUT_PATH, Kind::Edit, "", 7, 42, 234, 14},
    {CHalynDlg::IDC_BROWSE, Kind::Button, "...", 245, 42, 15, 14},
    {-1, Kind::Static, "Folders to index", 7, 58, 253, 8},
    {CHalynDlg::IDC_LIST, Kind::ListBox, "", 7, 67, 254, 29},
    {CHalynDlg::IDC_LIST_ADD, Kind::Button, "add...", 163, 100, 32, 12},
    {CHalynDlg::IDC_LIST_REMOVE, Kind::Button, "remove", 196, 100, 32, 12},
    {CHalynDlg::IDC_LIST_CLEAR, Kind::Button, "clear", 229, 100, 32, 12},
    {-1, Kind::Static, "Filename filters (optional)", 8, 115, 123, 8},
    {CHalynDlg::IDC_FILTERS, Kind::MultiLineEdit, "", 8, 125, 124, 34},
    {-1, Kind::Static, "Exclude filters", 137, 116, 124, 8},
    {CHalynDlg::IDC_EXCLUDE, Kind::MultiLineEdit, "", 136, 126, 124, 34},
    {-1, Kind::Static, "Megabytes per index (1-4000)", 7, 166, 89, 8},
    {CHalynDlg::IDC_MEGABYTES, Kind::RightEdit, "", 99, 164, 40, 14},
    {-1, Kind::Static, "Files to index:", 15, 190, 73, 8},
    {CHalynDlg::IDC_FILES, Kind::ReadOnlyEdit, "", 15, 199, 69, 14},
    {-1, Kind::Static, "Bytes to index", 94, 190, 70, 8},
    {CHalynDlg::IDC_BYTES, Kind::ReadOnlyEdit, "", 94, 199, 69, 14},
    {-1, Kind::Static, "Progress", 15, 218, 312, 8},
    {CHalynDlg::IDC_OVERALL_BAR, Kind::ProgressBar, "", 15, 227, 280, 14},
    {-1, Kind::Static, "Current index progress", 15, 246, 312, 8},
    {CHalynDlg::IDC_CURRENT_BAR, Kind::ProgressBar, "", 15, 256, 280, 14},
    {CHalynDlg::IDC_START, Kind::DefaultButton, "Start Indexing", 271, 13, 65, 35},
    {CHalynDlg::IDC_STOP, Kind::Button, "Stop", 271, 56, 65, 14},
    {CHalynDlg::IDC_RESET, Kind::Button, "Reset", 271, 78, 65, 14},
    {CHalynDlg::ID_HELP, Kind::Button, "Help", 271, 100, 65, 14},
    {-1, Kind::Frame, "", 7, 186, 329, 93},
    {CHalynDlg::IDC_OVERALL_PERCENT, Kind::Static, "--", 299, 229, 25, 8},
    {CHalynDlg::IDC_CURRENT_PERCENT, Kind::Static, "--", 299, 257, 25, 8},
    {-1, Kind::Static, "Elapsed time     ", 189, 190, 62, 8},
    {CHalynDlg::IDC_ELAPSED, Kind::ReadOnlyEdit, "", 188, 199, 51, 14},
    {-1, Kind::Static, "Remaining", 254, 190, 34, 8},
    {CHalynDlg::IDC_REMAINING, Kind::ReadOnlyEdit, "", 254, 199, 51, 14},
    {CHalynDlg::IDC_DEBUG_LOG, Kind::CheckBox, "Create diagnostic log", 251, 167, 80, 10},
};

// The client size in dialog units; it covers the furthest control, e.g. the frame ends at 7 + 329
// = 336 across and 186 + 93 = 279 down.
constexpr int kDialogWidth = 343;
constexpr int kDialogHeight = 286;

// A multi-line edit hands its text over with CR LF line ends, as the
// classic edit control does; the widget itself works with LF.
QString ToFieldText(const QString& widgetText) {
    QString text = widgetText;
    // CR LF is folded to LF first so it does not become CR CR LF: "a\r\nb\nc" becomes "a\nb\nc",
    // then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text;
}
// Only CR LF pairs are folded back; a lone CR is left as it is.
QString ToWidgetText(const QString& fieldText) {
    QString text = fieldText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Copies the exchanged fields, as UTF-8, and the entry texts into a settings record;
// indexerThreads is not set here, and OnStart sets it separately.
JobSettings SettingsFrom(const CHalynDlg& dlg, const DStringList& entries) {
    JobSettings s;
    s.entries = entries.ToVector();
    s.filenameFilters = ToUtf8String(dlg.m_FilenameFilters);
    s.excludeFilters = ToUtf8String(dlg.m_ExcludeFilters);
    s.outputPath = ToUtf8String(dlg.m_OutputPath);
    s.collectionName = ToUtf8String(dlg.m_CollectionName);
    s.megabytesPerIndex = dlg.m_MegabytesPerIndex;
    s.debugLogging = dlg.m_DebugLogging;
    return s;
}

}  // namespace

CHalynDlg::CHalynDlg(WendrakeApp& settings, AppProfile& profile, DialogServices& services,
                     DDebugLog& log, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ProgramPath(QString::fromStdString(SystemInfo::ExecutablePath())),
      settings_(settings),
      profile_(profile),
      services_(services),
      log_(log),
      help_(services) {
    m_Icon = QIcon(QStringLiteral(":/halyn/halyn.png"));

    // The saved values fill the fields before any control exists; OnInitDialog later hands them to
    // the controls with UpdateData(false).
    JobSettings saved = JobSettings::Load(profile_);
    m_FilenameFilters = Utf8ToQString(saved.filenameFilters);
    m_ExcludeFilters = Utf8ToQString(saved.excludeFilters);
    m_OutputPath = Utf8ToQString(saved.outputPath);
    m_CollectionName = Utf8ToQString(saved.collectionName);
    m_MegabytesPerIndex = saved.megabytesPerIndex;
    // Any nonzero saved value becomes 1, so the field holds only 0 or 1.
    m_DebugLogging = saved.debugLogging != 0 ? 1 : 0;

    // The job gets the settings object before anything can start it.
    m_Job.Settings = &settings_;
    // Must come before OnInitDialog, whose data exchange and list calls go through the widget
    // pointers that BuildControls fills in.
    BuildControls();
    OnInitDialog();
}

CHalynDlg::~CHalynDlg() {
    // The job lives inside the dialog: it must not go while its worker
    // still runs, whatever way the dialog is taken down.
    if (running_) StopAndWait();
    // The help session opened by the first Help is closed with the cookie it returned; a zero
    // cookie means Help was never opened.
    if (helpCookie_ != 0) help_.Call(nullptr, QString(), HtmlHelp::kUninitialize, helpCookie_);
}

void CHalynDlg::BuildControls() {
    setWindowTitle(QStringLiteral("Zerivoza Redaded"));
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);
    DialogUtilities::DialogUnits units(font);
    // Every text of the template must show whole in this font.
    const QFontMetrics metrics(font);
    // A check box's text begins after its indicator and a spacing, so both are added to its text
    // width.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    // First pass: the pixel width of each static, check box and button text, plus a small margin,
    // goes to Fit with the row's width before any control is placed, so the dialog size and every
    // rectangle below use the scale these fits leave.
    for (const ControlTemplate& t : kTemplate) {
        const int text = metrics.horizontalAdvance(QString::fromUtf8(t.text).trimmed());
        if (t.kind == Kind::Static) units.Fit(text + 2, t.width);
        if (t.kind == Kind::CheckBox) units.Fit(text + indicator + 2, t.width);
        if (t.kind == Kind::Button || t.kind == Kind::DefaultButton) units.Fit(text + 8, t.width);
    }
    // Kept for Units(), after all the fits.
    units_ = units;
    setFixedSize(units.X(kDialogWidth), units.Y(kDialogHeight));

    QFrame* frame = nullptr;
    // Second pass: widgets are created in template order, which also becomes their default tab
    // order; the pointers the rest of the dialog needs are picked out by id.
    for (const ControlTemplate& t : kTemplate) {
        QWidget* control = nullptr;
        const QString text = QString::fromUtf8(t.text);
        switch (t.kind) {
            case Kind::Static: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                control = label;
                if (t.id == IDC_OVERALL_PERCENT) m_OverallPercent = label;
                if (t.id == IDC_CURRENT_PERCENT) m_CurrentPercent = label;
                break;
            }
            case Kind::Edit:
            case Kind::RightEdit:
            case Kind::ReadOnlyEdit: {
                auto* edit = new QLineEdit(this);
                if (t.kind != Kind::Edit) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (t.kind == Kind::ReadOnlyEdit) edit->setReadOnly(true);
                control = edit;
                if (t.id == IDC_COLLECTION) collectionEdit_ = edit;
                if (t.id == IDC_OUTPUT_PATH) outputPathEdit_ = edit;
                if (t.id == IDC_MEGABYTES) megabytesEdit_ = edit;
                if (t.id == IDC_ELAPSED) m_Elapsed = edit;
                if (t.id == IDC_REMAINING) m_Remaining = edit;
                break;
            }
            case Kind::MultiLineEdit: {
                auto* edit = new QPlainTextEdit(this);
                edit->setTabChangesFocus(true);
                control = edit;
                if (t.id == IDC_FILTERS) filtersEdit_ = edit;
                if (t.id == IDC_EXCLUDE) excludeEdit_ = edit;
                break;
            }
            case Kind::Button:
            case Kind::DefaultButton: {
                auto* button = new QPushButton(text, this);
                // With autoDefault off, a button that takes the focus does not become the default,
                // so Enter still goes to the one DefaultButton, Start Indexing.
                button->setAutoDefault(false);
                if (t.kind == Kind::DefaultButton) button->setDefault(true);
                control = button;
                const int id = t.id;
                // Every button reaches OnCommand with its template id.
                connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
                if (id == IDC_START) m_Start = button;
                if (id == IDC_STOP) m_Stop = button;
                if (id == IDC_RESET) m_Reset = button;
                break;
            }
            case Kind::ListBox:
                // The template's one list-box row becomes the folder list; the add, remove and
                // clear ids are handed to the list through OnCommand.
                m_WhatToIndex = new CWhatToIndexList(this, services_, profile_);
                control = m_WhatToIndex;
                break;
            case Kind::ProgressBar: {
                auto* bar = new QProgressBar(this);
                bar->setTextVisible(false);
                control = bar;
                if (t.id == IDC_OVERALL_BAR) m_OverallProgress = bar;
                if (t.id == IDC_CURRENT_BAR) m_CurrentProgress = bar;
                break;
            }
            case Kind::Frame:
                frame = new QFrame(this);
                frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
                // Only a border: the fields inside it stay clickable.
                frame->setAttribute(Qt::WA_TransparentForMouseEvents);
                control = frame;
                break;
            case Kind::CheckBox:
                debugLogBox_ = new QCheckBox(text, this);
                control = debugLogBox_;
                break;
        }
        // Rows with an id also get it as the "controlId" property and as the object name, e.g.
        // "ctl1000" for the output path.
        control->setGeometry(units.Rect(t.x, t.y, t.width, t.height));
        if (t.id != -1) {
            control->setProperty("controlId", t.id);
            control->setObjectName(QStringLiteral("ctl%1").arg(t.id));
        }
    }
    // Created after most of the fields it surrounds, the frame would lie above them; lowering it
    // puts it beneath every sibling.
    if (frame != nullptr) frame->lower();
    // The guard stops the sync while UpdateData(false) fills this edit; otherwise it would run
    // UpdateData(true) in the middle of that exchange.
    connect(outputPathEdit_, &QLineEdit::textChanged, this, [this] {
        if (!exchanging_) SyncOutputPath();
    });
}

void CHalynDlg::OnInitDialog() {
    // This fill runs with the sync held off, so SyncOutputPath is called at the end, once the list
    // and the bars are ready.
    UpdateData(false);
    // Nothing is running yet, so Stop starts disabled.
    m_Stop->setEnabled(false);
    // There is no system menu to extend here; the About item goes on the
    // dialog's own context menu (contextMenuEvent).
    setWindowIcon(m_Icon);

    m_WhatToIndex->EnableContextMenu();
    m_WhatToIndex->SetAllowWebSites(0);
    m_WhatToIndex->DragAcceptFiles(true);

    // The folder list is saved as one string apart from the other fields and is split into entries
    // by JobSettings::SplitEntries.
    const std::string saved =
        profile_.GetProfileStringW(kJobSettingsSection, u"FoldersToIndex", u"").ToUtf8().str();
    DStringList texts;
    for (const std::string& token : JobSettings::SplitEntries(saved)) texts.Add(token);
    m_WhatToIndex->LoadFromTexts(texts);

    // RefreshProgress sets both bars from percent values.
    m_OverallProgress->setRange(0, 100);
    m_CurrentProgress->setRange(0, 100);
    SyncOutputPath();
}

QWidget* CHalynDlg::GetDlgItem(int id) const {
    return DialogUtilities::GetDlgItem(this, id);
}

bool CHalynDlg::UpdateData(bool save) {
    exchanging_ = true;
    bool ok = true;
    if (save) {
        m_ExcludeFilters = ToFieldText(excludeEdit_->toPlainText());
        m_FilenameFilters = ToFieldText(filtersEdit_->toPlainText());
        m_OutputPath = outputPathEdit_->text();
        m_CollectionName = collectionEdit_->text();
        uint32_t megabytes = 0;
        std::string refusal;
        // On a refused value, the text fields have already been copied, but m_MegabytesPerIndex
        // and m_DebugLogging keep their old values.
        if (JobSettings::ParseMegabytes(ToUtf8String(megabytesEdit_->text()), megabytes, refusal)) {
            m_MegabytesPerIndex = megabytes;
            m_DebugLogging = debugLogBox_->isChecked() ? 1 : 0;
        } else {
            ok = false;
            exchanging_ = false;
            services_.ShowMessage(this, ToQString(profile_.ApplicationName()),
                                  QString::fromUtf8(refusal.c_str()));
            // The focus goes back with the text selected, so typing replaces the refused value.
            megabytesEdit_->setFocus(Qt::OtherFocusReason);
            megabytesEdit_->selectAll();
        }
    } else {
        excludeEdit_->setPlainText(ToWidgetText(m_ExcludeFilters));
        filtersEdit_->setPlainText(ToWidgetText(m_FilenameFilters));
        outputPathEdit_->setText(m_OutputPath);
        collectionEdit_->setText(m_CollectionName);
        megabytesEdit_->setText(QString::number(m_MegabytesPerIndex));
        debugLogBox_->setChecked(m_DebugLogging != 0);
    }
    exchanging_ = false;
    return ok;
}

// Routes button clicks by template id; the list's three ids go to the list, and any other id is
// ignored.
void CHalynDlg::OnCommand(int id) {
    switch (id) {
        case IDC_START:
            OnStart();
            break;
        case IDC_STOP:
            OnStop();
            break;
        case IDC_RESET:
            OnReset();
            break;
        case IDC_BROWSE:
            OnBrowse();
            break;
        case ID_HELP:
            OnHelp();
            break;
        case IDC_LIST_ADD:
        case IDC_LIST_REMOVE:
        case IDC_LIST_CLEAR:
            m_WhatToIndex->OnCommand(id);
            break;
        default:
            break;
    }
}

void CHalynDlg::SyncOutputPath() {
    // This also reads every control into the fields, so the collection name used below is whatever
    // is typed at the moment.
    UpdateData(true);
    // The job's state belongs to the worker while it runs; the new folder's
    // state is read when the job is next started.
    if (running_) return;
    m_Job.CollectionName = ToDWString(m_CollectionName);
    m_Job.IndexFolder = ToDWString(m_OutputPath);
    // Loads the saved state for this collection and folder, which RefreshProgress then shows.
    m_Job.ReadState();
    RefreshProgress();
    // Built indexes make a job worth resetting even before they add up to
    // one percent of it.
    m_Reset->setEnabled(m_Job.GetPercentDone() > 0 || m_Job.NextIndex > 0);
}

bool CHalynDlg::SaveSettings() {
    const bool ok = UpdateData(true);
    m_WhatToIndex->SaveToTexts(m_EntryTexts);
    // The profile is written even when UpdateData refused the megabytes value; the old value is
    // saved then, and the false result makes OnStart give up.
    SettingsFrom(*this, m_EntryTexts).Save(profile_);
    return ok;
}

void CHalynDlg::OnStart() {
    if (running_) return;
    if (!SaveSettings()) return;
    // The diagnostic log is opened only when the check box was ticked at this start.
    if (m_DebugLogging != 0) JobStarter::OpenDiagnosticLog(log_, settings_);

    // Prepare reads the state afresh under the collection's lock: what the
    // dialog read for display may be stale, or belong to another collection
    // name typed since.
    std::string refusal;
    // SaveSettings has just filled m_EntryTexts, so the job gets the same entries that were saved.
    JobSettings settings = SettingsFrom(*this, m_EntryTexts);
    // No field of the dialog: the saved profile value alone caps the threads.
    settings.indexerThreads = JobSettings::Load(profile_).indexerThreads;
    const int32_t refused =
        JobStarter::Prepare(m_Job, settings, m_DebugLogging != 0, false, refusal);
    // After a refusal, the display shows whatever state Prepare left in the job.
    if (refused != 0) {
        ShowRefusal(refused, refusal);
        RefreshProgress();
        return;
    }

    // The buttons switch to their running state first and switch back if the worker cannot start;
    // running_ and the timer are set only for a worker that started.
    EnableButtons(true);
    SystemInfo::DebugOutput("Starting Thread\r\n");
    if (m_Job.StartThread() != 0) {
        EnableButtons(false);
        ShowError(QStringLiteral("The indexing thread could not be started."));
        return;
    }
    running_ = true;
    // timerEvent checks events against this id; OnCompletion kills the timer and sets the id back
    // to 0.
    m_TimerId = startTimer(kProgressTimerPeriodMs);
}

void CHalynDlg::timerEvent(QTimerEvent* event) {
    SystemInfo::DebugOutput("OnTimer\r\n");
    QDialog::timerEvent(event);
    // Events from other timers, or one arriving after OnCompletion has cleared the id, are
    // ignored.
    if (m_TimerId == 0 || event->timerId() != m_TimerId) return;
    RefreshProgress();
    // The worker sets Finished, and this thread only polls it, so completion is noticed up to one
    // timer period late.
    if (m_Job.Finished != 0) {
        SystemInfo::DebugOutput("OnTimer -- Done\r\n");
        OnCompletion(true);
    }
}

void CHalynDlg::OnStop() {
    SystemInfo::DebugOutput("OnStop\r\n");
    if (!running_) return;
    // Blocks the user-interface thread until the worker ends; the display is then refreshed once
    // more before the outcome is reported.
    StopAndWait();
    RefreshProgress();
    OnCompletion(true);
}

void CHalynDlg::StopAndWait() {
    m_Job.RequestStop();
    while (m_Job.Finished == 0) {
        SystemInfo::DebugOutput("OnStop -- waiting for stop\r\n");
        // Each look sleeps 250 ms on the user-interface thread, so the window does not respond
        // until the worker has stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // A worker that was only just starting clears the request it had
        // not yet seen; asking again at every look makes sure it is heard.
        m_Job.RequestStop();
    }
}

void CHalynDlg::OnCompletion(bool report) {
    // Reached from the timer, Stop or done; resetting the id means a later call skips killTimer.
    if (m_TimerId != 0) killTimer(m_TimerId);
    m_TimerId = 0;
    running_ = false;
    EnableButtons(false);
    Log("Indexing complete");
    // With report false, as when the dialog is closing, the buttons are reset but no message box
    // appears.
    if (!report) return;
    // Each of the three outcomes gets its own box; Failed shows the job's own error text.
    switch (JobStarter::OutcomeOf(m_Job)) {
        case JobStarter::Outcome::Cancelled:
            ShowMessage(JobMessages::kCancelled.id, JobMessages::kCancelled.fallback);
            break;
        case JobStarter::Outcome::Failed:
            ShowError(ToQString(m_Job.ErrorText));
            break;
        case JobStarter::Outcome::Complete:
            ShowMessage(JobMessages::kComplete.id, JobMessages::kComplete.fallback);
            break;
    }
}

// Reset follows Start: it is disabled during a run and enabled again afterwards, whatever
// SyncOutputPath set before.
void CHalynDlg::EnableButtons(bool running) {
    m_Stop->setEnabled(running);
    m_Start->setEnabled(!running);
    m_Reset->setEnabled(!running);
}

void CHalynDlg::RefreshProgress() {
    // The overall bar shows percentDone while its label shows the finer perMilleDone; the current
    // bar and its label share currentIndex.
    const ProgressSnapshot s = ProgressDisplay::Take(m_Job);
    DialogUtilities::SetDialogNumber(this, IDC_FILES, s.files);
    DialogUtilities::SetDialogTextUtf8(this, IDC_BYTES,
                                       ProgressDisplay::BytesText(s.bytes).c_str());
    m_OverallProgress->setValue(s.percentDone);
    m_OverallPercent->setText(Utf8ToQString(ProgressDisplay::PerMilleText(s.perMilleDone)));
    m_CurrentProgress->setValue(s.currentIndex);
    m_CurrentPercent->setText(Utf8ToQString(ProgressDisplay::PercentText(s.currentIndex)));
    m_Elapsed->setText(Utf8ToQString(ProgressDisplay::TimeText(s.elapsedSeconds)));
    m_Remaining->setText(Utf8ToQString(ProgressDisplay::TimeText(s.remainingSeconds)));
}

void CHalynDlg::OnReset() {
    if (running_) return;
    // Without an output folder there is nowhere to keep a state: writing it
    // (or its lock) would drop stray files into the current folder.
    if (m_Job.IndexFolder.view().empty()) {
        m_Job.Reset();
    } else {
        std::string refusal;
        // Works on the folder's saved state; only a positive refusal id brings up a message.
        const int32_t refused = JobStarter::ResetCollection(m_Job, refusal);
        if (refused > 0) ShowRefusal(refused, refusal);
    }
    // In both branches the display then shows the reset job.
    RefreshProgress();
}

void CHalynDlg::ShowRefusal(int32_t id, const std::string& refusal) {
    // The string table's own messages stand as they are; the others say
    // what they concern (the lock file, what differs, which entry).
    if (StringTable::Load(id)[0] != '\0') {
        ShowMessage(id, refusal.c_str());
    } else {
        services_.ShowMessage(this, ToQString(profile_.ApplicationName()), Utf8ToQString(refusal));
    }
}

void CHalynDlg::OnBrowse() {
    const QString current = outputPathEdit_->text();
    // The chooser's own title keeps its remembered folder apart from other choosers; the current
    // path, when there is one, replaces it as the start.
    CDirectoryBrowser browser(parentWidget(), DWString(u"Select Output Folder"), DWString(),
                              profile_, services_);
    if (!current.isEmpty()) browser.InitialFolder = ToDWString(current);
    // 1 is CDirectoryBrowser::kOk.
    if (browser.Browse() != 1) return;
    const QString chosen = ToQString(browser.SelectedFolder);
    if (chosen.isEmpty() || chosen == current) return;
    outputPathEdit_->setText(chosen);  // runs the synchronisation
}

QString CHalynDlg::HelpFilePath() const {
    // The help pages lie in "help" inside the parent of the program's
    // folder: build/help beside build/bin, or a relocated tree. An install
    // under a prefix keeps them in share/halyn/help below that parent.
    QString path = ProgramPath;
    // Two cuts remove the file name and its folder: "/opt/x/bin/halyn" becomes "/opt/x/bin", then
    // "/opt/x". A separator at position 0 is never cut, so "/halyn" stays whole.
    for (int i = 0; i < 2; ++i) {
        const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
        if (cut > 0) path.truncate(cut);
    }
    const std::string parent = ToUtf8String(path);
    const std::vector<std::vector<const char*>> places = {{"help", "halyn.htm"},
                                                          {"share", "halyn", "help", "halyn.htm"}};
    // The first candidate that exists wins, "help/halyn.htm" before "share/halyn/help/halyn.htm".
    for (const auto& place : places) {
        std::string candidate = parent;
        for (const char* name : place) candidate = JoinPath(candidate, name);
        if (SystemUtilities::FileExists(candidate.c_str())) return Utf8ToQString(candidate);
    }
    return QString();
}

void CHalynDlg::OnHelp() {
    const QString file = HelpFilePath();
    // When no help page is found, Help does nothing.
    if (file.isEmpty()) return;
    // The session is initialised once per dialog, and its cookie is kept for the destructor.
    if (helpCookie_ == 0) helpCookie_ = help_.Call(nullptr, file, HtmlHelp::kInitialize, 0);
    help_.Call(nullptr, file, HtmlHelp::kDisplayTopic, 0);
}

void CHalynDlg::OnSysCommand(int id) {
    // The low four bits are masked off, as system-command ids have them, so any id from 16 to 31
    // opens the About box.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CHalynDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The item's text is string 101; when the table has no such string, no menu appears.
    const QString about = QString::fromUtf8(StringTable::Load(101));
    if (about.isEmpty()) return;
    QMenu menu(this);
    menu.addAction(about, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    menu.exec(event->globalPos());
}

void CHalynDlg::ShowMessage(int id, const char* fallback) {
    QString text = QString::fromUtf8(StringTable::Load(id));
    // The fallback is used only when the table's string is empty and the fallback itself is not.
    if (text.isEmpty() && fallback != nullptr && *fallback != '\0')
        text = QString::fromUtf8(fallback);
    services_.ShowMessage(this, ToQString(profile_.ApplicationName()), text);
}

void CHalynDlg::ShowError(const QString& text) {
    // Errors carry a fixed caption instead of the profile's application name.
    services_.ShowMessage(this, QStringLiteral("Wendrake Halyn"), text);
}

void CHalynDlg::WatchStopSignal() {
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        // Checked every 250 ms; nothing happens until a stop has been requested.
        if (!StopSignal::Requested()) return;
        // A menu or message box open over the dialog would keep the program
        // waiting for a click; they go first.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // Modal windows other than this dialog, such as the About box, are closed too, so their
        // own event loops return.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != this && window->isVisible() && window->isModal()) window->close();
        }
        // reject goes through done, which stops a running job before the dialog closes.
        reject();
    });
    watch->start(250);
}

void CHalynDlg::done(int result) {
    // Closing while the job runs stops it as Stop does and waits, so the
    // state file is left consistent and no indexer outlives the dialog.
    if (running_) {
        SystemInfo::DebugOutput("OnStop\r\n");
        StopAndWait();
        RefreshProgress();
        // report is false: no outcome box appears while the dialog is closing.
        OnCompletion(false);
    }
    QDialog::done(result);
}
