/*
 * Shows the range-finding text, button and progress bar, and records in m_started that the user
 * asked to begin. The handler does no measuring itself: the acquisition tick outside this class
 * moves the bar.
 */
#include "RangeFindingDlg.h"

ui::DialogTemplate CRangeFindingDlg::MakeTemplate() {
    using namespace ui::tpl;
    ui::DialogTemplate t;
    t.id = IDD;
    t.caption = "Etalonnage";
    t.cx = 263;
    t.cy = 116;
    t.controls = {
        Label("Cliquez sur commencer pour débuter le calibrage, pendant que la barre défile "
              "faite tout les mouvements possibles avec la main. Le but de l'étallonage est de "
              "connaître la course min et max de chaque doigt.",
              21, 15, 222, 34),
        PushButton(kCommencerId, "&Commencer", 97, 94, 62, 15),
        ProgressBar(kProgressId, 24, 57, 217, 12, "Progression de l'étalonnage"),
    };
    return t;
}

CRangeFindingDlg::CRangeFindingDlg() : ui::Dialog(MakeTemplate()) {
    MapCommand(kCommencerId, &CRangeFindingDlg::OnCommencer);
}

void CRangeFindingDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::Dialog::DoDataExchange(dx);
    dx.Control(kProgressId, m_progress);
}

bool CRangeFindingDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    // The same object serves several runs, so a 1 left by an earlier one would look like a press
    // of the button.
    m_started = 0;
    UpdateData(false);
    return true;
}

void CRangeFindingDlg::OnCommencer() {
    m_started = 1;
}
