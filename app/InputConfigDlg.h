// The input configuration ("Configuration des Entrées", template 144): the channel and the
// largest bend of each finger joint and of the pivot, around a drawing of the hand.
#pragma once

#include <cstdint>
#include <string>

#include "Ui.h"

class CInputConfigDlg : public ui::Dialog {
public:
    enum { IDD = 144 };
    static constexpr int kFingerCount = 14;
    static constexpr int kFirstAnEditId = 1004;        // 1004..1017
    static constexpr int kFirstAngleMaxEditId = 1018;  // 1018..1031
    static constexpr int kPivotAngleMaxEditId = 1034;
    static constexpr int kPivotAnEditId = 1059;
    static constexpr int kPivotCheckId = 1060;
    static constexpr const char* kHandBitmap = "hand_drawing.bmp";

    // Built without a parent, for one command.
    CInputConfigDlg();

    static ui::DialogTemplate MakeTemplate();

    std::string m_anText[kFingerCount];
    std::string m_angleMaxText[kFingerCount];
    std::string m_pivotAngleMaxText;
    std::string m_pivotAnText;
    int32_t m_pivotCheck = 0;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
};
