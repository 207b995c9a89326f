/*
 * Links the COM1 and COM2 radio buttons to m_port during data exchange.
 */
#include "PortDlg.h"

#include "Resources.h"
#include "Templates.h"

CPortDlg::CPortDlg(ui::Dialog* parent) : Dialog(PortDialogTemplate(), parent) {}

void CPortDlg::DoDataExchange(ui::DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    dx.Radio(IDC_COM1, m_port);
}
