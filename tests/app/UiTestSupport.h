// Helpers shared by the window tests: a QApplication for the whole test program, running a
// dialog modally while a test body acts on it, and acting on modal windows that appear.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "Ui.h"

namespace uitest {

// Runs dialog modally; once it is up, body runs from its loop; the dialog is then ended with
// IDCANCEL unless body ended it. Returns the result of DoModal.
int RunModal(ui::Dialog& dialog, const std::function<void()>& body);

// Processes events until condition holds or timeoutMs passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000);

// Processes events for ms milliseconds.
void Pump(int ms);

// The visible modal window whose title is caption, or null.
QWidget* FindModal(const QString& caption);

// Once a modal window titled caption shows, act runs on it (from the event loop). Returns at
// once; the watch ends after act has run or timeoutMs has passed.
void WhenModal(const QString& caption, std::function<void(QWidget*)> act, int timeoutMs = 5000);

// Clicks the push button of window whose text (mnemonics removed) is text.
bool ClickButton(QWidget* window, const QString& text);

// The configuration folder of this run (XDG_CONFIG_HOME), fresh and removed at the end.
std::string ConfigDir();

// A fresh temporary folder, removed at the end of the test program.
std::string TempDir();

}  // namespace uitest
