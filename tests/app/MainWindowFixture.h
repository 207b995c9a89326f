// The main window under test, with its protected handlers reachable.
#pragma once

#include <gtest/gtest.h>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "UiTestSupport.h"

namespace uitest {

class TestableChirolabDlg : public CChirolabDlg {
public:
    using CChirolabDlg::OnSysCommand;
    using CChirolabDlg::OnTimer;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { g_port = nullptr; }
    void TearDown() override {
        ClosePort(g_port);
        g_port = nullptr;
    }
    // Runs the main window with body acting on it; returns the end result.
    int Run(const std::function<void()>& body) { return RunModal(dlg, body); }
    std::string Text(int id) { return dlg.GetDlgItem(id).GetWindowText(); }
    TestableChirolabDlg dlg;
};

}  // namespace uitest
