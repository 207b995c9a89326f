#include "Application.h"


#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "Dialog.h"
#include "Files.h"
#include "Internal.h"
#include "MessageBox.h"
#include "Toolkit.h"

namespace ui {

namespace {
Application* g_instance = nullptr;
}

Application::Application() {
    g_instance = this;
}
Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}
Application* Application::Instance() {
    return g_instance;
}

void ConfigureToolkit() {
    // One look on every desktop, so that layouts measured here hold everywhere.
    if (QStyle* style = CreateToolkitStyle()) QApplication::setStyle(style);
    QApplication::setFont(DialogFont("MS Sans Serif", 8));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallToolkitTranslations();
    KeepNoToolkitState();
    // The name of the program's own file, not of the link that started it (the
    // lower-case `chirolab`): the same name on the desktop and the accessibility bus.
    QApplication::setApplicationName(QFileInfo(QApplication::applicationFilePath()).fileName());
}

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    ConfigureToolkit();
    InstallMessageBoxHandler();
    if (g_instance) g_instance->InitInstance();
    return 0;
}

void PostToEventLoop(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

std::string ExecutableDirectory() {
    return platform::ExecutableDirectory();
}

std::string FindDataFile(const std::string& name) {
    return platform::FindDataFile(name);
}

}  // namespace ui
