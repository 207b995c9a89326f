/*
 * Shows a calibration table as text in a grid. The caller fills the snapshot with CopyTable before
 * running the dialog, and the cells get their values only when the button handler formats that
 * snapshot. Later changes to the caller's table stay out of the grid until it is copied again.
 */
#include "CalibrationGridDlg.h"

#include "NumberText.h"

ui::DialogTemplate CCalibrationGridDlg::MakeTemplate() {
    using namespace ui::tpl;
    ui::DialogTemplate t;
    t.id = IDD;
    t.caption = "Calibration";
    t.cx = 265;
    t.cy = 211;
    t.controls = {
        DefPushButton(ui::IDOK, "OK", 128, 183, 50, 14),
        PushButton(ui::IDCANCEL, "Cancel", 185, 182, 50, 14),
        Grid(kGridId, 25, 17, 214, 160, kRows, kCols, kFormat, "Table de calibration"),
        PushButton(kAfficheInfoId, "Affiche Info", 25, 182, 58, 15),
    };
    return t;
}

CCalibrationGridDlg::CCalibrationGridDlg() : ui::Dialog(MakeTemplate()) {
    MapCommand(kAfficheInfoId, &CCalibrationGridDlg::OnAfficheInfo);
}

void CCalibrationGridDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::Dialog::DoDataExchange(dx);
    dx.Control(kGridId, m_grid);
}

bool CCalibrationGridDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    return true;
}

// table must point to at least kJointCount records; there is no null or length check.
void CCalibrationGridDlg::CopyTable(const JointCalibration* table) {
    for (int i = 0; i < kJointCount; ++i) {
        m_table[i].name = table[i].name;
        m_table[i].min = table[i].min;
        m_table[i].max = table[i].max;
        m_table[i].an = table[i].an;
        m_table[i].angleMax = table[i].angleMax;
        m_table[i].dynamic = table[i].dynamic;
    }
}

void CCalibrationGridDlg::OnAfficheInfo() {
    for (int row = 1; row <= kJointCount; ++row) {
        // Row 0 holds the titles, so records sit one row lower: m_table[0] fills row 1 and
        // m_table[14] row 15.
        const JointCalibration& record = m_table[row - 1];
        m_grid.SetCellText(row, 1, FormatUnsigned(record.min));
        m_grid.SetCellText(row, 2, FormatUnsigned(record.max));
        m_grid.SetCellText(row, 3, FormatUnsigned(record.dynamic));
        m_grid.SetCellText(row, 4, ChannelText(record));
        m_grid.SetCellText(row, 5, FormatUnsigned(record.angleMax));
        m_grid.SetCellText(row, 0, record.name);
    }
}
