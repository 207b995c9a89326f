#include "ChirolabApp.h"

#include "ChirolabDlg.h"

bool CChirolabApp::InitInstance() {
    CChirolabDlg dlg;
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
