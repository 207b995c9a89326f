// "&Connect": the port dialog, the open through the glove link and the two timers.
#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "PortDlg.h"
#include "Resources.h"
#include "Tactilink.h"

void CChirolabDlg::OnConnect() {
    CPortDlg dialog(this);
    dialog.m_port = 0;
    if (dialog.DoModal() != ui::IDOK) return;

    void* opened = nullptr;
    if (dialog.m_port == 0) opened = OpenTactilink("COM1");
    if (dialog.m_port == 1) opened = OpenTactilink("COM2");
    // A failed open has shown its message; a working connection stays as it was.
    if (!opened) return;

    // The port nothing reads any more is closed, so that the device is free again.
    if (g_port && g_port != opened) ClosePort(g_port);
    g_port = opened;
    SetTimer(kAcquisitionTimer, kAcquisitionPeriodMs);
    SetTimer(kStatisticsTimer, kStatisticsPeriodMs);
    m_connected = 1;
}
