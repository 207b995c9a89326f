// The calibration grid ("Calibration", template 137): a snapshot of the calibration table
// shown, once "Affiche Info" is pressed, in a read-only grid of 16 rows and 6 columns.
#pragma once

#include "JointCalibration.h"
#include "Ui.h"

// The grid control of the dialog; the program only sets cell texts in it.
using CMSFlexGrid = ui::Grid;

class CCalibrationGridDlg : public ui::Dialog {
public:
    enum { IDD = 137 };
    static constexpr int kGridId = 1051;
    static constexpr int kAfficheInfoId = 1054;
    static constexpr int kRows = 16;
    static constexpr int kCols = 6;
    // Row 0's titles; each field's padded length is its column's width in characters.
    static constexpr const char* kFormat =
        " Nom                   |   Min   | Max  | Dynamique | AN | Angle_Max";

    CCalibrationGridDlg();

    static ui::DialogTemplate MakeTemplate();

    // Copies the six fields of each of the 15 records into m_table.
    void CopyTable(const JointCalibration* table);

    JointCalibration m_table[kJointCount];
    CMSFlexGrid m_grid;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnAfficheInfo();
};
