// FakeDialogServices and ScopedHives: what the tests of the what-to-index
// list, the add-file dialog and the folder browser share. The fake records
// every message and chooser request and answers the choosers as the test
// tells it, so nothing modal is ever shown; ScopedHives points the profile
// store at hive files in the test's own folder for the test's length.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "tests/support/TempDir.h"

class FakeDialogServices : public DialogServices {
  public:
    struct Message {
        QWidget* owner;
        QString caption;
        QString text;
    };
    struct FolderRequest {
        QWidget* owner;
        QString title;
        QString initialFolder;
    };

    void ShowMessage(QWidget* owner, const QString& caption, const QString& text) override {
        messages.push_back({owner, caption, text});
    }
    bool ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                      QString& chosen) override {
        folderRequests.push_back({owner, title, initialFolder});
        if (!folderAnswer) return false;
        chosen = *folderAnswer;
        return true;
    }
    bool ChooseFiles(QWidget* owner, QStringList& files) override {
        fileOwners.push_back(owner);
        if (!filesAnswer) return false;
        files = *filesAnswer;
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return openSucceeds;
    }

    QString LastText() const { return messages.empty() ? QString() : messages.back().text; }

    std::vector<Message> messages;
    std::vector<FolderRequest> folderRequests;
    std::vector<QWidget*> fileOwners;
    std::vector<QUrl> opened;
    bool openSucceeds = true;                // false: no browser could be asked
    std::optional<QString> folderAnswer;     // none: the chooser is cancelled
    std::optional<QStringList> filesAnswer;  // none: the chooser is cancelled
};

class ScopedHives {
  public:
    explicit ScopedHives(const TempDir& dir) {
        Set("WENDRAKE_USER_HIVE", dir.file("user.reg"));
        Set("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg"));
    }
    ~ScopedHives() {
        for (const Saved& saved : saved_) {
            if (saved.had)
                setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                unsetenv(saved.name.c_str());
        }
    }
    ScopedHives(const ScopedHives&) = delete;
    ScopedHives& operator=(const ScopedHives&) = delete;

  private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old != nullptr, old ? old : ""});
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<Saved> saved_;
};
