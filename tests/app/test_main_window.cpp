// The main window: its template, initial state, axis labels, menu, system menu, About box
// and the ways it ends.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "MainWindowFixture.h"
#include "Resources.h"
#include "Templates.h"

using uitest::MainWindowTest;

namespace {

// A zero sum stands for "all flags clear" below, which holds as long as the flags are only ever 0
// or 1; a -1 beside a 1 would cancel out unseen.
TEST_F(MainWindowTest, InitialisationGivesTheStartValues) {
    Run([&] {
        EXPECT_EQ(dlg.GetCaption(), "Chirolab");
        EXPECT_EQ(Text(IDC_RATE), "Not Connected");
        EXPECT_EQ(Text(IDC_FPS), "");
        EXPECT_EQ(Text(IDC_REFRESH), "");
        EXPECT_EQ(Text(IDC_RECORD_LENGTH), "25000");
        for (int n = 0; n < 24; ++n) EXPECT_EQ(Text(IDC_CHANNEL_FIRST + n), "");
        ui::ComboList list;
        list.Attach(dlg.GetDlgItem(IDC_CHANNEL_LIST));
        // An ASSERT inside the lambda leaves only the lambda, so the window still closes in order.
        // Here it also keeps the loop from reading items that do not exist. Index i shows i + 1:
        // the last, index 23, reads "24".
        ASSERT_EQ(list.GetCount(), 24);
        for (int i = 0; i < 24; ++i) EXPECT_EQ(list.GetItemText(i), std::to_string(i + 1));
        EXPECT_EQ(list.GetCurSel(), 0);
        EXPECT_EQ(dlg.m_channelIndex, 0);
        // The list index and the slot in the samples are different numbers: channel 1 is index 0
        // but slot 2. Code that picks a sample must use the slot, not the index.
        EXPECT_EQ(dlg.m_selectedSlot, 2);
        EXPECT_EQ(dlg.m_amplitude, 1023);
        EXPECT_EQ(dlg.m_rangeFrom, 10000);
        EXPECT_EQ(dlg.m_rangeTo, 50000);
        EXPECT_EQ(dlg.m_modeRaw, 1);
        EXPECT_EQ(dlg.m_modeSpread + dlg.m_modeCalibrated + dlg.m_scroll, 0);
        EXPECT_EQ(dlg.m_connected + dlg.m_recording + dlg.m_rangeFinding + dlg.m_hand3D +
                      dlg.m_pivotEnabled,
                  0);
        EXPECT_EQ(dlg.m_sampleCount, 0);
        // Opening the window starts neither timer, so no acquisition tick and no statistics run by
        // themselves.
        EXPECT_FALSE(dlg.HasTimer(kAcquisitionTimer));
        EXPECT_FALSE(dlg.HasTimer(kStatisticsTimer));
        EXPECT_TRUE(dlg.m_goButton.IsValid());
        EXPECT_EQ(dlg.m_goButton.GetWindowText(), "Go");
        EXPECT_EQ(dlg.m_hIcon, ui::FindDataFile("chirolab.png"));
        // The slider stands where the black frame is, with a tick every tenth of its range.
        ASSERT_TRUE(dlg.m_slider.IsValid());
        EXPECT_EQ(dlg.m_slider.GetRectInParent(),
                  dlg.GetDlgItem(IDC_SLIDER_FRAME).GetRectInParent());
        EXPECT_EQ(dlg.m_slider.GetDlgCtrlID(), IDC_SLIDER);
        EXPECT_EQ(dlg.m_slider.GetRangeMin(), 10000);
        EXPECT_EQ(dlg.m_slider.GetRangeMax(), 50000);
        // (50000 - 10000) / 10 = 4000.
        EXPECT_EQ(dlg.m_slider.GetTicFreq(), 4000);
        // The slider starts at the same value as the record length box, 25000, not at the low end
        // of its range.
        EXPECT_EQ(dlg.m_slider.GetPos(), 25000);
        EXPECT_TRUE(dlg.m_font.IsCreated());
    });
}

TEST_F(MainWindowTest, TemplateLaysTheChannelsOutInTheirBanks) {
    Run([&] {
        EXPECT_EQ(dlg.GetClientRect(), (ui::Rect{0, 0, 617, 432}));
        struct Case {
            int channel;
            ui::Rect box;  // pixels: x = du * 6 / 4, y = du * 13 / 8
        } cases[] = {
            {1, {23, 102, 67, 122}},   {6, {23, 346, 67, 366}},    {7, {78, 102, 122, 122}},
            {12, {78, 346, 122, 366}}, {13, {489, 102, 533, 122}}, {24, {546, 346, 590, 366}},
        };
        // Channels count from 1 and control ids from IDC_CHANNEL_FIRST, hence the - 1. Boxes 1 to
        // 6 run down one column: with a pitch of 30 units, five steps are 5 * 30 * 13 / 8 = 243.75
        // pixels, which takes the top from 102 to 346.
        for (const Case& c : cases) {
            EXPECT_EQ(dlg.GetDlgItem(IDC_CHANNEL_FIRST + c.channel - 1).GetRectInParent(), c.box)
                << c.channel;
        }
        // Each box is inside its bank, clear of the chart's rectangle, under its label.
        const ui::Rect chart{170, 75, 450, 375};
        const auto controls = dlg.clientWidget()->findChildren<QLabel*>();
        for (int n = 1; n <= 24; ++n) {
            const ui::Rect box = dlg.GetDlgItem(IDC_CHANNEL_FIRST + n - 1).GetRectInParent();
            const ui::Rect bank =
                n <= 12 ? ui::Rect{18, 68, 135, 374} : ui::Rect{483, 68, 599, 374};
            EXPECT_TRUE(box.left >= bank.left && box.right <= bank.right && box.top >= bank.top &&
                        box.bottom <= bank.bottom)
                << n;
            // The chart is a child window of its own and would hide whatever lies under it.
            // Touching edges are allowed; an overlap of one pixel is not.
            EXPECT_TRUE(box.right <= chart.left || box.left >= chart.right) << n;
            // The label is found by its exact text, so "1" does not match "12". Should two labels
            // carry the same number, the last one found is measured.
            const QLabel* label = nullptr;
            for (QLabel* l : controls)
                if (l->text() == QString::number(n)) label = l;
            ASSERT_NE(label, nullptr) << n;
            EXPECT_EQ(label->x(), box.left);
            // 12 units are 12 * 13 / 8 = 19.5 pixels. Box and label are each rounded to whole
            // pixels, so the distance may come out as 19, 20 or 21.
            EXPECT_NEAR(box.top - label->y(), 20, 1) << n;  // about 12 units above
            EXPECT_EQ(dlg.GetDlgItem(IDC_CHANNEL_FIRST + n - 1).GetAccessibleName(),
                      "Canal " + std::to_string(n));
        }
    });
}

// Order counts here: the items are compared position by position, popup after popup. A null text
// with id 0 stands for a separator.
TEST_F(MainWindowTest, MenuHoldsEveryItemWithItsId) {
    struct Item {
        const char* popup;
        const char* text;
        int id;
    } expected[] = {
        {"&Fichier", "&Ouvrir une Calibration", ID_FILE_OPEN_CALIBRATION},
        {"&Fichier", "&Enregistrer Calibration", ID_FILE_SAVE_CALIBRATION},
        {"&Fichier", nullptr, 0},
        {"&Fichier", "Enregistrer &Log", ID_SAVE_LOG},
        {"&Fichier", nullptr, 0},
        {"&Fichier", "&Quitter", ID_QUIT},
        {"&Glove", "&Connect", ID_GLOVE_CONNECT},
        {"&Glove", "C&alibrate", ID_GLOVE_CALIBRATE},
        {"&Glove", "C&onfig", ID_GLOVE_CONFIG},
        {"&Glove", nullptr, 0},
        {"&Glove", "&Main 3D", ID_GLOVE_HAND3D},
        {"&Affichage", "&Options", ID_DISPLAY_OPTIONS},
        {"?", "A &propos", ID_HELP_ABOUT},
    };
    Run([&] {
        auto* bar = dlg.widget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        // The texts built from the actions are temporary strings, which the char pointers of Item
        // could not keep alive. They go into a vector of their own, filled in step with seen, so
        // index i means the same item in both.
        std::vector<Item> seen;
        std::vector<std::string> texts;
        for (QAction* popup : bar->actions()) {
            // Each entry of the bar must own a popup: menu() is null for a plain action, and this
            // line would crash on it.
            for (QAction* a : popup->menu()->actions()) {
                texts.push_back(popup->text().toStdString() + "|" + a->text().toStdString());
                EXPECT_TRUE(a->isEnabled());
                EXPECT_FALSE(a->isChecked());
                if (a->isSeparator()) {
                    seen.push_back({nullptr, nullptr, 0});
                } else {
                    // The command id is read from the action's object name, after a prefix of four
                    // characters. If no number follows, toInt gives 0 and the id comparison fails.
                    seen.push_back({nullptr, nullptr, a->objectName().mid(4).toInt()});
                }
            }
        }
        // The loop below indexes expected by the size of seen, so the two must be equally long
        // before it starts.
        ASSERT_EQ(seen.size(), std::size(expected));
        for (size_t i = 0; i < seen.size(); ++i) {
            // A separator has no text, so it is expected as its popup's title and the bar alone,
            // "&Fichier|".
            const std::string want =
                std::string(expected[i].popup) + "|" + (expected[i].text ? expected[i].text : "");
            EXPECT_EQ(texts[i], want);
            EXPECT_EQ(seen[i].id, expected[i].id) << want;
        }
    });
}

TEST_F(MainWindowTest, SystemMenuHoldsTheAboutEntry) {
    Run([&] {
        const auto& items = dlg.SystemMenuItems();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].id, int(ui::SC_CLOSE));
        EXPECT_TRUE(items[1].text.empty());
        EXPECT_EQ(items[2].id, 16);
        EXPECT_EQ(items[2].text, "&A propos de Chirolab...");
    });
    // This dialog is never opened: its system menu can be read and extended as soon as it is
    // constructed. The one item left at the end is the entry it began with.
    ui::Dialog other(PortDialogTemplate());
    AddAboutToSystemMenu(other, "");  // an empty string adds neither separator nor entry
    EXPECT_EQ(other.SystemMenuItems().size(), 1u);
}

// The cases take both ends of the range 16 to 31, one id inside it, and its neighbours 15 and 32,
// which must open nothing.
TEST_F(MainWindowTest, SystemCommandsOfTheAboutRangeOpenTheAboutBox) {
    struct Case {
        unsigned id;
        bool about;
    } cases[] = {{16, true}, {31, true}, {17, true}, {32, false}, {15, false}};
    for (const Case& c : cases) {
        bool shown = false;
        std::vector<std::string> texts;
        Run([&] {
            // The handler has to be in place before OnSysCommand, because the About box is modal:
            // the call does not return until the box is closed, and only the handler closes it.
            uitest::WhenModal(
                "A propos de Chirolab",
                [&](QWidget* w) {
                    shown = true;
                    for (QLabel* l : w->findChildren<QLabel*>())
                        texts.push_back(l->text().toStdString());
                    uitest::ClickButton(w, "OK");
                },
                300);
            dlg.OnSysCommand(c.id);
            // When no box is expected, events are processed for 350, longer than the 300 given to
            // WhenModal, so a box that opened late would still set shown.
            uitest::Pump(c.about ? 0 : 350);
            // Closing the About box must not end the main window behind it.
            EXPECT_TRUE(dlg.IsOpen());
        });
        EXPECT_EQ(shown, c.about) << c.id;
        if (c.about) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Chirolab version 1.1"), texts.end());
        }
    }
}

TEST_F(MainWindowTest, TheAboutCommandRunsTheAboutBox) {
    bool shown = false;
    Run([&] {
        uitest::WhenModal("A propos de Chirolab", [&](QWidget* w) {
            shown = true;
            // Escape goes to the About box itself. Sent to the main window, it would end that one
            // with IDCANCEL.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        dlg.SendCommand(ID_HELP_ABOUT);
        EXPECT_TRUE(dlg.IsOpen());
    });
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, EveryWayOfEndingTheWindow) {
    enum Way { kQuit, kEscape, kEnter, kCloseBox, kSysClose };
    struct Case {
        Way way;
        int result;
    } cases[] = {{kQuit, ui::IDOK},
                 {kEscape, ui::IDCANCEL},
                 {kEnter, ui::IDOK},
                 {kCloseBox, ui::IDCANCEL},
                 {kSysClose, ui::IDCANCEL}};
    for (const Case& c : cases) {
        // Each way ends its window, so each case gets a new one; the result of RunModal is the
        // code the window ended with.
        uitest::TestableChirolabDlg window;
        const int result = uitest::RunModal(window, [&] {
            switch (c.way) {
                case kQuit:
                    window.SendCommand(ID_QUIT);  // before any connection: nothing to close
                    break;
                case kEscape:
                    QTest::keyClick(window.widget(), Qt::Key_Escape);
                    break;
                case kEnter:
                    // Return is pressed inside an edit box, where it must still reach the dialog
                    // and end it with IDOK instead of being swallowed by the box.
                    window.GetDlgItem(IDC_RECORD_LENGTH).SetFocus();
                    QTest::keyClick(window.GetDlgItem(IDC_RECORD_LENGTH).widget(), Qt::Key_Return);
                    break;
                case kCloseBox:
                    window.widget()->close();
                    break;
                case kSysClose:
                    window.OnSysCommand(ui::SC_CLOSE);
                    break;
            }
        });
        EXPECT_EQ(result, c.result) << c.way;
        EXPECT_EQ(g_port, nullptr);
    }
}

TEST_F(MainWindowTest, AxisLabelsArePaintedAroundTheChart) {
    Run([&] {
        const QImage image = dlg.clientWidget()->grab().toImage();
        // Dark pixels inside the cell of a label, none in the gap between two labels.
        auto darkIn = [&](int x, int y, int w, int h) {
            int dark = 0;
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i)
                    if (image.pixelColor(i, j).lightness() < 110) ++dark;
            return dark;
        };
        EXPECT_GT(darkIn(170, 375, 8, 12), 3);             // "0" under the chart's left edge
        // Labels stand 25 pixels apart at one pixel per unit: label 11 is "275" at x = 170 + 275 =
        // 445, just inside the chart's right edge at 450.
        EXPECT_GT(darkIn(170 + 25 * 11, 375, 16, 12), 6);  // "275"
        EXPECT_GT(darkIn(150, 70, 20, 12), 6);             // "1116" at the top of the left axis
        EXPECT_GT(darkIn(150, 370, 8, 12), 3);             // "0" at its bottom
        // The left axis steps by 93: 1116 / 93 = 12 steps over the 300 pixels from y = 70 to 370,
        // or 25 pixels each. The second label therefore begins at 95, and rows 83 to 93 must stay
        // empty.
        EXPECT_EQ(darkIn(150, 83, 20, 11), 0);             // between 1116 and 1023
    });
}

}  // namespace

namespace {

// Every text of the program's windows fits in its control: no label, button or group title
// is cut (the port dialog's radio buttons hide their own texts on purpose).
TEST(Templates, NoTextIsClipped) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ui::Dialog>()> make;
    } cases[] = {
        {"main", [] { return std::make_unique<CChirolabDlg>(); }},
        {"port", [] { return std::make_unique<ui::Dialog>(PortDialogTemplate()); }},
        {"about", [] { return std::make_unique<ui::Dialog>(AboutDialogTemplate()); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ui::Dialog> dlg = c.make();
        uitest::RunModal(*dlg, [&] {
            // Counts the controls measured, so that a dialog in which none were found fails at the
            // end instead of passing without a check.
            int checked = 0;
            for (QWidget* w : dlg->clientWidget()->findChildren<QWidget*>()) {
                const QFontMetrics fm(w->font());
                if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                    // The text is wrapped at the label's own width in a rectangle 1000 high, so
                    // the height it needs is not cut off. A single word too long to wrap shows up
                    // as excess width, which the second check catches.
                    const QRect need = fm.boundingRect(QRect(0, 0, label->width(), 1000),
                                                       Qt::TextWordWrap, label->text());
                    EXPECT_LE(need.height(), label->height())
                        << c.name << " " << label->text().toStdString();
                    EXPECT_LE(need.width(), label->width())
                        << c.name << " " << label->text().toStdString();
                    ++checked;
                } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                    // The '&' marks the shortcut letter and takes no room on screen, so it is
                    // removed before measuring. The 8 pixels leave space for the button's border.
                    // Radio buttons are not QPushButtons and never get here.
                    const int need = fm.horizontalAdvance(QString(button->text()).remove('&')) + 8;
                    EXPECT_LE(need, button->width())
                        << c.name << " " << button->text().toStdString();
                    EXPECT_GE(button->height(), fm.height() + 4) << c.name;
                    ++checked;
                } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                    // The title interrupts the frame line, so two average characters are added for
                    // the frame to remain visible beside it.
                    EXPECT_LE(fm.horizontalAdvance(box->title()) + 2 * fm.averageCharWidth(),
                              box->width())
                        << c.name << " " << box->title().toStdString();
                    ++checked;
                } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                    // Room for five digits: "25000" and every channel value.
                    EXPECT_LE(fm.horizontalAdvance("25000") + 4, edit->width()) << c.name;
                    EXPECT_GE(edit->height(), fm.height() + 4) << c.name;
                }
            }
            EXPECT_GE(checked, 3) << c.name;
        });
    }
}

}  // namespace
