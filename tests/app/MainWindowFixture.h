// The main window under test, with its protected handlers reachable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "GlovePty.h"
#include "SerialPort.h"
#include "Tactilink.h"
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

// The main window connected to a pseudo-terminal that the test feeds with known frames.
class FedMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(glove.IsOpen());
        g_port = OpenTactilink(glove.DevicePath().c_str());
        ASSERT_NE(g_port, nullptr);
        ReadTactilink(g_port);  // drain anything left over: every slot reads 0
    }
    // Sends frames and waits until the program's side of the line has them all queued.
    bool Feed(const std::vector<uint8_t>& bytes) {
        auto* port = static_cast<platform::SerialPort*>(g_port);
        const long before = platform::SerialQueuedBytes(port);
        return glove.Send(bytes) && WaitFor([&] {
                   return platform::SerialQueuedBytes(port) >= before + long(bytes.size());
               });
    }
    GlovePty glove;
};

}  // namespace uitest
