// The main window's calibration commands: "C&onfig", "C&alibrate" and the range-finding
// step of the acquisition tick.
#include "ChirolabDlg.h"
#include "InputConfigDlg.h"
#include "JointCalibration.h"
#include "NumberText.h"
#include "RangeFinding.h"
#include "Tactilink.h"

void CChirolabDlg::OnConfig() {
    CInputConfigDlg dlg;
    dlg.m_pivotCheck = m_pivotEnabled;
    for (int k = 0; k < CInputConfigDlg::kFingerCount; ++k) {
        dlg.m_angleMaxText[k] = FormatUnsigned(m_calibration[k].angleMax);
    }
    dlg.m_pivotAngleMaxText = FormatUnsigned(m_calibration[kPivotIndex].angleMax);
    for (int k = 0; k < CInputConfigDlg::kFingerCount; ++k) {
        dlg.m_anText[k] = ChannelText(m_calibration[k]);
    }
    dlg.m_pivotAnText = ChannelText(m_calibration[kPivotIndex]);

    if (dlg.DoModal() == ui::IDOK) {
        for (int k = 0; k < CInputConfigDlg::kFingerCount; ++k) {
            m_calibration[k].angleMax = ParseDecimal(dlg.m_angleMaxText[k]);
        }
        m_calibration[kPivotIndex].angleMax = ParseDecimal(dlg.m_pivotAngleMaxText);
        for (int k = 0; k < CInputConfigDlg::kFingerCount; ++k) {
            SetChannelFromText(m_calibration[k], dlg.m_anText[k]);
        }
        SetChannelFromText(m_calibration[kPivotIndex], dlg.m_pivotAnText);
        m_pivotEnabled = dlg.m_pivotCheck != 0 ? 1 : 0;
    }
    // The names are given however the dialog ended.
    AssignJointNames(m_calibration);
}

void CChirolabDlg::OnCalibrate() {
    StartRangeFinding(m_calibration, m_rangeStep);
    m_rangeFinding = 1;
    // The acquisition tick keeps running in the dialog's loop and measures every joint.
    m_rangeDlg.DoModal();
    m_rangeFinding = 0;
    EndRangeFinding(m_calibration);
    UpdateData(false);
    m_gridDlg.CopyTable(m_calibration);
    m_gridDlg.DoModal();
    UpdateData(false);
}

void CChirolabDlg::RangeFindingStep() {
    const RangeFindingAction action =
        ::RangeFindingStep(m_calibration, AN_ext, m_tickCount, m_rangeDlg.m_started, m_rangeStep);
    if (action.setPosition) m_rangeDlg.m_progress.SetPos(action.position);
    if (action.endWithOk) {
        // Only marks the dialog's loop to end; OnCalibrate goes on once the tick returns.
        m_rangeDlg.EndWithOk();
        m_rangeDlg.m_started = 0;
    }
}
