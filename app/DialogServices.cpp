#include "app/DialogServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

#include "app/QtText.h"
#include "platform/FileSystem.h"

namespace {

// The folder chooser with a status line that names the folder under the
// selection, so the whole path is visible while only the last component
// is highlighted in the list. A native dialog never shows this widget, so
// the line is only added when Qt's own dialog is shown.
class FolderDialog : public QFileDialog {
  public:
    FolderDialog(QWidget* owner, const QString& title, const QString& initialFolder)
        : QFileDialog(owner, title, initialFolder) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusText"));
        status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        status_->hide();
        ShowStatus(initialFolder.isEmpty() ? directory().absolutePath() : initialFolder);
        connect(this, &QFileDialog::currentChanged, this, &FolderDialog::ShowStatus);
        connect(this, &QFileDialog::directoryEntered, this, &FolderDialog::ShowStatus);
    }

  protected:
    void showEvent(QShowEvent* event) override {
        if (auto* grid = qobject_cast<QGridLayout*>(layout());
            grid != nullptr && grid->indexOf(status_) < 0) {
            grid->addWidget(status_, grid->rowCount(), 0, 1, grid->columnCount());
            status_->show();
        }
        QFileDialog::showEvent(event);
    }

  private:
    // Selections that are not folders of the file system leave the line as
    // it was.
    void ShowStatus(const QString& path) {
        if (!path.isEmpty() && FileSystem::IsFolder(ToUtf8String(path).c_str())) {
            status_->setText(path);
        }
    }

    QLabel* status_;
};

}  // namespace

DialogServices::~DialogServices() = default;

void DialogServices::ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool DialogServices::ChooseFolder(QWidget* owner, const QString& title,
                                  const QString& initialFolder, QString& chosen) {
    FolderDialog dialog(owner, title, initialFolder);
    if (dialog.exec() != QDialog::Accepted) return false;
    QString folder = dialog.selectedFiles().value(0);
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

bool DialogServices::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
