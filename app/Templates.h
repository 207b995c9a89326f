// Dialog and menu templates of the program.
#pragma once

#include "Ui.h"

ui::DialogTemplate MainWindowTemplate();  // template 102 with menu 129
const ui::MenuTemplate& MainMenuTemplate();
ui::DialogTemplate PortDialogTemplate();   // template 101
ui::DialogTemplate AboutDialogTemplate();  // template 100
