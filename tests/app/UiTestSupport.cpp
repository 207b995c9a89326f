/*
 * Runs dialogs and their tests on one thread: a modal dialog blocks its caller, so the test's
 * actions must be queued before it opens. RunModal queues the body as a zero-delay timer, and
 * WhenModal polls for a later window by its title, both served by the dialog's own event loop.
 * WaitFor and Pump process events themselves while they wait. A googletest environment owns the
 * QApplication and the temporary folders, and ConfigDir and TempDir reach it through g_env, so
 * they work between its SetUp and TearDown.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <vector>

namespace uitest {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A configuration folder of this run's own: nothing the tests do reaches the
        // user's, and nothing of the user's reaches the tests.
        config_ = std::make_unique<QTemporaryDir>();
        ::setenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit().constData(), 1);
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "chirolab-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        ui::ConfigureToolkit();
    }
    void TearDown() override {
        dirs_.clear();
        app_.reset();
        config_.reset();
    }
    std::vector<std::unique_ptr<QTemporaryDir>> dirs_;
    std::unique_ptr<QTemporaryDir> config_;

private:
    std::unique_ptr<QApplication> app_;
};

QtEnvironment* g_env =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

}  // namespace

int RunModal(ui::Dialog& dialog, const std::function<void()>& body) {
    QTimer::singleShot(0, [&dialog, body] {
        body();
        // Ending the dialog here lets DoModal return; a result already requested by body is left
        // as it is.
        if (dialog.IsOpen() && !dialog.EndRequested()) dialog.EndDialog(ui::IDCANCEL);
    });
    return dialog.DoModal();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // One last check, since the condition may have become true after the loop tested it.
        if (clock.elapsed() > timeoutMs) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QWidget* FindModal(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal() && w->windowTitle() == caption) return w;
    }
    return nullptr;
}

void WhenModal(const QString& caption, std::function<void(QWidget*)> act, int timeoutMs) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, caption, act, clock, timeoutMs] {
        QWidget* window = FindModal(caption);
        if (window) {
            // Stopped before act runs, because act may process events and a live timer would then
            // find the window again.
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (clock->elapsed() > timeoutMs) {
            // Giving up is silent: a caller that needs act to have run must record it itself.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

bool ClickButton(QWidget* window, const QString& text) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (QString(b->text()).remove(QLatin1Char('&')) == text) {
            b->click();
            return true;
        }
    }
    return false;
}

std::string ConfigDir() {
    return g_env->config_->path().toStdString();
}

std::string TempDir() {
    auto dir = std::make_unique<QTemporaryDir>();
    const std::string path = dir->path().toStdString();
    g_env->dirs_.push_back(std::move(dir));
    return path;
}

}  // namespace uitest
