// CHalynApp: the application object. Its start-up initialises the process's
// settings object, fixes where the user's profile lives (the registry key
// "Wendrake Corp." and the program's own name), and runs the main dialog
// modally; when the dialog closes, the program ends. One global instance,
// made after the settings object and before the diagnostic log (main.cpp).
// User-interface thread only.
#pragma once

#include <memory>

#include "environment/AppProfile.h"

class DDebugLog;
class DialogServices;
class WendrakeApp;

class CHalynApp {
  public:
    CHalynApp();
    ~CHalynApp();
    CHalynApp(const CHalynApp&) = delete;
    CHalynApp& operator=(const CHalynApp&) = delete;

    // The whole run: Qt, the settings object's init, the profile key, the
    // modal dialog. Returns the process's exit code.
    int InitInstance(int argc, char** argv, WendrakeApp& settings, DDebugLog& log);

    // The profile store the dialogs read and write; valid during the run.
    AppProfile& Profile() { return profile_; }

  private:
    AppProfile profile_;
};
