// The application object: one global instance whose InitInstance runs the program.
#pragma once

#include <functional>
#include <string>

namespace ui {

class Dialog;

class Application {
public:
    Application();  // registers the one instance of the process
    virtual ~Application();
    virtual bool InitInstance() = 0;
    static Application* Instance();

    Dialog* m_pMainWnd = nullptr;  // owner of dialogs that name no parent
};

// Builds the Qt application, installs the message box handler, runs InitInstance of the
// registered instance and returns the process exit status.
int RunApplication(int argc, char** argv);

// Runs call once from whichever event loop runs next (the main window's modal loop, a
// dialog's), after the events already waiting; at once when no application is up.
void PostToEventLoop(std::function<void()> call);

// Directory of the running executable.
std::string ExecutableDirectory();
// The current folder first, then <executable folder>/../share/chirolab; empty if absent.
std::string FindDataFile(const std::string& name);

}  // namespace ui
