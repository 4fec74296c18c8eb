#include "app/DialogServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/QtText.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

namespace {

// The folder chooser's status line names the folder under the selection:
// the starting folder at first, then each folder the dialog reports, while
// files leave it unchanged.
TEST(DialogServicesFolderChooser, ShowsTheFolderUnderTheSelection) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("start"));
    std::filesystem::create_directories(dir.file("other"));
    std::string file = dir.write("file.txt", "text");
    const QString start = Utf8ToQString(dir.file("start"));
    const QString other = Utf8ToQString(dir.file("other"));

    QString atOpen, afterFolder, afterFile;
    bool seen = false;
    // Looks for the dialog once the modal loop runs, again every few
    // milliseconds until it shows, within the tests' wait limit; after that
    // any file dialog there is closed, so the test fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::function<void()> inspect = [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) {
                dialog = found;
            }
        }
        if (dialog == nullptr) {
            if (std::chrono::steady_clock::now() < deadline) {
                QTimer::singleShot(5, inspect);
                return;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(widget)) found->reject();
            }
            return;
        }
        if (auto* status = dialog->findChild<QLabel*>(QStringLiteral("statusText"))) {
            seen = status->isVisible();
            atOpen = status->text();
            emit dialog->currentChanged(other);
            afterFolder = status->text();
            emit dialog->currentChanged(Utf8ToQString(file));
            afterFile = status->text();
        }
        dialog->reject();
    };
    QTimer::singleShot(0, inspect);

    DialogServices services;
    QString chosen = QStringLiteral("unchanged");
    EXPECT_FALSE(services.ChooseFolder(nullptr, QStringLiteral("Select Folder"), start, chosen));
    EXPECT_EQ(chosen, QStringLiteral("unchanged"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(atOpen, start);
    EXPECT_EQ(afterFolder, other);
    EXPECT_EQ(afterFile, other);
}

}  // namespace
