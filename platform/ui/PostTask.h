// Work handed to the event loop: it runs on the GUI thread once the loop that is running
// (or the next one to run, such as the main window's modal loop) gets to it.
#pragma once

#include <functional>

namespace ui {

// Needs the application object to exist; the task runs once.
void PostTask(std::function<void()> task);

}  // namespace ui
