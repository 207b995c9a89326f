// Port choice dialog (template 101): COM1 or COM2.
#pragma once

#include <cstdint>

#include "Ui.h"

class CPortDlg : public ui::Dialog {
public:
    explicit CPortDlg(ui::Dialog* parent = nullptr);
    int32_t m_port = -1;  // 0 for COM1, 1 for COM2, -1 when no button is selected

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
};
