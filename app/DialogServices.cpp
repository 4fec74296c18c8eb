#include "app/DialogServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

DialogServices::~DialogServices() = default;

void DialogServices::ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool DialogServices::ChooseFolder(QWidget* owner, const QString& title,
                                  const QString& initialFolder, QString& chosen) {
    QString folder = QFileDialog::getExistingDirectory(owner, title, initialFolder,
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return false;
    chosen = folder;
    return true;
}

bool DialogServices::ChooseFiles(QWidget* owner, QStringList& files) {
    QStringList chosen = QFileDialog::getOpenFileNames(owner, QString(), QString(), "(*.*) (*)");
    if (chosen.isEmpty()) return false;
    files = chosen;
    return true;
}

bool DialogServices::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
