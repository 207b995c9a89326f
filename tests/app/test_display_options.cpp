// "&Options" of the main window and its dialog 130, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <string>

#include "AxisLabels.h"
#include "ChirolabDlg.h"
#include "DisplayOptionsDlg.h"
#include "Resources.h"
#include "UiTestSupport.h"

using uitest::RunModal;
using uitest::WhenModal;

namespace {

// The dialog is found by this caption, so it has to match the template's text letter for letter;
// TemplateHasItsControlsAndTexts expects the same spelling.
const QString kCaption = QStringLiteral("Config Visualistaion");

// Looks the control up by object name, so id 1041 becomes "ctl_1041". The result is null when no
// child has both that name and type W, and callers use it directly, so the id and W must fit the
// template.
template <class W>
W* Control(QWidget* window, int id) {
    return window->findChild<W*>(QStringLiteral("ctl_%1").arg(id));
}

// What the options dialog showed when it opened.
struct Shown {
    std::string from, to, amplitude;
    // Stays -2 if the dialog handler never ran; RunOptions sets -1 for a dialog that opened with
    // no radio button checked.
    int mode = -2;
    bool scroll = false;
};

// What the operator does in the dialog before the closing button.
struct Edit {
    // Null leaves the field as the dialog filled it, whereas an empty string would clear it.
    const char* from = nullptr;
    const char* to = nullptr;
    const char* amplitude = nullptr;
    int mode = -1;    // radio index to click, -1 none
    int scroll = -1;  // 0 or 1 to set, -1 untouched
    bool ok = true;
};

// The handler is registered before the command is sent, because the dialog is modal and has to be
// answered while SendCommand is still running. It captures locals by reference, so it must finish
// before this function returns. The values returned are those from before the edit; the effect of
// the edit is read from dlg afterwards.
Shown RunOptions(CChirolabDlg& dlg, const Edit& edit) {
    Shown shown;
    bool seen = false;
    WhenModal(kCaption, [&](QWidget* w) {
        seen = true;
        shown.from = Control<QLineEdit>(w, IDC_RANGE_FROM)->text().toStdString();
        shown.to = Control<QLineEdit>(w, IDC_RANGE_TO)->text().toStdString();
        shown.amplitude = Control<QLineEdit>(w, IDC_AMPLITUDE)->text().toStdString();
        shown.mode = -1;
        // Relies on the three radio ids following one another from IDC_MODE_RAW, as does the click
        // below.
        for (int i = 0; i < 3; ++i)
            if (Control<QRadioButton>(w, IDC_MODE_RAW + i)->isChecked()) shown.mode = i;
        shown.scroll = Control<QCheckBox>(w, IDC_SCROLL)->isChecked();
        if (edit.from) Control<QLineEdit>(w, IDC_RANGE_FROM)->setText(QString::fromUtf8(edit.from));
        if (edit.to) Control<QLineEdit>(w, IDC_RANGE_TO)->setText(QString::fromUtf8(edit.to));
        if (edit.amplitude)
            Control<QLineEdit>(w, IDC_AMPLITUDE)->setText(QString::fromUtf8(edit.amplitude));
        if (edit.mode >= 0) Control<QRadioButton>(w, IDC_MODE_RAW + edit.mode)->click();
        if (edit.scroll >= 0) Control<QCheckBox>(w, IDC_SCROLL)->setChecked(edit.scroll == 1);
        // Closing comes last, once the controls have been read and edited.
        EXPECT_TRUE(uitest::ClickButton(w, edit.ok ? "OK" : "Annuler"));
    });
    dlg.SendCommand(ID_DISPLAY_OPTIONS);
    // Without this check, a dialog that never opened would let tests expecting unchanged members,
    // such as CancelChangesNothing, pass.
    EXPECT_TRUE(seen) << "the options dialog did not open";
    return shown;
}

TEST(DisplayOptions, TemplateHasItsControlsAndTexts) {
    const ui::DialogTemplate t = DisplayOptionsTemplate();
    EXPECT_EQ(t.id, 130);
    EXPECT_EQ(t.caption, "Config Visualistaion");
    struct Expected {
        int id;
        ui::ControlKind kind;
        const char* text;
    } expected[] = {
        {ui::IDOK, ui::ControlKind::DefPushButton, "&OK"},
        {ui::IDCANCEL, ui::ControlKind::PushButton, "&Annuler"},
        {1005, ui::ControlKind::RadioButton, "Radio1"},
        {1006, ui::ControlKind::RadioButton, "Radio2"},
        {1007, ui::ControlKind::RadioButton, "Radio3"},
        {1008, ui::ControlKind::CheckBox, "Check1"},
        {1041, ui::ControlKind::Edit, ""},
        {1042, ui::ControlKind::Edit, ""},
        {1043, ui::ControlKind::Edit, ""},
    };
    for (const Expected& e : expected) {
        // Counts matches instead of stopping at the first, so a duplicated id fails as well as a
        // missing one.
        int found = 0;
        for (const ui::ControlTemplate& c : t.controls) {
            if (c.id != e.id) continue;
            ++found;
            EXPECT_EQ(c.kind, e.kind) << e.id;
            EXPECT_EQ(c.text, e.text) << e.id;
            // Of the nine controls listed, the first radio button alone may carry the group style,
            // which marks where a group starts.
            EXPECT_EQ((c.style & ui::kGroup) != 0, e.id == 1005) << e.id;
        }
        EXPECT_EQ(found, 1) << e.id;
    }
    const ui::ControlTemplate* rangeLabel = nullptr;
    int labels = 0;
    for (const ui::ControlTemplate& c : t.controls) {
        if (c.kind != ui::ControlKind::Label) continue;
        ++labels;
        if (c.text == "Range :        From       To") rangeLabel = &c;
    }
    EXPECT_EQ(labels, 6);
    // Fatal, since the loop below dereferences the pointer.
    ASSERT_NE(rangeLabel, nullptr);
    // The first half is true for every id but the two range edits, so only their positions are
    // compared; y grows downwards.
    for (const ui::ControlTemplate& c : t.controls)
        EXPECT_TRUE((c.id != 1041 && c.id != 1042) || c.y > rangeLabel->y)
            << "edits under the label";
}

TEST(DisplayOptions, StartValuesAndOkWithoutChangeKeepEverything) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // An empty Edit presses OK on untouched fields, so the values make a full trip through the
        // texts and back.
        const Shown shown = RunOptions(*dlg, Edit{});
        EXPECT_EQ(shown.from, "10000");
        EXPECT_EQ(shown.to, "50000");
        EXPECT_EQ(shown.amplitude, "1023");
        EXPECT_EQ(shown.mode, 0);
        EXPECT_FALSE(shown.scroll);
        EXPECT_EQ(dlg->m_rangeFrom, 10000);
        EXPECT_EQ(dlg->m_rangeTo, 50000);
        EXPECT_EQ(dlg->m_amplitude, 1023);
        EXPECT_EQ(dlg->m_modeRaw, 1);
        EXPECT_EQ(dlg->m_slider.GetPos(), 25000);
        EXPECT_EQ(dlg->m_slider.GetRangeMin(), 10000);
        EXPECT_EQ(dlg->m_slider.GetRangeMax(), 50000);
        // A tenth of the range: (50000 - 10000) / 10 = 4000.
        EXPECT_EQ(dlg->m_slider.GetTicFreq(), 4000);
    });
}

TEST(DisplayOptions, TheChosenModeIsShownAgainAtTheNextOpening) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        RunOptions(*dlg, Edit{nullptr, nullptr, nullptr, 1, 1});
        EXPECT_EQ(dlg->m_modeRaw, 0);
        EXPECT_EQ(dlg->m_modeSpread, 1);
        EXPECT_EQ(dlg->m_modeCalibrated, 0);
        EXPECT_EQ(dlg->m_scroll, 1);
        // Shows what the previous run stored (mode 1, scroll on), although this run itself picks
        // mode 2 and scroll off.
        Shown shown = RunOptions(*dlg, Edit{nullptr, nullptr, nullptr, 2, 0});
        EXPECT_EQ(shown.mode, 1) << "Donnée étalée";
        EXPECT_TRUE(shown.scroll);
        EXPECT_EQ(dlg->m_modeCalibrated, 1);
        EXPECT_EQ(dlg->m_modeSpread, 0);
        EXPECT_EQ(dlg->m_scroll, 0);
        shown = RunOptions(*dlg, Edit{nullptr, nullptr, nullptr, 0});
        EXPECT_EQ(shown.mode, 2) << "Donnée Calibrée";
        shown = RunOptions(*dlg, Edit{});
        EXPECT_EQ(shown.mode, 0) << "Donnée Brute";
        EXPECT_EQ(dlg->m_modeRaw, 1);
    });
}

TEST(DisplayOptions, NoFlagSetSelectsNoButtonAndChangesNoFlag) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // Clears the one mode flag set at start, leaving all three at zero.
        dlg->m_modeRaw = 0;
        const Shown shown = RunOptions(*dlg, Edit{});
        EXPECT_EQ(shown.mode, -1);
        EXPECT_EQ(dlg->m_modeRaw, 0);
        EXPECT_EQ(dlg->m_modeSpread, 0);
        EXPECT_EQ(dlg->m_modeCalibrated, 0);
    });
}

// Leading blanks and a sign are accepted and reading stops at the first other character, so "
// 20000xyz" gives 20000 and "x12" gives 0. 4294967295 is 2^32 - 1 and ends up as -1 in 32 bits. An
// upper limit below the lower one, -5 against 20000, is stored as typed.
TEST(DisplayOptions, TextsAreReadAsNumbersLettersGivingZero) {
    struct Case {
        const char* from;
        const char* to;
        const char* amplitude;
        int32_t rangeFrom, rangeTo, amp;
    } cases[] = {
        {"abc", "50000", "1023", 0, 50000, 1023},
        {"  20000xyz", "-5", "x12", 20000, -5, 0},
        {"+100", "4294967295", "2046", 100, -1, 2046},
    };
    for (const Case& c : cases) {
        // A new window for each case, so no value carries over from the one before.
        auto dlg = std::make_unique<CChirolabDlg>();
        RunModal(*dlg, [&] {
            RunOptions(*dlg, Edit{c.from, c.to, c.amplitude});
            EXPECT_EQ(dlg->m_rangeFrom, c.rangeFrom) << c.from;
            EXPECT_EQ(dlg->m_rangeTo, c.rangeTo) << c.to;
            EXPECT_EQ(dlg->m_amplitude, c.amp) << c.amplitude;
            EXPECT_EQ(dlg->m_recordLengthText, "25000") << "the record length text is not changed";
        });
    }
}

TEST(DisplayOptions, NewRangeSetsTicksAndLimitsButNotThePosition) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // The span of 100000 gives ticks of 10000, while the position keeps its start value of
        // 25000.
        RunOptions(*dlg, Edit{"0", "100000", nullptr});
        EXPECT_EQ(dlg->m_slider.GetTicFreq(), 10000);
        EXPECT_EQ(dlg->m_slider.GetRangeMin(), 0);
        EXPECT_EQ(dlg->m_slider.GetRangeMax(), 100000);
        EXPECT_EQ(dlg->m_slider.GetPos(), 25000);
        RunOptions(*dlg, Edit{"1000", "1995", nullptr});
        EXPECT_EQ(dlg->m_slider.GetTicFreq(), 99) << "integer division of 995";
    });
}

TEST(DisplayOptions, CancelChangesNothing) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // Every field differs from its start value, so any one that got through in spite of Cancel
        // would show; the final false picks "Annuler".
        const Edit edit{"1", "2", "3", 2, 1, false};
        RunOptions(*dlg, edit);
        EXPECT_EQ(dlg->m_rangeFrom, 10000);
        EXPECT_EQ(dlg->m_rangeTo, 50000);
        EXPECT_EQ(dlg->m_amplitude, 1023);
        EXPECT_EQ(dlg->m_modeRaw, 1);
        EXPECT_EQ(dlg->m_modeCalibrated, 0);
        EXPECT_EQ(dlg->m_scroll, 0);
        EXPECT_EQ(dlg->m_slider.GetRangeMax(), 50000);
    });
}

TEST(DisplayOptions, AmplitudeOf2046RelabelsTheAxisInStepsOf186) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        RunOptions(*dlg, Edit{nullptr, nullptr, "2046"});
        ASSERT_EQ(dlg->m_amplitude, 2046);
        std::vector<std::string> vertical;
        // The labels at x 150 are the ones of the vertical axis.
        for (const AxisLabel& label : AxisLabels(dlg->m_recordLengthText, dlg->m_amplitude))
            if (label.x == 150) vertical.push_back(label.text);
        // Fatal, because the loop below indexes up to 12.
        ASSERT_EQ(vertical.size(), 13u);
        // 2046 is 11 * 186, so label 11 equals the amplitude and label 12 goes one step beyond it,
        // to 2232.
        for (int b = 0; b <= 12; ++b) EXPECT_EQ(vertical[b], std::to_string(186 * b)) << b;
    });
}

}  // namespace
