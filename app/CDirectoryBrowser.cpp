/*
 * Wraps DialogServices::ChooseFolder with a memory kept in the profile. The constructor settles
 * the title and, when no folder is given, reads the folder last chosen under that title. Browse
 * shows the chooser and, on success, writes the choice back under the same title.
 */
#include "app/CDirectoryBrowser.h"

#include <QWidget>

#include "app/DialogServices.h"
#include "app/QtText.h"
#include "environment/AppProfile.h"

namespace {

constexpr const char16_t* kSection = u"DirectoryBrowser";

}  // namespace

CDirectoryBrowser::CDirectoryBrowser(QWidget* owner, const DWString& title,
                                     const DWString& initialFolder, AppProfile& profile,
                                     DialogServices& services)
    : SelectedFolder(u""),
      InitialFolder(initialFolder),
      Title(title),
      owner_(owner),
      profile_(profile),
      services_(services) {
    if (Title.IsBlank()) {
        DWString caption = owner ? ToDWString(owner->windowTitle()) : DWString(u"");
        // The caption is also the profile entry's name, so a blank one would
        // share its remembered folder with every other blank title.
        Title = caption.IsBlank() ? DWString(u"Select Folder") : caption;
    }
    if (InitialFolder.IsEmpty()) {
        // Read only after the title is settled, so the entry read here is the same one Browse
        // later writes.
        InitialFolder = profile_.GetProfileStringW(kSection, Title.c_str(), u"");
    }
}

int CDirectoryBrowser::Browse() {
    QString chosen;
    if (!services_.ChooseFolder(owner_, ToQString(Title), ToQString(InitialFolder), chosen)) {
        return kCancel;
    }
    // A confirmed but empty answer counts as a cancel, so an empty folder is never remembered.
    if (chosen.isEmpty()) return kCancel;
    SelectedFolder = ToDWString(chosen);
    profile_.WriteProfileStringW(kSection, Title.c_str(), SelectedFolder.c_str());
    return kOk;
}
