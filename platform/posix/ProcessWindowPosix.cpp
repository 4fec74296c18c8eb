/*
 * Answers window questions by looking up the ChildState of a child started through Process, either
 * by pid or by window handle. An unknown child, or one without a window, gives 0, false or an
 * empty title.
 */
#include "platform/ProcessWindow.h"
#include "platform/posix/ChildState.h"

ProcessWindow::Handle ProcessWindow::ForProcess(int32_t processId) {
    std::shared_ptr<ChildState> child = ChildState::FindProcess(static_cast<pid_t>(processId));
    return (child && child->HasWindow()) ? child->window : 0;
}

bool ProcessWindow::Exists(Handle window) {
    std::shared_ptr<ChildState> child = ChildState::FindWindow(window);
    return child && child->HasWindow();
}

std::string ProcessWindow::Title(Handle window) {
    std::shared_ptr<ChildState> child = ChildState::FindWindow(window);
    return child ? child->Title() : std::string();
}

// A close request goes through the same RequestClose as Process::RequestClose.
bool ProcessWindow::PostClose(Handle window) {
    std::shared_ptr<ChildState> child = ChildState::FindWindow(window);
    return child && child->RequestClose();
}
