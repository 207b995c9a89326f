// The dialog framework on Qt's offscreen platform: dialog units, data exchange, modal runs,
// timers, keys, command maps, notifications, menus and the system menu.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "UiTestSupport.h"

using namespace ui::tpl;
using uitest::RunModal;

namespace {

// Runs small template-built dialogs and checks how units become pixels, how members and controls
// exchange values, and how timers, keys, menus and notifications reach a dialog's handlers.
// RunModal opens a dialog and runs the test's lambda inside it; tests of the modal loop itself
// call DoModal directly. The dialog classes mostly record what they receive in public members,
// which the tests compare afterwards. UpdateData(false) copies members to controls and
// UpdateData(true) copies them back, both only while the dialog is open.
TEST(DialogUnits, TheDialogFontGivesTheOriginalBaseUnits) {
    const ui::DialogBaseUnits base = ui::BaseUnitsOfFont("MS Sans Serif", 8);
    EXPECT_EQ(base.cx, 6);
    EXPECT_EQ(base.cy, 13);
}

// With base units 6 and 13, x becomes x * 6 / 4 and y becomes y * 13 / 8. For example 159 gives
// 238.5 and so 239, 28 gives 45.5 and so 46, and -3 gives -4.5 and so -5.
TEST(DialogUnits, RectanglesRoundLikeMulDiv) {
    struct Case {
        ui::Rect units, pixels;
    } cases[] = {
        {{0, 0, 4, 8}, {0, 0, 6, 13}},
        {{159, 15, 281, 28}, {239, 24, 422, 46}},  // halves round away from zero
        {{1, 1, 3, 3}, {2, 2, 5, 5}},
        {{-3, -5, 0, 0}, {-5, -8, 0, 0}},
        {{411, 266, 411, 266}, {617, 432, 617, 432}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::DialogUnitsToPixels(c.units, {6, 13}), c.pixels)
            << c.units.left << "," << c.units.top;
    }
}

// Layout for the placement and accessibility tests. The order of the controls matters as well as
// their positions: the label "Nom :" comes before the edit box that takes its name.
ui::DialogTemplate LayoutTemplate() {
    ui::DialogTemplate t;
    t.caption = "Mise en page";
    t.cx = 200;
    t.cy = 100;
    t.controls = {
        Label("Nom :", 7, 9, 30, 8),
        Edit(1001, 41, 7, 29, 12),
        PushButton(1002, "&Annuler", 69, 73, 53, 14),
        Edit(1003, 80, 7, 29, 12, "Nom choisi"),
        DropDownList(1004, 67, 16, 56, 56, {"1", "2"}),
        Label("", 7, 40, 60, 8, 1005, ui::kStyleNone, "Débit"),
    };
    return t;
}

TEST(DialogUnits, ControlsAndClientAreaArePlacedFromTheFont) {
    ui::Dialog dlg(LayoutTemplate());
    RunModal(dlg, [&] {
        // 200 * 6 / 4 = 300 and 100 * 13 / 8 = 162.5, rounded to 163.
        EXPECT_EQ(dlg.GetClientRect(), (ui::Rect{0, 0, 300, 163}));
        // x, y, cx, cy converted one by one.
        EXPECT_EQ(dlg.GetDlgItem(1001).GetRectInParent(), (ui::Rect{62, 11, 106, 31}));
        // Size and position are rounded apart and then added: 69 gives 103.5, so 104, and 53 gives
        // 79.5, so 80, which puts the right edge at 184. Converting the far corner 122 directly
        // would give 183.
        EXPECT_EQ(dlg.GetDlgItem(1002).GetRectInParent(), (ui::Rect{104, 119, 184, 142}));
        // A drop-down list shows one line; its template height holds the dropped list.
        const ui::Rect list = dlg.GetDlgItem(1004).GetRectInParent();
        // The top is 16 * 13 / 8 = 26. The full template height of 56 units would be 91 pixels,
        // well over the limit checked next.
        EXPECT_EQ(list.top, 26);
        EXPECT_LT(list.Height(), 30);
        EXPECT_GE(list.Height(), 20);
    });
}

TEST(Accessibility, NamesComeFromTextsLabelsOrTheTemplate) {
    ui::Dialog dlg(LayoutTemplate());
    RunModal(dlg, [&] {
        // The name is the label's text without its colon, and a button's name drops the ampersand
        // that marks its access key.
        EXPECT_EQ(dlg.GetDlgItem(1001).GetAccessibleName(), "Nom");
        EXPECT_EQ(dlg.GetDlgItem(1002).GetAccessibleName(), "Annuler");
        // A name given in the template wins over the label that stands before the control.
        EXPECT_EQ(dlg.GetDlgItem(1003).GetAccessibleName(), "Nom choisi");
        EXPECT_EQ(dlg.GetDlgItem(1004).GetAccessibleName(), "Nom");
        EXPECT_EQ(dlg.GetDlgItem(1001).widget()->objectName(), "ctl_1001");
        // A label showing a value keeps its name and tells its text as an edit box does.
        dlg.GetDlgItem(1005).SetWindowText("9216 bps");
        QAccessibleInterface* value =
            QAccessible::queryAccessibleInterface(dlg.GetDlgItem(1005).widget());
        ASSERT_NE(value, nullptr);
        // The accessible name stays the one from the template after the text has changed, while
        // the text interface gives the new value.
        EXPECT_EQ(value->text(QAccessible::Name), QString::fromUtf8("Débit"));
        ASSERT_NE(value->textInterface(), nullptr);
        EXPECT_EQ(value->textInterface()->text(0, value->textInterface()->characterCount()),
                  "9216 bps");
        EXPECT_TRUE(value->state().readOnly);
    });
}

// A dialog with one control of each exchanged kind.
class ExchangeDlg : public ui::Dialog {
public:
    // The last argument of a radio button marks the start of a group: 1010 to 1012 form one, 1013
    // and 1014 the other.
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Echange";
        t.cx = 200;
        t.cy = 120;
        t.controls = {
            Edit(1001, 5, 5, 40, 12),
            Edit(1002, 5, 20, 40, 12),
            Label("", 5, 35, 40, 8, 1003),
            RadioButton(1010, "A", 60, 5, 30, 10, true),
            RadioButton(1011, "B", 60, 17, 30, 10, false),
            RadioButton(1012, "C", 60, 29, 30, 10, false),
            RadioButton(1013, "X", 100, 5, 30, 10, true),
            RadioButton(1014, "Y", 100, 17, 30, 10, false),
            CheckBox(1020, "Coche", 60, 45, 40, 10),
            DropDownList(1030, 5, 50, 40, 40, {"a", "b", "c"}),
        };
        return t;
    }
    ExchangeDlg() : Dialog(Tpl()) {}
    std::string m_texts[2];
    std::string m_label;
    // A radio member holds the position of the chosen button within its group, counted from 0, and
    // -1 when none is chosen. The list index follows the same rule.
    int m_first = -1;
    int m_second = -1;
    int m_check = 0;
    int m_list = -1;

protected:
    void DoDataExchange(ui::DataExchange& dx) override {
        dx.Text(1001, m_texts[0]);
        dx.Text(1002, m_texts[1]);
        dx.Text(1003, m_label);
        // A group is exchanged through the id of its first button: with 1010, the value 2 stands
        // for 1012.
        dx.Radio(1010, m_first);
        dx.Radio(1013, m_second);
        dx.Check(1020, m_check);
        dx.ListIndex(1030, m_list);
    }
};

// Returns the Qt widget behind a control, or null if it is of another class than T. The dialog has
// to be open, and the callers use the result without checking it.
template <class T>
T* W(ui::Dialog& d, int id) {
    return qobject_cast<T*>(d.GetDlgItem(id).widget());
}

TEST(DataExchange, MembersToControls) {
    struct Case {
        int first, second, check, list;
        bool a, b, c, x, y;
    } cases[] = {
        {0, 1, 1, 2, true, false, false, false, true},
        {2, 0, 0, 0, false, false, true, true, false},
        {-1, -1, 0, -1, false, false, false, false, false},
        {1, -1, 1, 1, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        ExchangeDlg dlg;
        RunModal(dlg, [&] {
            // Start from another state, so that the exchange has to clear as well as set.
            W<QRadioButton>(dlg, 1011)->setChecked(true);
            W<QRadioButton>(dlg, 1014)->setChecked(true);
            // Accented texts go through the exchange as UTF-8 strings and must come out unchanged
            // in the widget.
            dlg.m_texts[0] = "Élan 1";
            dlg.m_texts[1] = "deux";
            dlg.m_label = "étiquette";
            dlg.m_first = c.first;
            dlg.m_second = c.second;
            dlg.m_check = c.check;
            dlg.m_list = c.list;
            ASSERT_TRUE(dlg.UpdateData(false));
            EXPECT_EQ(W<QLineEdit>(dlg, 1001)->text(), QString::fromUtf8("Élan 1"));
            EXPECT_EQ(W<QLineEdit>(dlg, 1002)->text(), "deux");
            EXPECT_EQ(W<QLabel>(dlg, 1003)->text(), QString::fromUtf8("étiquette"));
            EXPECT_EQ(W<QRadioButton>(dlg, 1010)->isChecked(), c.a) << c.first;
            EXPECT_EQ(W<QRadioButton>(dlg, 1011)->isChecked(), c.b) << c.first;
            EXPECT_EQ(W<QRadioButton>(dlg, 1012)->isChecked(), c.c) << c.first;
            EXPECT_EQ(W<QRadioButton>(dlg, 1013)->isChecked(), c.x) << c.second;
            EXPECT_EQ(W<QRadioButton>(dlg, 1014)->isChecked(), c.y) << c.second;
            EXPECT_EQ(W<QCheckBox>(dlg, 1020)->isChecked(), c.check == 1);
            EXPECT_EQ(W<QComboBox>(dlg, 1030)->currentIndex(), c.list);
        });
    }
}

TEST(DataExchange, ControlsToMembers) {
    ExchangeDlg dlg;
    RunModal(dlg, [&] {
        W<QLineEdit>(dlg, 1001)->setText(QString::fromUtf8("réglé"));
        W<QLineEdit>(dlg, 1002)->setText("2");
        // A real click rather than setChecked, so that the grouping acts as it does for an
        // operator.
        QTest::mouseClick(W<QRadioButton>(dlg, 1012), Qt::LeftButton);
        QTest::mouseClick(W<QCheckBox>(dlg, 1020), Qt::LeftButton);
        W<QComboBox>(dlg, 1030)->setCurrentIndex(1);
        ASSERT_TRUE(dlg.UpdateData(true));
        EXPECT_EQ(dlg.m_texts[0], "réglé");
        EXPECT_EQ(dlg.m_texts[1], "2");
        // 1012 is the third button of its group, hence index 2.
        EXPECT_EQ(dlg.m_first, 2);
        EXPECT_EQ(dlg.m_second, -1);  // the other group is untouched by the click
        EXPECT_EQ(dlg.m_check, 1);
        EXPECT_EQ(dlg.m_list, 1);
        // The radio group stays exclusive for the operator.
        QTest::mouseClick(W<QRadioButton>(dlg, 1010), Qt::LeftButton);
        QTest::mouseClick(W<QCheckBox>(dlg, 1020), Qt::LeftButton);
        dlg.UpdateData(true);
        EXPECT_EQ(dlg.m_first, 0);
        EXPECT_FALSE(W<QRadioButton>(dlg, 1012)->isChecked());
        EXPECT_EQ(dlg.m_check, 0);
    });
}

// Sets its edit box from its timer, as the acquisition tick does.
class TickingDlg : public ExchangeDlg {
public:
    int ticks = 0;
    int stopAfter = 50;
    // Separate from opening the dialog, so the test can connect its counter before the first tick.
    void Start() { SetTimer(1, 1); }

protected:
    void OnTimer(unsigned) override {
        // The text is built before ticks is raised, so 50 ticks write "300" to "349" and a later
        // single tick writes "350".
        m_texts[0] = std::to_string(300 + ticks);
        UpdateData(false);
        // Stops at exactly stopAfter. The later SendTimer calls raise the count beyond it and do
        // not pass here again.
        if (++ticks == stopAfter) KillTimer(1);
    }
};

TEST(DataExchange, EditTextsSetByTimersReachTheScreenOncePerFrame) {
    TickingDlg dlg;
    RunModal(dlg, [&] {
        auto* edit = W<QLineEdit>(dlg, 1001);
        int layouts = 0;
        // Counts how often the widget's text really changes, which is less often than the program
        // sets it.
        QObject::connect(edit, &QLineEdit::textChanged, [&] { ++layouts; });
        dlg.Start();
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.ticks == dlg.stopAfter; }));
        EXPECT_EQ(dlg.GetDlgItem(1001).GetWindowText(), "349");  // the program reads it at once
        ASSERT_TRUE(uitest::WaitFor([&] { return edit->text() == "349"; }, 500));
        // 50 texts were set, so fewer than 25 changes may have reached the widget.
        EXPECT_LT(layouts, dlg.stopAfter / 2);
        // The same through SendTimer, the platform's own dispatch.
        dlg.SendTimer(1);
        EXPECT_EQ(dlg.GetDlgItem(1001).GetWindowText(), "350");
        ASSERT_TRUE(uitest::WaitFor([&] { return edit->text() == "350"; }, 500));
        // What the operator types replaces a text not shown yet, until the next exchange.
        dlg.SendTimer(1);
        edit->setText("tape");
        uitest::Pump(40);
        EXPECT_EQ(edit->text(), "tape");
        dlg.UpdateData(true);
        EXPECT_EQ(dlg.m_texts[0], "tape");
        // Outside timers the box shows the text at once.
        dlg.m_texts[0] = "direct";
        dlg.UpdateData(false);
        EXPECT_EQ(edit->text(), "direct");
    });
}

// Before the first run there is no window: the exchange reports failure, members keep their values
// and a control lookup gives an invalid handle.
TEST(DataExchange, NothingHappensWhileTheDialogIsClosed) {
    ExchangeDlg dlg;
    dlg.m_texts[0] = "garde";
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_texts[0], "garde");
    EXPECT_FALSE(dlg.GetDlgItem(1001).IsValid());
}

// Ends itself from its own timer; counts what ran after EndDialog.
class TimerDlg : public ui::Dialog {
public:
    TimerDlg() : Dialog(Tpl()) {}
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Minuterie";
        t.cx = 100;
        t.cy = 40;
        t.controls = {Edit(1001, 5, 5, 40, 12)};
        return t;
    }
    int ticks = 0;
    bool ranAfterEnd = false;
    bool openAfterEnd = false;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        // Set on every opening, since the timers disappear with the window.
        SetTimer(7, 5);
        return true;
    }
    void OnTimer(unsigned id) override {
        // Only timer 7 counts towards the end of the run.
        if (id != 7) return;
        if (++ticks == 3) {
            EndDialog(42);
            ranAfterEnd = true;
            openAfterEnd = IsOpen();
        }
    }
};

TEST(ModalRun, EndDialogFromATimerEndsTheLoopAfterTheHandler) {
    TimerDlg dlg;
    ui::Window edit;
    const int result = dlg.DoModal();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(dlg.ticks, 3);
    EXPECT_TRUE(dlg.ranAfterEnd);
    EXPECT_TRUE(dlg.openAfterEnd);  // the window goes only once the handler has returned
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_FALSE(dlg.HasTimer(7));
    // Six periods of the 5 ms timer, long enough for a leftover timer to show itself.
    uitest::Pump(30);
    EXPECT_EQ(dlg.ticks, 3);  // its timers went with the window
    // A second run works again from a fresh window.
    dlg.ticks = 0;
    EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(ModalRun, ControlHandlesOutliveTheirWindowSafely) {
    TimerDlg dlg;
    ui::Window kept;
    // The handle is copied out of the lambda and outlives the window, which is gone when RunModal
    // returns.
    RunModal(dlg, [&] { kept = dlg.GetDlgItem(1001); });
    EXPECT_FALSE(kept.IsValid());
    kept.SetWindowText("rien");  // no effect, no crash
    EXPECT_EQ(kept.GetWindowText(), "");
}

// A window whose timer keeps counting while a dialog it opened runs its own modal loop.
class OwnerDlg : public ui::Dialog {
public:
    OwnerDlg() : Dialog(TimerDlg::Tpl()) {}
    int ticks = 0;
    int ticksWhileChildOpen = -1;
    int childResult = 0;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        SetTimer(1, 10);
        MapCommand(900, [this] {
            // The child borrows the address of the owner's counter; it is a local of this handler,
            // so the owner outlives it.
            ChildDlg child(this, &ticks);
            // Read before the child opens. The child takes its own starting value later, so the
            // difference found here is at least the 5 ticks it waits for.
            const int before = ticks;
            childResult = child.DoModal();
            ticksWhileChildOpen = ticks - before;
            EndDialog(ui::IDOK);
        });
        return true;
    }
    void OnTimer(unsigned id) override {
        if (id == 1) ++ticks;
    }

    class ChildDlg : public ui::Dialog {
    public:
        ChildDlg(Dialog* parent, int* ownerTicks)
            : Dialog(TimerDlg::Tpl(), parent), owner_(ownerTicks) {}

    protected:
        bool OnInitDialog() override {
            Dialog::OnInitDialog();
            start_ = *owner_;
            SetTimer(3, 2);
            return true;
        }
        void OnTimer(unsigned) override {
            // Looks every 2 ms at a counter that moves every 10 ms, so the child usually lives for
            // about 50 ms.
            if (*owner_ - start_ >= 5) EndDialog(ui::IDOK);
        }

    private:
        int* owner_;
        int start_ = 0;
    };
};

TEST(ModalRun, TheOwnerTimersFireInsideANestedModalLoop) {
    OwnerDlg dlg;
    // Queued first, because DoModal blocks: the command arrives once the owner's loop is running.
    QTimer::singleShot(0, [&] { dlg.SendCommand(900); });
    QTimer::singleShot(5000, [&] { dlg.EndDialog(-5); });  // safety net only
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.childResult, ui::IDOK);
    EXPECT_GE(dlg.ticksWhileChildOpen, 5);
}

// The timer handler blocks the thread once for a long while.
class BusyDlg : public ui::Dialog {
public:
    BusyDlg() : Dialog(TimerDlg::Tpl()) {}
    int ticks = 0;
    bool block = false;
    void Start() { SetTimer(1, 10); }

protected:
    void OnTimer(unsigned) override {
        ++ticks;
        if (block) {
            block = false;
            QThread::msleep(300);
        }
    }
};

TEST(Timers, LateTicksAreMergedNeverQueued) {
    BusyDlg dlg;
    RunModal(dlg, [&] {
        dlg.Start();
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.ticks >= 2; }));
        dlg.block = true;
        // The handler and this wait share one thread, so the cleared flag is seen only after the
        // long handler has returned.
        ASSERT_TRUE(uitest::WaitFor([&] { return !dlg.block; }));
        // 300 ms of missed periods: a queueing timer would now deliver about 30 ticks in a
        // row. Three passes of the loop without waiting deliver at most the merged one.
        const int after = dlg.ticks;
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_LE(dlg.ticks - after, 1);
    });
}

TEST(Timers, SetTimerRestartsKillTimerStops) {
    BusyDlg dlg;
    RunModal(dlg, [&] {
        EXPECT_FALSE(dlg.HasTimer(1));
        dlg.Start();
        dlg.Start();  // the same id again: still one timer
        EXPECT_TRUE(dlg.HasTimer(1));
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.ticks >= 3; }));
        // The first call removes the timer, the second finds none. Had the repeated Start made a
        // second timer, ticks would go on after this.
        EXPECT_TRUE(dlg.KillTimer(1));
        EXPECT_FALSE(dlg.KillTimer(1));
        const int stopped = dlg.ticks;
        // Five periods of the 10 ms timer without a tick show that it has stopped.
        uitest::Pump(50);
        EXPECT_EQ(dlg.ticks, stopped);
    });
    ui::Dialog closed(TimerDlg::Tpl());
    EXPECT_FALSE(closed.SetTimer(1, 10));  // no window, no timer
}

// Records the commands it receives.
class KeysDlg : public ui::Dialog {
public:
    static ui::DialogTemplate Tpl(bool withDefault) {
        ui::DialogTemplate t;
        t.caption = "Touches";
        t.cx = 150;
        t.cy = 60;
        t.controls = {
            Edit(1001, 5, 5, 40, 12),
            PushButton(1051, "Autre", 5, 40, 40, 14),
        };
        // The default button is optional, because its presence changes what Enter does in the edit
        // box.
        if (withDefault) t.controls.push_back(DefPushButton(1050, "Défaut", 60, 40, 40, 14));
        return t;
    }
    explicit KeysDlg(bool withDefault) : Dialog(Tpl(withDefault)) {
        MapCommand(1050, [this] { commands.push_back(1050); });
        MapCommand(1051, [this] { commands.push_back(1051); });
    }
    std::vector<int> commands;
    std::string m_text;

protected:
    void DoDataExchange(ui::DataExchange& dx) override { dx.Text(1001, m_text); }
};

// Each case opens a new dialog, performs one action and compares three things: the result, the
// recorded commands and the text member. Enter in the edit box is OK without a default button, but
// presses the default button if there is one.
TEST(Keys, EscapeEnterAndTheCloseBox) {
    enum Action { kEscape, kEnterInEdit, kEnterOnButton, kCloseBox, kEnterWithDefault };
    struct Case {
        Action action;
        bool withDefault;
        int result;
        std::vector<int> commands;
        std::string text;
    } cases[] = {
        {kEscape, false, ui::IDCANCEL, {}, ""},
        {kEnterInEdit, false, ui::IDOK, {}, "tape 7"},  // OK takes the controls back
        {kEnterOnButton, false, ui::IDCANCEL, {1051}, ""},
        {kCloseBox, false, ui::IDCANCEL, {}, ""},
        {kEnterWithDefault, true, ui::IDCANCEL, {1050}, ""},
    };
    for (const Case& c : cases) {
        KeysDlg dlg(c.withDefault);
        const int result = RunModal(dlg, [&] {
            QWidget* window = dlg.widget();
            auto* edit = W<QLineEdit>(dlg, 1001);
            switch (c.action) {
                case kEscape:
                    QTest::keyClick(window, Qt::Key_Escape);
                    break;
                case kEnterInEdit:
                    edit->setFocus();
                    // Typed through key events, so the text is in the widget but not yet in
                    // m_text; the OK that follows has to fetch it.
                    QTest::keyClicks(edit, QStringLiteral("tape 7"));
                    QTest::keyClick(edit, Qt::Key_Return);
                    break;
                case kEnterOnButton:
                    W<QPushButton>(dlg, 1051)->setFocus();
                    QTest::keyClick(W<QPushButton>(dlg, 1051), Qt::Key_Return);
                    break;
                case kCloseBox:
                    window->close();
                    break;
                case kEnterWithDefault:
                    edit->setFocus();
                    // The keypad's Enter is a different Qt key from Return, and it has to press
                    // the default button too.
                    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
                    break;
            }
        });
        EXPECT_EQ(result, c.result) << c.action;
        EXPECT_EQ(dlg.commands, c.commands) << c.action;
        EXPECT_EQ(dlg.m_text, c.text) << c.action;
    }
}

// The dialog template keeps a pointer to this menu, so it has to outlive the dialogs that use it.
// Popups carry id 0 and their entries carry the command ids.
ui::MenuTemplate g_menu{
    129,
    {{"&Fichier", 0, {{"&Ouvrir", 500, {}}, ui::MenuSeparator(), {"&Quitter", 501, {}}}},
     {"?", 0, {{"A &propos", 502, {}}}}}};

// Adds a menu bar, an OK button and a command button to the timer dialog's template. Commands 500,
// 502 and 1060 are mapped; 501 and IDOK are left out on purpose, as the tests rely on what happens
// to unmapped ids.
class MenuDlg : public ui::Dialog {
public:
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t = TimerDlg::Tpl();
        t.caption = "Menus";
        t.menu = &g_menu;
        t.controls.push_back(PushButton(ui::IDOK, "OK", 50, 20, 40, 14));
        t.controls.push_back(PushButton(1060, "Fais", 5, 20, 40, 14));
        return t;
    }
    MenuDlg() : Dialog(Tpl()) {
        MapCommand(500, [this] { commands.push_back(500); });
        // A member function can be mapped as well as a lambda; both forms must reach the same
        // list.
        MapCommand(502, &MenuDlg::OnAbout);
        MapCommand(1060, [this] { commands.push_back(1060); });
    }
    void OnAbout() { commands.push_back(502); }
    std::vector<int> commands;
    std::vector<unsigned> sysCommands;

protected:
    void OnSysCommand(unsigned id) override {
        sysCommands.push_back(id);
        // The base class still handles the entry after it is recorded; without this call the close
        // entry would not end the dialog.
        Dialog::OnSysCommand(id);
    }
};

TEST(Menus, TheMenuBarFollowsItsTemplateAndReachesTheCommandMap) {
    MenuDlg dlg;
    RunModal(dlg, [&] {
        auto* bar = dlg.widget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        const QList<QAction*> popups = bar->actions();
        ASSERT_EQ(popups.size(), 2);
        EXPECT_EQ(popups[0]->text(), "&Fichier");
        EXPECT_EQ(popups[1]->text(), "?");
        const QList<QAction*> items = popups[0]->menu()->actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "&Ouvrir");
        EXPECT_TRUE(items[1]->isSeparator());
        // Menu actions are named cmd_ plus their id, which is how the test finds entry 502 without
        // walking through the menus.
        EXPECT_EQ(items[2]->objectName(), "cmd_501");
        EXPECT_TRUE(items[2]->isEnabled());
        EXPECT_FALSE(items[2]->isCheckable());
        items[0]->trigger();
        dlg.widget()->findChild<QAction*>("cmd_502")->trigger();
        items[2]->trigger();  // not in the map: nothing happens
        QTest::mouseClick(W<QPushButton>(dlg, 1060), Qt::LeftButton);
        // One id from each route in the order used: a menu entry, an entry with a member function,
        // and a button. The missing 501 shows that the unmapped entry was ignored.
        EXPECT_EQ(dlg.commands, (std::vector<int>{500, 502, 1060}));
        EXPECT_TRUE(dlg.IsOpen());
        // A button with the id of OK and no entry in the map is the OK action.
        QTest::mouseClick(W<QPushButton>(dlg, ui::IDOK), Qt::LeftButton);
    });
    EXPECT_FALSE(dlg.IsOpen());
}

TEST(SystemMenu, AltSpaceShowsItsEntriesAndRoutesTheChoice) {
    MenuDlg dlg;
    dlg.AppendSystemMenuSeparator();
    dlg.AppendSystemMenuItem(16, "&A propos de Menus...");
    // The menu starts with the close entry alone, so the two additions made before opening bring
    // it to three.
    const auto& items = dlg.SystemMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, int(ui::SC_CLOSE));
    EXPECT_TRUE(items[1].text.empty());
    EXPECT_EQ(items[2].id, 16);

    std::vector<QString> shown;
    const int result = RunModal(dlg, [&] {
        // Choose the About entry, then the close entry.
        for (unsigned wanted : {16u, unsigned(ui::SC_CLOSE)}) {
            // Armed before the key is sent, so that it fires while the popup is up. The wanted id
            // is copied because the loop variable moves on.
            QTimer::singleShot(20, [&shown, wanted] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) return;
                for (QAction* a : menu->actions()) shown.push_back(a->text());
                QAction* action = nullptr;
                for (QAction* a : menu->actions())
                    if (a->objectName() == QStringLiteral("sys_%1").arg(wanted)) action = a;
                // Return triggers the active entry, so the wanted one is made active first.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QTest::keyClick(dlg.widget()->windowHandle(), Qt::Key_Space, Qt::AltModifier);
            // Once a choice has closed the dialog there is no window left to send the key to.
            if (!dlg.IsOpen()) break;
        }
    });
    EXPECT_EQ(dlg.sysCommands, (std::vector<unsigned>{16u, unsigned(ui::SC_CLOSE)}));
    EXPECT_EQ(result, ui::IDCANCEL);  // the close entry cancels
    // The entries are gathered from every popup shown; the first three belong to the first one,
    // and the indexes below need them to exist.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "&Fermer");
    EXPECT_EQ(shown[2], "&A propos de Menus...");
}

// List selection and slider notifications reach the map only when the operator acts.
class NotifyDlg : public ui::Dialog {
public:
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Notifications";
        t.cx = 200;
        t.cy = 80;
        t.controls = {
            DropDownList(1030, 5, 5, 40, 40, {"a", "b", "c"}),
            BlackFrame(1038, 50, 5, 122, 13),
        };
        return t;
    }
    NotifyDlg() : Dialog(Tpl()) {
        MapSelChange(1030, [this] {
            // The list member must be refreshed first, or the handler would record the selection
            // from before the change.
            UpdateData(true);
            selections.push_back(m_list);
        });
        MapHScroll([this](int id) { scrolls.push_back({id, m_slider.GetPos()}); });
    }
    int m_list = -1;
    ui::Slider m_slider;
    std::vector<int> selections;
    std::vector<std::pair<int, int>> scrolls;

protected:
    void DoDataExchange(ui::DataExchange& dx) override { dx.ListIndex(1030, m_list); }
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        // GetWindowRect gives screen coordinates, while the slider is placed in the dialog's
        // client area.
        const ui::Rect frame = ScreenToClient(GetDlgItem(1038).GetWindowRect());
        m_slider.Create(*this, frame, ui::kTicksTop | ui::kAutoTicks, 102, "Echelle");
        m_slider.SetTicFreq(4000);
        // The range is set before the position because a slider holds its position inside its
        // range, and 25000 has to be valid when it is set.
        m_slider.SetRange(10000, 50000, true);
        m_slider.SetPos(25000);
        return true;
    }
};

TEST(Notifications, ListSelectionChangeComesFromTheOperatorOnly) {
    NotifyDlg dlg;
    RunModal(dlg, [&] {
        dlg.m_list = 2;
        // Moves the list to index 2 from the program, which must not reach the selection handler.
        dlg.UpdateData(false);
        EXPECT_TRUE(dlg.selections.empty());
        auto* combo = W<QComboBox>(dlg, 1030);
        combo->setFocus();
        // One step up from the last entry, index 2, selects index 1, and this time the handler
        // runs.
        QTest::keyClick(combo, Qt::Key_Up);
        EXPECT_EQ(dlg.selections, std::vector<int>{1});
    });
}

TEST(Slider, CreatedOverItsFrameWithRangeTicksAndPosition) {
    NotifyDlg dlg;
    RunModal(dlg, [&] {
        ui::Slider& s = dlg.m_slider;
        ASSERT_TRUE(s.IsValid());
        EXPECT_EQ(s.GetRectInParent(), dlg.GetDlgItem(1038).GetRectInParent());
        // A control created by hand is found by its id just like one from the template.
        EXPECT_EQ(dlg.GetDlgItem(102).widget(), s.widget());
        EXPECT_EQ(s.GetRangeMin(), 10000);
        EXPECT_EQ(s.GetRangeMax(), 50000);
        EXPECT_EQ(s.GetTicFreq(), 4000);
        EXPECT_EQ(s.GetPos(), 25000);
        auto* slider = qobject_cast<QSlider*>(s.widget());
        EXPECT_EQ(slider->tickPosition(), QSlider::TicksAbove);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(s.GetAccessibleName(), "Echelle");
        EXPECT_TRUE(dlg.scrolls.empty());  // the program's own moves notify nobody
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        ASSERT_EQ(dlg.scrolls.size(), 1u);
        // The arrow key moves by one, 25000 to 25001, and the handler is given the slider's id and
        // can already read the new position.
        EXPECT_EQ(dlg.scrolls[0], std::make_pair(102, 25001));
        QTest::keyClick(slider, Qt::Key_PageUp);  // a page is a fifth of the range
        // The range spans 40000, so a page is 8000 and 25001 becomes 33001.
        EXPECT_EQ(s.GetPos(), 33001);
        dlg.scrolls.clear();
        // The position 33001 no longer fits under the new maximum and is pulled down to 20000.
        s.SetRangeMax(20000, true);  // the position follows the range, silently
        EXPECT_EQ(s.GetPos(), 20000);
        // The new minimum lies above the current maximum of 20000 and must still be taken as
        // given.
        s.SetRangeMin(30000, true);
        EXPECT_EQ(s.GetRangeMin(), 30000);
        EXPECT_TRUE(dlg.scrolls.empty());
    });
}

}  // namespace
