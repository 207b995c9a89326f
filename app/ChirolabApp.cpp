#include "ChirolabApp.h"

#include <memory>
#include <string>

#include "ChirolabDlg.h"
#include "Message.h"
#include "OscOutput.h"

bool CChirolabApp::InitInstance() {
    // The output outlives the window that feeds it.
    std::unique_ptr<OscOutput> osc;
    if (m_startOptions.osc) {
        std::string error;
        osc = OscOutput::Open(*m_startOptions.osc, error);
        // Told over the main window once it shows; the program goes on without OSC.
        if (!osc) ui::PostToEventLoop([error] { platform::ShowMessage(error); });
    }

    CChirolabDlg dlg;
    if (osc) dlg.AddOutput(*osc);
    m_pMainWnd = &dlg;
    // Told over the main window once it shows.
    ui::PostToEventLoop(&ReportPortConfiguration);
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The viewer's thread never returns: with it running, the program ends here.
    if (ViewerStarted()) EndProcessWithViewer();
    // No message loop of the application's own: the program ends here.
    return false;
}
