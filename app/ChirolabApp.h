// The application object: runs the main window modally; the program ends with it.
#pragma once

#include "StartOptions.h"
#include "Ui.h"

class CChirolabApp : public ui::Application {
public:
    bool InitInstance() override;

    // What the command line asked for, set before the application runs.
    StartOptions m_startOptions;
};
