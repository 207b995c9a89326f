// The range-finding dialog ("Etalonnage", template 143): a text, "&Commencer" and the
// progress bar that the main window's acquisition tick moves while the dialog is open.
#pragma once

#include <cstdint>

#include "Ui.h"

class CRangeFindingDlg : public ui::Dialog {
public:
    enum { IDD = 143 };
    static constexpr int kCommencerId = 1055;
    static constexpr int kProgressId = 1056;

    // Built without a parent: the dialog is owned by the main window's object and
    // reused by every run.
    CRangeFindingDlg();

    static ui::DialogTemplate MakeTemplate();

    // Ends the dialog as its OK button would: data exchange, then the OK result.
    void EndWithOk() { OnOK(); }

    // 1 once "&Commencer" was pressed; 0 when the dialog opens and after the last step.
    int32_t m_started = 0;
    ui::ProgressBar m_progress;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnCommencer();
};
