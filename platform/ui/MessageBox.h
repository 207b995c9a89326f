// Message boxes with one OK button, and the handler behind platform::ShowMessage.
#pragma once

#include <string>

namespace ui {

// Shows a modal box with text, caption and OK; returns IDOK once it is closed.
int MessageBox(const std::string& text, const std::string& caption);

// Installs the Qt box as the process-wide message handler: a call from another thread
// is shown by the GUI thread while the caller waits.
void InstallMessageBoxHandler();

}  // namespace ui
