// DialogServices: the few places where the dialog hands control to the
// user's desktop and waits for an answer: an OK-only message box, the folder
// chooser, the file chooser and opening a help page in the user's browser.
// The dialog and the pieces it owns reach them only through this object, so
// tests replace it with one that records what would have been shown and
// answers as a user would. The default implementation uses Qt's own modal
// dialogs. Owned by whoever builds the main dialog; user-interface thread
// only.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QUrl;

class DialogServices {
  public:
    virtual ~DialogServices();

    // A message box owned by owner, with an OK button only.
    virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text);

    // A folder chooser owned by owner (may be null), titled title and
    // opening at initialFolder when that is not empty. Qt's own dialog shows
    // the folder under the selection in a status line below the buttons
    // (a desktop's native dialog shows what it shows). True with chosen set
    // when the user confirmed a folder of the file system.
    virtual bool ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                              QString& chosen);

    // An open-file chooser owned by owner that lets the user pick several
    // existing files, filter "(*.*)". True with the files' full paths, in
    // the order the dialog gives them, when the user confirmed.
    virtual bool ChooseFiles(QWidget* owner, QStringList& files);

    // Opens a page in the user's browser. False when no browser could be
    // asked to open it.
    virtual bool OpenUrl(const QUrl& url);
};
