// DialogFixture: what the dialog's tests share: hives, data and settings
// folders of the test's own, the process's settings object and log, and a
// DialogServices that records what would have been shown and answers the
// choosers as the test tells it, so no test blocks on a modal box.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/DialogServices.h"
#include "environment/AppProfile.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "tests/support/TempDir.h"

struct ShownMessage {
    QString caption;
    QString text;
};

class RecordingServices : public DialogServices {
  public:
    void ShowMessage(QWidget* /*owner*/, const QString& caption, const QString& text) override {
        messages.push_back({caption, text});
        if (onMessage) onMessage();
    }
    bool ChooseFolder(QWidget* /*owner*/, const QString& title, const QString& initialFolder,
                      QString& chosen) override {
        folderTitles.push_back(title);
        folderStarts.push_back(initialFolder);
        if (folderAnswer.isEmpty()) return false;
        chosen = folderAnswer;
        return true;
    }
    bool ChooseFiles(QWidget* /*owner*/, QStringList& files) override {
        if (filesAnswer.isEmpty()) return false;
        files = filesAnswer;
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return openSucceeds;
    }

    QString LastText() const { return messages.empty() ? QString() : messages.back().text; }

    std::vector<ShownMessage> messages;
    std::function<void()> onMessage;
    std::vector<QString> folderTitles;
    std::vector<QString> folderStarts;
    QString folderAnswer;  // empty: the chooser is cancelled
    QStringList filesAnswer;
    std::vector<QUrl> opened;
    bool openSucceeds = true;
};

class DialogFixture : public ::testing::Test {
  protected:
    DialogFixture() {
        setenv("WENDRAKE_USER_HIVE", UserHive().c_str(), 1);
        setenv("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        settings.init();
    }

    std::string UserHive() const { return dir.file("user.reg"); }

    // Lets the dialog's timers and events run until the condition holds;
    // false after a minute, so a broken build fails instead of hanging.
    static bool PumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TempDir dir;
    WendrakeApp settings{u"ZerivozaRedaded"};
    AppProfile profile{u"Wendrake Corp.", u"ZerivozaRedaded"};
    DDebugLog log;
    RecordingServices services;
};
