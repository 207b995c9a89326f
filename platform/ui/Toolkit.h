// Toolkit settings every Qt process of the program shares (the program and its tests):
// the Fusion style, the dialog font as the application font, no quit on window close,
// the toolkit's French texts and no toolkit state kept in files of other programs.
#pragma once

namespace ui {

// Call once the QApplication exists.
void ConfigureToolkit();

// Loads the toolkit's French catalog (qtbase_fr) whatever the user's locale; false when
// it is not installed (the toolkit's texts then stay in English). Once per process.
bool InstallToolkitTranslations();

// Points the toolkit's settings (the file dialog's last folder, history and side bar)
// where nothing is read or written, instead of the QtProject.conf shared by every
// program of the toolkit.
void KeepNoToolkitState();

}  // namespace ui
