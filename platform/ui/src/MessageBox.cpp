/*
 * Shows a modal box with one OK button and holds the caller until it is closed. The installed
 * handler accepts calls from other threads too, passing them to the application's thread, and
 * writes to stderr when there is no application object.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "Internal.h"
#include "Message.h"
#include "Template.h"

namespace ui {

int MessageBox(const std::string& text, const std::string& caption) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setAccessibleName(Q(caption));
    // Keeps markup in the message from being interpreted: "<b>" appears as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}

namespace {
void ShowFromAnyThread(const std::string& text, const std::string& caption) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    // A blocking queued call from the GUI thread to itself would deadlock, so it shows the box
    // directly.
    if (QThread::currentThread() == app->thread()) {
        MessageBox(text, caption);
        return;
    }
    // The GUI thread shows the box; this thread waits until it has been closed.
    QMetaObject::invokeMethod(
        app, [&text, &caption] { MessageBox(text, caption); }, Qt::BlockingQueuedConnection);
}
}  // namespace

void InstallMessageBoxHandler() {
    platform::SetMessageBoxHandler(&ShowFromAnyThread);
}

}  // namespace ui
