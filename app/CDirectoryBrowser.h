// CDirectoryBrowser: the folder chooser that remembers the last folder
// chosen for each title in the application's profile (section
// "DirectoryBrowser", entry = title) and starts there, or at a folder the
// caller gives. The chooser itself is DialogServices::ChooseFolder. Built by
// its caller for one Browse (or a few) on the user-interface thread.
#pragma once

#include "foundation/DWString.h"

class AppProfile;
class DialogServices;
class QWidget;

class CDirectoryBrowser {
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // A blank title becomes the owner's caption when there is an owner with
    // a caption that is not blank, and "Select Folder" otherwise. An empty
    // initial folder becomes the one remembered for the title.
    CDirectoryBrowser(QWidget* owner, const DWString& title, const DWString& initialFolder,
                      AppProfile& profile, DialogServices& services);

    // Shows the chooser at InitialFolder. kOk when the user confirmed a
    // folder: it becomes SelectedFolder and is remembered for the title.
    // kCancel otherwise, with SelectedFolder and the profile unchanged.
    int Browse();

    DWString SelectedFolder;  // the result of the last successful Browse
    DWString InitialFolder;   // the caller may change it before Browse
    DWString Title;           // the chooser's title and the profile entry

  private:
    QWidget* owner_;
    AppProfile& profile_;
    DialogServices& services_;
};
