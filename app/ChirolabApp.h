// The application object: runs the main window modally; the program ends with it.
#pragma once

#include "Ui.h"

class CChirolabApp : public ui::Application {
public:
    bool InitInstance() override;
};
