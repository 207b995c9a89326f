/*
 * Builds the modal About box from its template; callers run DoModal.
 */
#include "AboutDlg.h"

#include "Templates.h"

CAboutDlg::CAboutDlg(ui::Dialog* parent) : Dialog(AboutDialogTemplate(), parent) {}
