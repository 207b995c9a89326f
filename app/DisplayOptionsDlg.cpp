#include "DisplayOptionsDlg.h"

ui::DialogTemplate DisplayOptionsTemplate() {
    using namespace ui::tpl;
    ui::DialogTemplate t;
    t.id = IDD_DISPLAY_OPTIONS;
    t.caption = "Config Visualistaion";
    t.cx = 186;
    t.cy = 112;
    // The buttons of the radio group and the check box are only as wide as their mark;
    // the texts beside them say what they choose, and give them their accessible names.
    // The three buttons follow each other in the table: that makes them one group.
    t.controls = {
        Label("Range :        From       To", 8, 8, 110, 8),
        Edit(IDC_RANGE_FROM, 34, 19, 30, 12, "From"),
        Edit(IDC_RANGE_TO, 68, 19, 30, 12, "To"),
        Label("Amplitude :", 8, 41, 40, 8),
        Edit(IDC_AMPLITUDE, 50, 39, 48, 12, "Amplitude"),
        RadioButton(IDC_MODE_RAW, "Radio1", 8, 58, 10, 10, true, "Donnée Brute"),
        RadioButton(IDC_MODE_SPREAD, "Radio2", 8, 70, 10, 10, false, "Donnée étalée"),
        RadioButton(IDC_MODE_CALIBRATED, "Radio3", 8, 82, 10, 10, false, "Donnée Calibrée"),
        Label("Donnée Brute", 22, 59, 70, 8),
        Label("Donnée étalée", 22, 71, 70, 8),
        Label("Donnée Calibrée", 22, 83, 70, 8),
        CheckBox(IDC_SCROLL, "Check1", 8, 96, 10, 10, "Défilement"),
        Label("Défilement", 22, 97, 70, 8),
        DefPushButton(ui::IDOK, "&OK", 128, 7, 50, 14),
        PushButton(ui::IDCANCEL, "&Annuler", 128, 25, 50, 14),
    };
    return t;
}

CDisplayOptionsDlg::CDisplayOptionsDlg(ui::Dialog* parent)
    : Dialog(DisplayOptionsTemplate(), parent) {}

void CDisplayOptionsDlg::DoDataExchange(ui::DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    dx.Text(IDC_RANGE_FROM, m_fromText);
    dx.Text(IDC_RANGE_TO, m_toText);
    dx.Text(IDC_AMPLITUDE, m_amplitudeText);
    dx.Check(IDC_SCROLL, m_scrollCheck);
    dx.Radio(IDC_MODE_RAW, m_modeIndex);
}
