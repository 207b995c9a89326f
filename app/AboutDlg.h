// The About box (template 100).
#pragma once

#include "Ui.h"

class CAboutDlg : public ui::Dialog {
public:
    explicit CAboutDlg(ui::Dialog* parent = nullptr);
};
