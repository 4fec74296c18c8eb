// DialogFixture: what the main dialog's tests share: hives, data and
// settings folders of the test's own, the process's settings object and
// log, and the fake desktop services, so no test blocks on a modal box.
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

#include "environment/AppProfile.h"
#include "environment/WendrakeApp.h"
#include "foundation/DDebugLog.h"
#include "tests/app/FakeDialogServices.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

class DialogFixture : public ::testing::Test {
  protected:
    DialogFixture() {
        setenv("WENDRAKE_USER_HIVE", UserHive().c_str(), 1);
        setenv("WENDRAKE_MACHINE_HIVE", dir.file("machine.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        // A private folder of the test's own, so the diagnostic log never
        // lands in whatever folder the tests run from.
        dir.write("machine.reg",
                  "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Wendrake Corp.\\Wendrake\\Settings]\r\n"
                  "\"PrivateDir\"=\"%%AppData%%/Wendrake\"\r\n");
        settings.init();
    }

    std::string UserHive() const { return dir.file("user.reg"); }

    // Lets the dialog's timers and events run until the condition holds,
    // within the tests' wait limit.
    static bool PumpUntil(const std::function<bool()>& condition) {
        return Eventually(condition, kPatience, [] {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }

    TempDir dir;
    WendrakeApp settings{u"ZerivozaRedaded"};
    AppProfile profile{u"Wendrake Corp.", u"ZerivozaRedaded"};
    DDebugLog log;
    FakeDialogServices services;
};
