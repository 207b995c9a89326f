/*
 * Lays out the input configuration dialog from a table of positions and carries its texts and
 * check box to and from the members. MakeTemplate numbers the edits upward from two first ids and
 * DoDataExchange walks the same ids, so index k means the same joint in the table, the controls
 * and the member arrays. The texts stay as typed: nothing here parses them or checks a channel
 * number or an angle.
 */
#include "InputConfigDlg.h"

namespace {

// Positions only: the sizes are fixed in MakeTemplate, 27 by 13 for a channel edit and 34 by 13
// for a largest-bend edit.
struct FingerRow {
    int anX, anY, anLabelX, anLabelY;
    int angleX, angleY, angleLabelX, angleLabelY;
};

// Records 0..13: the channel edit and its label, the largest-bend edit and its label.
constexpr FingerRow kFingerRows[CInputConfigDlg::kFingerCount] = {
    {237, 24, 271, 26, 43, 25, 19, 27},     {237, 42, 271, 43, 43, 42, 19, 44},
    {237, 60, 271, 60, 43, 59, 19, 61},     {164, 78, 142, 80, 44, 76, 19, 79},
    {164, 96, 142, 97, 44, 93, 19, 96},     {164, 113, 142, 113, 44, 110, 19, 112},
    {164, 138, 142, 141, 44, 127, 19, 130}, {164, 156, 142, 158, 44, 143, 19, 146},
    {164, 174, 142, 175, 44, 160, 19, 162}, {170, 194, 142, 195, 44, 178, 19, 180},
    {170, 212, 142, 212, 44, 195, 19, 197}, {170, 230, 142, 229, 44, 211, 19, 213},
    {306, 231, 281, 232, 44, 228, 19, 229}, {306, 249, 281, 250, 44, 245, 19, 246},
};

}  // namespace

ui::DialogTemplate CInputConfigDlg::MakeTemplate() {
    using namespace ui::tpl;
    ui::DialogTemplate t;
    t.id = IDD;
    t.caption = "Configuration des Entrées";
    t.cx = 421;
    t.cy = 297;
    // Group boxes come before the controls they frame so that these stay above them;
    // the edits follow the tab order: channels, largest bends, then the pivot.
    t.controls = {
        DefPushButton(ui::IDOK, "OK", 111, 276, 50, 14),
        PushButton(ui::IDCANCEL, "Cancel", 269, 276, 50, 14),
        GroupBox("Angle_max", 13, 15, 76, 252),
        GroupBox("AN<->Articulation", 125, 15, 281, 252),
        GroupBox("Pivot 1", 305, 23, 94, 46),
        Picture(kHandBitmap, 204, 76, 189, 148, -1, "Dessin de la main"),
        Label("Distal :", 194, 24, 37, 12),
        Label("Middle :", 194, 42, 37, 12),
        Label("Proximal :", 194, 59, 37, 12),
        Label("Angle_max", 314, 32, 37, 12),
        Label("AN", 314, 51, 22, 12),
    };
    // Labels count from 1 while k counts from 0: record 0 gives the label "1" and edit 1004,
    // record 13 the label "14" and edit 1017.
    for (int k = 0; k < kFingerCount; ++k) {
        const FingerRow& r = kFingerRows[k];
        const std::string label = std::to_string(k + 1);
        t.controls.push_back(Label(label, r.anLabelX, r.anLabelY, 22, 10));
        t.controls.push_back(Edit(kFirstAnEditId + k, r.anX, r.anY, 27, 13, "AN " + label));
    }
    // A second loop rather than a longer first one, because pushing both edits of a joint together
    // would interleave the two groups in the tab order.
    for (int k = 0; k < kFingerCount; ++k) {
        const FingerRow& r = kFingerRows[k];
        const std::string label = std::to_string(k + 1);
        t.controls.push_back(Label(label, r.angleLabelX, r.angleLabelY, 22, 10));
        t.controls.push_back(
            Edit(kFirstAngleMaxEditId + k, r.angleX, r.angleY, 34, 13, "Angle_max " + label));
    }
    t.controls.push_back(Edit(kPivotAngleMaxEditId, 354, 33, 29, 13, "Angle_max Pivot 1"));
    t.controls.push_back(Edit(kPivotAnEditId, 354, 50, 29, 13, "AN Pivot 1"));
    t.controls.push_back(CheckBox(kPivotCheckId, "", 385, 34, 7, 10, "Pivot 1 activé"));
    return t;
}

// MakeTemplate is static, so it can run here before the base class is constructed.
CInputConfigDlg::CInputConfigDlg() : ui::Dialog(MakeTemplate()) {}

void CInputConfigDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::Dialog::DoDataExchange(dx);
    for (int k = 0; k < kFingerCount; ++k) {
        dx.Text(kFirstAnEditId + k, m_anText[k]);
        dx.Text(kFirstAngleMaxEditId + k, m_angleMaxText[k]);
    }
    dx.Text(kPivotAngleMaxEditId, m_pivotAngleMaxText);
    dx.Text(kPivotAnEditId, m_pivotAnText);
    // The local is copied back after the exchange, so a state read from the box reaches the
    // member.
    int check = m_pivotCheck;
    dx.Check(kPivotCheckId, check);
    m_pivotCheck = check;
}
