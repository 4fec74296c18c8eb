// HtmlHelp: the help viewer. The help is a folder of HTML pages shown in the
// user's browser. The first time the browser cannot be asked to open a page,
// the failure is remembered: that call and every later one return 0 without
// trying again, so a machine without a browser is asked once, not at every
// press of Help. Owned by the main dialog; user-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

class DialogServices;
class QWidget;

class HtmlHelp {
  public:
    // The viewer's commands: show a page, start the viewer (the result is a
    // cookie kept for the end), end it.
    static constexpr int kDisplayTopic = 0;
    static constexpr int kInitialize = 28;
    static constexpr int kUninitialize = 29;

    explicit HtmlHelp(DialogServices& services) : services_(services) {}

    // Runs one command: kDisplayTopic opens file (a page's full path) and
    // gives 1; kInitialize gives a cookie other than 0; kUninitialize gives
    // 1. 0 once the viewer has failed.
    intptr_t Call(QWidget* window, const QString& file, int command, intptr_t data);
    bool HasFailed() const { return failed_; }

  private:
    DialogServices& services_;
    bool failed_ = false;
};
