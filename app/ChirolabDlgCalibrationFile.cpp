// "&Ouvrir une Calibration" and "&Enregistrer Calibration": the calibration table to and
// from a file the operator chooses. A failure is told in a message box; the table and the
// previous file then stay as they were.
#include "CalibrationFile.h"
#include "ChirolabDlg.h"
#include "Message.h"

namespace {

constexpr const char* kDefaultExtension = "cal";
constexpr const char* kInitialName = "*.cal";
constexpr const char* kFileTypeLabel = "CAL Calibration File";
constexpr const char* kFileTypePattern = "*.cal";

}  // namespace

void CChirolabDlg::OnOpenCalibration() {
    // Only an existing file can be chosen: a mistyped name creates nothing.
    ui::FileDialog dialog(true, kDefaultExtension, kInitialName, kFileTypeLabel, kFileTypePattern,
                          ui::kHideReadOnly | ui::kOverwritePrompt | ui::kFileMustExist, this);
    if (dialog.DoModal() != ui::IDOK) return;
    const CalibrationFileResult result = LoadCalibration(dialog.GetPathName(), m_calibration);
    if (!result.ok) platform::ShowMessage(result.message);
}

void CChirolabDlg::OnSaveCalibration() {
    ui::FileDialog dialog(false, kDefaultExtension, kInitialName, kFileTypeLabel, kFileTypePattern,
                          ui::kHideReadOnly | ui::kOverwritePrompt, this);
    if (dialog.DoModal() != ui::IDOK) return;
    const CalibrationFileResult result = SaveCalibration(dialog.GetPathName(), m_calibration);
    if (!result.ok) platform::ShowMessage(result.message);
}
