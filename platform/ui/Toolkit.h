// Toolkit settings every Qt process of the program shares (the program and its tests):
// the Fusion style, the dialog font as the application font, no quit on window close.
#pragma once

namespace ui {

// Call once the QApplication exists.
void ConfigureToolkit();

}  // namespace ui
