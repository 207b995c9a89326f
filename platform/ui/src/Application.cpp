#include "Application.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "Dialog.h"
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
}

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    ConfigureToolkit();
    InstallMessageBoxHandler();
    if (g_instance) g_instance->InitInstance();
    return 0;
}

std::string ExecutableDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    return S(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
}

std::string FindDataFile(const std::string& name) {
    if (name.empty()) return {};
    const QString file = Q(name);
    if (QFileInfo(file).isAbsolute()) return QFileInfo::exists(file) ? name : std::string();
    const QString here = QDir::current().absoluteFilePath(file);
    if (QFileInfo(here).isFile()) return S(here);
    const QString shared = QDir(Q(ExecutableDirectory()))
                               .absoluteFilePath(QStringLiteral("../share/chirolab/") + file);
    if (QFileInfo(shared).isFile()) return S(QDir::cleanPath(shared));
    return {};
}

}  // namespace ui
