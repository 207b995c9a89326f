/*
 * Queues a task for the application thread's event loop, after the call returns.
 */
#include "PostTask.h"

#include <QCoreApplication>
#include <QTimer>

namespace ui {

void PostTask(std::function<void()> task) {
    QTimer::singleShot(0, QCoreApplication::instance(), [task = std::move(task)] { task(); });
}

}  // namespace ui
