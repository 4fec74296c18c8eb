#include "app/CHalynApp.h"

#include <QApplication>
#include <QIcon>

#include "app/CHalynDlg.h"
#include "app/DialogServices.h"
#include "app/QtText.h"
#include "environment/WendrakeApp.h"
#include "platform/StopSignal.h"
#include "platform/SystemInfo.h"

namespace {

// The application's name is the program file's base name, as the profile
// path and the message boxes' caption use it.
DWString ProgramBaseName() {
    std::string path = SystemInfo::ExecutablePath();
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > 0) path.erase(dot);
    if (path.empty()) path = "ZerivozaRedaded";
    return DWString(path.c_str(), static_cast<int32_t>(path.size()));
}

}  // namespace

CHalynApp::CHalynApp() : profile_(u"", u"ZerivozaRedaded") {}

CHalynApp::~CHalynApp() = default;

int CHalynApp::InitInstance(int argc, char** argv, WendrakeApp& settings, DDebugLog& log) {
    QApplication qt(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/halyn/halyn.png")));
    // A terminal's Ctrl-C or a SIGTERM closes the dialog as its close box
    // does, so a running job is stopped cleanly rather than cut off.
    StopSignal::Install();

    settings.init();
    profile_ = AppProfile(u"", ProgramBaseName().c_str());
    profile_.SetRegistryKey(u"Wendrake Corp.");
    QApplication::setApplicationName(ToQString(profile_.ApplicationName()));

    DialogServices services;
    CHalynDlg dialog(settings, profile_, services, log);
    dialog.WatchStopSignal();
    dialog.exec();
    return 0;
}
