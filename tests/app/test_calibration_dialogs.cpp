// The calibration dialogs driven through their windows: the input configuration from the
// main window, the calibration grid, and a range-finding run carried by the main window's
// acquisition tick.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "CalibrationGridDlg.h"
#include "ChirolabDlg.h"
#include "GlovePty.h"
#include "InputConfigDlg.h"
#include "MainWindowFixture.h"
#include "RangeFindingDlg.h"
#include "Resources.h"
#include "SerialPort.h"
#include "Tactilink.h"
#include "UiTestSupport.h"

namespace {

const QString kConfigCaption = QString::fromUtf8("Configuration des Entrées");

// Controls carry the object name "ctl_" followed by their id. The result is null when no line edit
// of that name exists, so a wrong id must be caught before the pointer is used.
QLineEdit* EditOf(QWidget* window, int id) {
    return window->findChild<QLineEdit*>(QStringLiteral("ctl_%1").arg(id));
}

QCheckBox* PivotBox(QWidget* window) {
    return window->findChild<QCheckBox*>(
        QStringLiteral("ctl_%1").arg(CInputConfigDlg::kPivotCheckId));
}

// The 30 edits of the configuration, in the order of the records they show.
std::vector<int> AllConfigEdits() {
    std::vector<int> ids;
    // Ids 1004 to 1017 are the channels of the 14 joints and 1018 to 1031 their largest bends. The
    // pivot's two edits, bend 1034 and channel 1059, lie outside that run and are added after it.
    for (int id = 1004; id <= 1031; ++id) ids.push_back(id);
    ids.push_back(1034);
    ids.push_back(1059);
    return ids;
}

class MainWindowCalibration : public ::testing::Test {
protected:
    CChirolabDlg window;

    // Runs the main window; body runs inside its loop once it is up.
    void Run(const std::function<void()>& body) { uitest::RunModal(window, body); }

    // "C&onfig"; act runs on the configuration dialog once it shows and must close it.
    void Config(const std::function<void(QWidget*)>& act) {
        // WhenModal gives up without a failure if the dialog never appears, so this flag is what
        // turns a missing dialog into a failed test.
        bool seen = false;
        uitest::WhenModal(kConfigCaption, [&](QWidget* w) {
            seen = true;
            // Texts set by the program reach the boxes within a display frame.
            uitest::Pump(60);
            act(w);
        });
        // The watch has to be set before this call, because the command runs the dialog modally
        // and returns after it has closed.
        window.SendCommand(ID_GLOVE_CONFIG);
        EXPECT_TRUE(seen);
    }
};

TEST_F(MainWindowCalibration, ConfigAfterStartUpShowsZerosAndCancelOnlyNamesTheJoints) {
    Run([&] {
        Config([](QWidget* w) {
            for (int id : AllConfigEdits()) {
                ASSERT_NE(EditOf(w, id), nullptr) << id;
                EXPECT_EQ(EditOf(w, id)->text(), "0") << id;
                // A value other than the stored 0, so that a Cancel which wrote the edits back
                // would show in the records below.
                EditOf(w, id)->setText("77");
            }
            ASSERT_NE(PivotBox(w), nullptr);
            EXPECT_FALSE(PivotBox(w)->isChecked());
            PivotBox(w)->setChecked(true);
            EXPECT_TRUE(uitest::ClickButton(w, "Cancel"));
        });
    });
    // The loop covers the pivot as well as the 14 joints. Opening the dialog fills in the names
    // even when it is cancelled, while the numbers stay at 0.
    for (int i = 0; i < kJointCount; ++i) {
        EXPECT_EQ(window.m_calibration[i].name, JointNames[i]) << i;
        EXPECT_EQ(window.m_calibration[i].an, 0) << i;
        EXPECT_EQ(window.m_calibration[i].angleMax, 0) << i;
        EXPECT_EQ(window.m_calibration[i].min, 0u) << i;
        EXPECT_EQ(window.m_calibration[i].max, 0u) << i;
        EXPECT_EQ(window.m_calibration[i].dynamic, 0) << i;
    }
    EXPECT_EQ(window.m_calibration[kPivotIndex].name, "Pivot 1");
    EXPECT_EQ(window.m_pivotEnabled, 0);
}

TEST_F(MainWindowCalibration, ConfigOkStoresAtoiLowBitsAndShowsThemWidened) {
    struct Typed {
        int editId;
        const char* typed;
        const char* shownNextTime;
    };
    // Each row gives an edit, what is typed and what the next opening shows. A channel keeps the
    // low 8 bits as a signed value: 300 is 256 + 44 and becomes 44, while 255 becomes -1. Negative
    // values are shown as unsigned 32-bit numbers, so -1 reads 4294967295 and -30 reads
    // 4294967266. Text is read up to the first character that is no digit, and an empty edit gives
    // 0.
    const Typed typed[] = {
        {1004, "300", "44"},
        {1005, "255", "4294967295"},
        {1006, "-1", "4294967295"},
        {1007, "12abc", "12"},
        {1008, "", "0"},
        {1017, "24", "24"},
        {1018, "-30", "4294967266"},
        {1019, "90", "90"},
        {1031, "4294967295", "4294967295"},
        {1034, "10", "10"},
        {1059, "  7", "7"},
    };
    Run([&] {
        Config([&](QWidget* w) {
            for (const Typed& t : typed) EditOf(w, t.editId)->setText(t.typed);
            PivotBox(w)->setChecked(true);
            EXPECT_TRUE(uitest::ClickButton(w, "OK"));
        });
        // Points into the window's own table, so the checks after each later dialog read the
        // current records, not a copy.
        const JointCalibration* c = window.m_calibration;
        EXPECT_EQ(c[0].an, 44);
        EXPECT_EQ(c[1].an, -1);
        EXPECT_EQ(c[2].an, -1);
        EXPECT_EQ(c[3].an, 12);
        EXPECT_EQ(c[4].an, 0);
        EXPECT_EQ(c[13].an, 24);
        EXPECT_EQ(c[0].angleMax, -30);
        EXPECT_EQ(c[1].angleMax, 90);
        // 4294967295 is how the dialog shows -1, so it has to be read back as -1; otherwise
        // pressing OK on untouched edits would change the record.
        EXPECT_EQ(c[13].angleMax, -1);
        EXPECT_EQ(c[kPivotIndex].angleMax, 10);
        // The pivot's edits run the other way round from the id order of the joints: 1034 holds
        // the bend and 1059 the channel.
        EXPECT_EQ(c[kPivotIndex].an, 7);
        EXPECT_EQ(window.m_pivotEnabled, 1);

        // Shown widened, and OK without a change reads the same values back.
        Config([&](QWidget* w) {
            for (const Typed& t : typed) {
                EXPECT_EQ(EditOf(w, t.editId)->text().toStdString(), t.shownNextTime) << t.editId;
            }
            EXPECT_TRUE(PivotBox(w)->isChecked());
            EXPECT_TRUE(uitest::ClickButton(w, "OK"));
        });
        EXPECT_EQ(c[1].an, -1);
        EXPECT_EQ(c[0].angleMax, -30);
        EXPECT_EQ(c[13].angleMax, -1);
        EXPECT_EQ(window.m_pivotEnabled, 1);

        // Cancel after changes keeps everything.
        Config([&](QWidget* w) {
            // Every edit and the box are changed, so a single value written back by Cancel would
            // differ from the checks below.
            for (int id : AllConfigEdits()) EditOf(w, id)->setText("5");
            PivotBox(w)->setChecked(false);
            EXPECT_TRUE(uitest::ClickButton(w, "Cancel"));
        });
        EXPECT_EQ(c[0].an, 44);
        EXPECT_EQ(c[0].angleMax, -30);
        EXPECT_EQ(c[kPivotIndex].an, 7);
        EXPECT_EQ(window.m_pivotEnabled, 1);

        // Unticking with OK clears the flag.
        Config([&](QWidget* w) {
            PivotBox(w)->setChecked(false);
            EXPECT_TRUE(uitest::ClickButton(w, "OK"));
        });
        EXPECT_EQ(window.m_pivotEnabled, 0);
    });
}

TEST(InputConfigDialog, ControlsSitAtTheirPlacesInTabOrder) {
    struct Placed {
        int id;
        int x, y, cx, cy;
    };
    // Places are in dialog units, not pixels. The row order matters too: the expected tab order is
    // built from it, so a new control belongs at its place in the tab sequence.
    const Placed placed[] = {
        {1, 111, 276, 50, 14},    {2, 269, 276, 50, 14},    {1004, 237, 24, 27, 13},
        {1005, 237, 42, 27, 13},  {1006, 237, 60, 27, 13},  {1007, 164, 78, 27, 13},
        {1008, 164, 96, 27, 13},  {1009, 164, 113, 27, 13}, {1010, 164, 138, 27, 13},
        {1011, 164, 156, 27, 13}, {1012, 164, 174, 27, 13}, {1013, 170, 194, 27, 13},
        {1014, 170, 212, 27, 13}, {1015, 170, 230, 27, 13}, {1016, 306, 231, 27, 13},
        {1017, 306, 249, 27, 13}, {1018, 43, 25, 34, 13},   {1019, 43, 42, 34, 13},
        {1020, 43, 59, 34, 13},   {1021, 44, 76, 34, 13},   {1022, 44, 93, 34, 13},
        {1023, 44, 110, 34, 13},  {1024, 44, 127, 34, 13},  {1025, 44, 143, 34, 13},
        {1026, 44, 160, 34, 13},  {1027, 44, 178, 34, 13},  {1028, 44, 195, 34, 13},
        {1029, 44, 211, 34, 13},  {1030, 44, 228, 34, 13},  {1031, 44, 245, 34, 13},
        {1034, 354, 33, 29, 13},  {1059, 354, 50, 29, 13},  {1060, 385, 34, 7, 10},
    };
    // The drawing is a generated data file, found from the current folder first.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end of the test. A
    // failed ASSERT inside the lambda leaves only the lambda, and the restoring line still runs.
    ASSERT_TRUE(QDir::setCurrent(CHIROLAB_DATA_DIR));
    CInputConfigDlg dlg;
    uitest::RunModal(dlg, [&] {
        QWidget* w = dlg.widget();
        EXPECT_EQ(w->windowTitle(), kConfigCaption);
        const ui::Rect client = dlg.MapDialogRect({0, 0, 421, 297});
        EXPECT_EQ(dlg.clientWidget()->size(), QSize(client.Width(), client.Height()));
        std::vector<QString> expectedChain;
        for (const Placed& p : placed) {
            // Position and size are converted one by one, as the dialog manager does.
            const ui::DialogBaseUnits b = dlg.BaseUnits();
            // Rounding x + cx in one go could land a pixel away from the sum of the two rounded
            // parts, so the right and bottom edges are built from separately converted values.
            const int left = ui::HorizontalUnitsToPixels(p.x, b);
            const int top = ui::VerticalUnitsToPixels(p.y, b);
            const ui::Rect r{left, top, left + ui::HorizontalUnitsToPixels(p.cx, b),
                             top + ui::VerticalUnitsToPixels(p.cy, b)};
            EXPECT_EQ(dlg.GetDlgItem(p.id).GetRectInParent(), r) << p.id;
            expectedChain.push_back(QStringLiteral("ctl_%1").arg(p.id));
        }
        auto* ok = w->findChild<QPushButton*>("ctl_1");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(w->findChild<QPushButton*>("ctl_2")->text(), "Cancel");

        // The tab order: OK, Cancel, the 14 channels, the 14 largest bends, the pivot.
        std::vector<QString> chain;
        QWidget* at = ok;
        // Qt's focus chain is a ring that also holds widgets the Tab key skips, so the walk starts
        // at OK, keeps the visible ones that take Tab focus, and stops when it is back at OK. The
        // limit of 100 ends the walk if the ring never returns to OK while tab stops keep being
        // added.
        do {
            if ((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && w->isAncestorOf(at))
                chain.push_back(at->objectName());
            at = at->nextInFocusChain();
        } while (at != ok && chain.size() < 100);
        // The chain must hold the 33 controls of the table and nothing else: 2 buttons, 28 joint
        // edits, 2 pivot edits and the pivot box.
        EXPECT_EQ(chain, expectedChain);

        // Every edit and the box can be told apart by a screen reader.
        std::vector<std::string> names;
        for (int id : AllConfigEdits()) names.push_back(dlg.GetDlgItem(id).GetAccessibleName());
        names.push_back(dlg.GetDlgItem(1060).GetAccessibleName());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_FALSE(names[i].empty()) << i;
            // Each name is compared with all those before it, so two controls sharing a name fail
            // whatever their distance.
            for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]);
        }

        // The hand drawing at its own size, its corner where the template puts it.
        QLabel* picture = nullptr;
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // The drawing is shown in a label too; having a pixmap is what sets it apart from the
            // text labels.
            if (!label->pixmap().isNull()) picture = label;
        }
        ASSERT_NE(picture, nullptr) << "hand drawing not found";
        EXPECT_EQ(picture->pixmap().size(), QSize(284, 241));
        // A rectangle without size is enough here, since only its corner is used: the picture
        // keeps its own pixel size and is not scaled with the dialog units.
        const ui::Rect at204 = dlg.MapDialogRect({204, 76, 204, 76});
        EXPECT_EQ(picture->pos(), QPoint(at204.left, at204.top));

        // The texts of the frames and captions.
        std::vector<QString> texts;
        for (QLabel* label : w->findChildren<QLabel*>()) texts.push_back(label->text());
        for (const char* text :
             {"Distal :", "Middle :", "Proximal :", "Angle_max", "AN", "1", "9", "14"}) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), QString(text)), texts.end()) << text;
        }
        const auto count = std::count(texts.begin(), texts.end(), QString("14"));
        EXPECT_EQ(count, 2) << "each joint's label shows beside both of its edits";

        // Captions, the joints' numbers beside both of their edits, and the frames.
        struct Caption {
            const char* text;
            int x, y, cx, cy;
        };
        // Texts repeat: the numbers 1 to 14 occur twice, and "Angle_max" is both a caption and the
        // title of a frame. Text and place are therefore matched together. The last three rows are
        // the frames.
        const Caption captions[] = {
            {"Distal :", 194, 24, 37, 12},
            {"Middle :", 194, 42, 37, 12},
            {"Proximal :", 194, 59, 37, 12},
            {"Angle_max", 314, 32, 37, 12},
            {"AN", 314, 51, 22, 12},
            {"1", 271, 26, 22, 10},
            {"2", 271, 43, 22, 10},
            {"3", 271, 60, 22, 10},
            {"4", 142, 80, 22, 10},
            {"5", 142, 97, 22, 10},
            {"6", 142, 113, 22, 10},
            {"7", 142, 141, 22, 10},
            {"8", 142, 158, 22, 10},
            {"9", 142, 175, 22, 10},
            {"10", 142, 195, 22, 10},
            {"11", 142, 212, 22, 10},
            {"12", 142, 229, 22, 10},
            {"13", 281, 232, 22, 10},
            {"14", 281, 250, 22, 10},
            {"1", 19, 27, 22, 10},
            {"2", 19, 44, 22, 10},
            {"3", 19, 61, 22, 10},
            {"4", 19, 79, 22, 10},
            {"5", 19, 96, 22, 10},
            {"6", 19, 112, 22, 10},
            {"7", 19, 130, 22, 10},
            {"8", 19, 146, 22, 10},
            {"9", 19, 162, 22, 10},
            {"10", 19, 180, 22, 10},
            {"11", 19, 197, 22, 10},
            {"12", 19, 213, 22, 10},
            {"13", 19, 229, 22, 10},
            {"14", 19, 246, 22, 10},
            {"Angle_max", 13, 15, 76, 252},
            {"AN<->Articulation", 125, 15, 281, 252},
            {"Pivot 1", 305, 23, 94, 46},
        };
        const ui::DialogBaseUnits b = dlg.BaseUnits();
        auto placedAt = [&](const Caption& c) {
            const int left = ui::HorizontalUnitsToPixels(c.x, b);
            const int top = ui::VerticalUnitsToPixels(c.y, b);
            return QRect(left, top, ui::HorizontalUnitsToPixels(c.cx, b),
                         ui::VerticalUnitsToPixels(c.cy, b));
        };
        std::vector<std::pair<QString, QRect>> shown;
        // The label with the drawing is left out, as it has no row in the table and would upset
        // the count at the end.
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->pixmap().isNull()) shown.emplace_back(label->text(), label->geometry());
        for (QGroupBox* box : w->findChildren<QGroupBox*>())
            shown.emplace_back(box->title(), box->geometry());
        for (const Caption& c : captions) {
            const std::pair<QString, QRect> wanted(QString::fromUtf8(c.text), placedAt(c));
            EXPECT_NE(std::find(shown.begin(), shown.end(), wanted), shown.end())
                << c.text << " at " << c.x << "," << c.y;
        }
        // The 36 rows all differ and each was found above, so an equal count means that the dialog
        // has no further caption or frame.
        EXPECT_EQ(shown.size(), std::size(captions));
    });
    // The folder is changed for this test alone, so later tests start from the one they expect.
    QDir::setCurrent(previous);
}

// A table with the cases the grid must show: a joint that got no sample, a channel of -1,
// a negative largest bend and a blank name.
void FillTable(JointCalibration (&table)[kJointCount]) {
    // Minimum, maximum and channel depend on the index, so a cell filled from the wrong record
    // shows a wrong number. The dynamic is the same throughout because 900 + i less 100 + i is
    // 800.
    for (int i = 0; i < kJointCount; ++i) {
        table[i].name = JointNames[i];
        table[i].an = static_cast<int8_t>(i + 1);
        table[i].min = 100u + static_cast<uint32_t>(i);
        table[i].max = 900u + static_cast<uint32_t>(i);
        table[i].dynamic = 800;
        table[i].angleMax = 90;
    }
    // These are the values of a joint without samples: the minimum stays at 1024, the maximum at
    // 0, and the dynamic is 0 - 1024 = -1024.
    table[3].min = 1024;
    table[3].max = 0;
    table[3].dynamic = -1024;
    table[4].an = -1;
    table[5].angleMax = -30;
    table[6].name = "";
}

TEST(CalibrationGridDialog, RowsStayBlankUntilAfficheInfo) {
    JointCalibration table[kJointCount];
    FillTable(table);
    CCalibrationGridDlg dlg;
    dlg.CopyTable(table);
    // The grid shows the copy made, not later changes to the table.
    table[0].min = 5;
    table[0].name = "changed";

    // The second opening checks that the rows are blank again although the first one filled them,
    // and that the copied table outlives the closing of the dialog.
    for (int opening = 0; opening < 2; ++opening) {
        uitest::RunModal(dlg, [&] {
            QWidget* w = dlg.widget();
            EXPECT_EQ(w->windowTitle(), "Calibration");
            CMSFlexGrid& grid = dlg.m_grid;
            ASSERT_TRUE(grid.IsValid());
            // One title row and 15 records.
            EXPECT_EQ(grid.GetRows(), 16);
            EXPECT_EQ(grid.GetCols(), 6);
            const char* titles[] = {"Nom", "Min", "Max", "Dynamique", "AN", "Angle_Max"};
            for (int col = 0; col < 6; ++col) EXPECT_EQ(grid.GetCellText(0, col), titles[col]);
            for (int row = 1; row <= 15; ++row) {
                for (int col = 0; col < 6; ++col) {
                    EXPECT_EQ(grid.GetCellText(row, col), "") << row << "," << col;
                }
            }
            // Widths follow the padded fields: 23, 9, 6, 11, 4 and 10 characters.
            const int order[] = {0, 3, 5, 1, 2, 4};
            // The columns are listed from widest to narrowest, so each must be strictly wider than
            // the next. Comparing them with one another avoids pixel widths, which would depend on
            // the font.
            for (int k = 1; k < 6; ++k)
                EXPECT_GT(grid.GetColumnWidth(order[k - 1]), grid.GetColumnWidth(order[k]));

            auto* info = w->findChild<QPushButton*>(QStringLiteral("ctl_1054"));
            ASSERT_NE(info, nullptr);
            EXPECT_FALSE(info->isDefault());
            info->click();
            EXPECT_EQ(grid.GetCellText(1, 0), "Auriculaire1");
            // Still 100, not the 5 written to the table after CopyTable.
            EXPECT_EQ(grid.GetCellText(1, 1), "100");
            EXPECT_EQ(grid.GetCellText(1, 2), "900");
            EXPECT_EQ(grid.GetCellText(1, 3), "800");
            EXPECT_EQ(grid.GetCellText(1, 4), "1");
            EXPECT_EQ(grid.GetCellText(1, 5), "90");
            // Row r shows record r - 1, so the special cases set at indexes 3 to 6 appear in rows
            // 4 to 7.
            EXPECT_EQ(grid.GetCellText(4, 1), "1024");
            EXPECT_EQ(grid.GetCellText(4, 2), "0");
            // The dynamic of -1024 printed as unsigned 32-bit: 4294967296 - 1024.
            EXPECT_EQ(grid.GetCellText(4, 3), "4294966272");
            EXPECT_EQ(grid.GetCellText(5, 4), "4294967295");
            EXPECT_EQ(grid.GetCellText(6, 5), "4294967266");
            EXPECT_EQ(grid.GetCellText(7, 0), "");
            EXPECT_EQ(grid.GetCellText(7, 1), "106");
            EXPECT_EQ(grid.GetCellText(15, 0), "Pivot 1");
            EXPECT_EQ(grid.GetCellText(15, 4), "15");
            EXPECT_TRUE(uitest::ClickButton(w, "OK"));
        });
    }
}

class RangeFindingRun : public MainWindowCalibration {
protected:
    std::vector<int> positions;  // every value the bar took
    // Becomes true if the bar or the step count had moved by the time the button is clicked,
    // although nobody had started the run.
    bool startedBeforeCommencer = false;
    std::vector<std::vector<std::string>> gridRows;  // rows 1..15 after "Affiche Info"
    bool gridBlankAtOpening = true;

    // "C&alibrate" with the tick running every millisecond and no glove: "&Commencer"
    // after a while, then, when escapeAfter > 0, Escape once the bar passed it.
    void Calibrate(int escapeAfter) {
        // Calibrate can be called more than once in a test, so the records of the previous run are
        // cleared first.
        positions.clear();
        gridRows.clear();
        gridBlankAtOpening = true;
        // Both watches are set up before the command is sent: the command opens the range dialog
        // and then the grid, and comes back only when both are closed.
        uitest::WhenModal("Etalonnage", [&](QWidget* w) {
            auto* bar = w->findChild<QProgressBar*>("ctl_1056");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->minimum(), 0);
            EXPECT_EQ(bar->maximum(), 100);
            EXPECT_EQ(bar->value(), 0);
            // This lambda outlives the callback that connects it, so it holds its window and limit
            // by value. The signal is emitted on a change of value, which is why the starting 0 is
            // not recorded.
            QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, w, escapeAfter](int v) {
                positions.push_back(v);
                // Testing for the exact value sends Escape once; a test for "at least" would send
                // it again for every later position.
                if (escapeAfter > 0 && v == escapeAfter) QTest::keyClick(w, Qt::Key_Escape);
            });
            auto* commencer = w->findChild<QPushButton*>("ctl_1055");
            ASSERT_NE(commencer, nullptr);
            EXPECT_FALSE(commencer->isDefault());
            // The 150 ms leave time for ticks to run before the start. With the button as context,
            // the call is dropped if the button is destroyed first.
            QTimer::singleShot(150, commencer, [this, commencer] {
                // Ticks ran, the bar did not move.
                startedBeforeCommencer = !positions.empty() || window.m_rangeStep != 0;
                commencer->click();
            });
        });
        uitest::WhenModal(
            "Calibration",
            [&](QWidget* w) {
                CMSFlexGrid& grid = window.m_gridDlg.m_grid;
                // Has to come before "Affiche Info" is clicked, since that click fills the rows.
                for (int row = 1; row <= 15; ++row)
                    for (int col = 0; col < 6; ++col)
                        if (!grid.GetCellText(row, col).empty()) gridBlankAtOpening = false;
                uitest::ClickButton(w, "Affiche Info");
                for (int row = 1; row <= 15; ++row) {
                    std::vector<std::string> cells;
                    for (int col = 0; col < 6; ++col) cells.push_back(grid.GetCellText(row, col));
                    gridRows.push_back(cells);
                }
                // The grid is modal, so without this click the command below would not return.
                uitest::ClickButton(w, "OK");
            },
            30000);
        // The time limit of the grid's watch starts now, before the range run, so it is given 30
        // seconds instead of the default 5 to outlast that run.
        window.SendCommand(ID_GLOVE_CALIBRATE);
    }
};

TEST_F(RangeFindingRun, TheBarRunsToNinetyNineThenTheGridShowsTheUnsampledJoints) {
    Run([&] {
        // The acquisition tick, faster than the glove's, over no port: no sample at all.
        window.SetTimer(kAcquisitionTimer, 1);
        Calibrate(0);
        EXPECT_FALSE(startedBeforeCommencer);
        std::vector<int> expected;
        for (int p = 1; p <= 99; ++p) expected.push_back(p);  // it starts at 0
        // The bar passes through every value without a gap, but stops at 99: the hundredth step
        // ends the run, leaving the step count at 100 and the dialog closed.
        EXPECT_EQ(positions, expected);
        EXPECT_EQ(window.m_rangeStep, 100);
        EXPECT_EQ(window.m_rangeFinding, 0);
        EXPECT_EQ(window.m_rangeDlg.m_started, 0);
        EXPECT_FALSE(window.m_rangeDlg.IsOpen());
        EXPECT_TRUE(gridBlankAtOpening);
        ASSERT_EQ(gridRows.size(), 15u);
        for (const std::vector<std::string>& row : gridRows) {
            EXPECT_EQ(row[0], "");  // never named
            // With no port there are no samples, so each record keeps its starting minimum of 1024
            // and maximum of 0, and the dynamic of -1024 is shown as 4294966272.
            EXPECT_EQ(row[1], "1024");
            EXPECT_EQ(row[2], "0");
            EXPECT_EQ(row[3], "4294966272");
            EXPECT_EQ(row[4], "0");
            EXPECT_EQ(row[5], "0");
        }
        for (const JointCalibration& record : window.m_calibration)
            EXPECT_EQ(record.dynamic, -1024);

        // The same dialogs serve a second run, cut short by Escape: the grid opens blank
        // again and shows what was gathered.
        window.m_calibration[2].min = 3;
        // Marks left in one record: if the second run did not set its range back at the start, the
        // grid would show 3 and 4 instead of 1024 and 0.
        window.m_calibration[2].max = 4;
        Calibrate(20);
        EXPECT_FALSE(window.m_rangeDlg.IsOpen());
        // A range rather than an exact 20, because the step count need not equal the bar's
        // position: in the full run they ended at 100 and 99.
        EXPECT_GE(window.m_rangeStep, 20);
        EXPECT_LT(window.m_rangeStep, 100);
        EXPECT_TRUE(gridBlankAtOpening);
        ASSERT_EQ(gridRows.size(), 15u);
        EXPECT_EQ(gridRows[2][1], "1024");
        EXPECT_EQ(gridRows[2][3], "4294966272");
        window.KillTimer(kAcquisitionTimer);
    });
}

}  // namespace

namespace {

// The step runs inside the acquisition tick, between the channel texts and the count.
TEST(RangeFindingTick, StepSeesTheTickCountBeforeItsIncrement) {
    struct Case {
        uint8_t rangeFinding;
        int32_t started;
        int32_t tickCount;
        int32_t stepsAfter;
    } cases[] = {
        {1, 1, 1, 1}, {1, 1, 8, 1}, {1, 1, 0, 0}, {1, 1, 2, 0}, {1, 0, 1, 0}, {0, 1, 1, 0},
    };
    // A step needs the range-finding flag, the start flag and a fitting tick count: 1 and 8 fit, 0
    // and 2 do not. This pins the order inside the tick. If the count rose first, the case
    // starting at 0 would be seen as 1 and would step, while the case starting at 1 would not.
    for (const Case& c : cases) {
        CChirolabDlg window;
        window.m_rangeFinding = c.rangeFinding;
        window.m_rangeDlg.m_started = c.started;
        window.m_tickCount = c.tickCount;
        window.m_rangeStep = 0;
        window.AcquisitionTick();
        EXPECT_EQ(window.m_rangeStep, c.stepsAfter)
            << int(c.rangeFinding) << c.started << c.tickCount;
        // The count rises by one whether or not a step was taken.
        EXPECT_EQ(window.m_tickCount, c.tickCount + 1);
    }
}

}  // namespace

namespace {

// Position and size are in dialog units. A null text means that the control's text is not checked.
struct PlacedControl {
    int id;
    int x, y, cx, cy;
    const char* text;
};

// Needs an open dialog, since it reads the base units and the control windows. An ASSERT that
// fails here ends this function alone, and the caller carries on with its own checks.
void ExpectPlaced(ui::Dialog& dlg, int cx, int cy, const std::vector<PlacedControl>& controls) {
    const ui::DialogBaseUnits b = dlg.BaseUnits();
    EXPECT_EQ(dlg.clientWidget()->size(),
              QSize(ui::HorizontalUnitsToPixels(cx, b), ui::VerticalUnitsToPixels(cy, b)));
    for (const PlacedControl& p : controls) {
        const int left = ui::HorizontalUnitsToPixels(p.x, b);
        const int top = ui::VerticalUnitsToPixels(p.y, b);
        const ui::Rect r{left, top, left + ui::HorizontalUnitsToPixels(p.cx, b),
                         top + ui::VerticalUnitsToPixels(p.cy, b)};
        const ui::Window control = dlg.GetDlgItem(p.id);
        ASSERT_TRUE(control.IsValid()) << p.id;
        EXPECT_EQ(control.GetRectInParent(), r) << p.id;
        if (p.text) {
            // Compared with the mnemonic mark kept, so the expected text is "&Commencer", unlike
            // in ClickButton.
            EXPECT_EQ(control.GetWindowText(), p.text) << p.id;
        }
    }
}

TEST(RangeFindingDialog, TemplateAndCommencer) {
    CRangeFindingDlg dlg;
    // An odd value set beforehand, so that the check for 0 below proves a reset on opening and not
    // just a default.
    dlg.m_started = 5;
    uitest::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.widget()->windowTitle(), "Etalonnage");
        ExpectPlaced(dlg, 263, 116,
                     {{1055, 97, 94, 62, 15, "&Commencer"}, {1056, 24, 57, 217, 12, nullptr}});
        auto* text = dlg.widget()->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(),
                  QString::fromUtf8("Cliquez sur commencer pour débuter le calibrage, pendant que "
                                    "la barre défile faite tout les mouvements possibles avec la "
                                    "main. Le but de l'étallonage est de connaître la course min "
                                    "et max de chaque doigt."));
        // Start values outside the expected range, so that a call which wrote nothing would be
        // noticed.
        int low = -1, high = -1;
        dlg.m_progress.GetRange(low, high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 100);
        EXPECT_EQ(dlg.m_started, 0);  // set back when the dialog opens
        auto* commencer = dlg.widget()->findChild<QPushButton*>("ctl_1055");
        EXPECT_FALSE(commencer->isDefault());
        commencer->click();
        EXPECT_EQ(dlg.m_started, 1);
        // A second click neither toggles nor counts: the flag stays at 1 and the dialog stays
        // open.
        commencer->click();
        EXPECT_EQ(dlg.m_started, 1);
        EXPECT_TRUE(dlg.IsOpen());
    });
    // Closed early, the flag stays for the next opening to reset.
    EXPECT_EQ(dlg.m_started, 1);
}

TEST(CalibrationGridDialog, TemplateControlsAtTheirPlaces) {
    CCalibrationGridDlg dlg;
    uitest::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.widget()->windowTitle(), "Calibration");
        // The grid, 1051, has no text to compare; the other three are matched by text as well as
        // place.
        ExpectPlaced(dlg, 265, 211,
                     {{1, 128, 183, 50, 14, "OK"},
                      {2, 185, 182, 50, 14, "Cancel"},
                      {1051, 25, 17, 214, 160, nullptr},
                      {1054, 25, 182, 58, 15, "Affiche Info"}});
        EXPECT_TRUE(dlg.widget()->findChild<QPushButton*>("ctl_1")->isDefault());
    });
}

}  // namespace

namespace {

// A run fed with known frames through a pseudo-terminal, one tick at a time: what the grid
// shows is exactly the extremes of the fresh samples seen while the dialog was open. (The
// wire format cannot carry a value byte of 0 or ',', hence values such as 261 and 301.)
class FedRangeFinding : public uitest::FedMainWindowTest {
protected:
    // Frames for this tick, then the tick itself.
    void Tick(const std::vector<std::pair<uint8_t, uint32_t>>& frames) {
        // An empty list stands for a tick in which nothing arrives, so there is nothing to send or
        // to wait for.
        if (!frames.empty()) {
            ASSERT_TRUE(Feed(uitest::Frames(frames)));
        }
        // The handler is called directly, which gives exactly one tick for each call and keeps the
        // run independent of real time.
        dlg.OnTimer(kAcquisitionTimer);
    }
};

TEST_F(FedRangeFinding, GridShowsTheExtremesOfTheRun) {
    // The table holds display channels, while the frames below use wire channels. Each joint
    // covers one case: samples on both sides of the start, samples after it alone, no valid
    // sample, a single sample, and a channel beyond the 24 that exist.
    dlg.m_calibration[0].an = 1;             // wire channel 3
    dlg.m_calibration[1].an = 2;             // wire channel 4
    dlg.m_calibration[2].an = 3;             // wire channel 5, silent
    dlg.m_calibration[kPivotIndex].an = 24;  // wire channel 16
    dlg.m_calibration[5].an = 25;            // no such channel
    std::vector<std::vector<std::string>> rows;
    Run([&] {
        // Values sent before the run do not count.
        Tick({{3, 261}, {4, 261}, {5, 261}, {16, 261}});
        uitest::WhenModal("Etalonnage", [&](QWidget* w) {
            Tick({{3, 500}});
            // Samples count from the opening of the dialog, not from the click: the 700 that
            // becomes the first joint's maximum and the pivot's one sample of 350 both come from
            // this tick.
            Tick({{3, 700}, {16, 350}});  // before "&Commencer"
            ASSERT_TRUE(uitest::ClickButton(w, "Commencer"));
            Tick({{3, 301}, {4, 1022}});
            Tick({{4, 258}, {5, 1023}});  // 1023 and more is never a sample
            // A tick without data must not count as a sample of 0, which would pull every minimum
            // down to 0.
            Tick({});
            // Leaving with Escape still leads to the grid, with what has been gathered so far.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        uitest::WhenModal("Calibration", [&](QWidget* w) {
            ASSERT_TRUE(uitest::ClickButton(w, "Affiche Info"));
            for (int row = 1; row <= 15; ++row) {
                std::vector<std::string> cells;
                // Columns 1 to 4 are minimum, maximum, dynamic and channel; the names are left
                // out.
                for (int col = 1; col <= 4; ++col)
                    cells.push_back(dlg.m_gridDlg.m_grid.GetCellText(row, col));
                rows.push_back(cells);
            }
            ASSERT_TRUE(uitest::ClickButton(w, "OK"));
        });
        dlg.SendCommand(ID_GLOVE_CALIBRATE);
    });
    ASSERT_EQ(rows.size(), 15u);
    // From the samples 500, 700 and 301: 700 - 301 = 399. The 261 sent before the dialog opened
    // would have become the minimum had it counted.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"301", "700", "399", "1"}));
    // Both samples came after the start: 1022 - 258 = 764.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"258", "1022", "764", "2"}));
    // The 1023 was rejected, so this joint looks just like one that received nothing.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1024", "0", "4294966272", "3"}));
    EXPECT_EQ(rows[5], (std::vector<std::string>{"1024", "0", "4294966272", "25"}));
    // A single sample is both extremes, which makes the dynamic 0.
    EXPECT_EQ(rows[14], (std::vector<std::string>{"350", "350", "0", "24"}));
    EXPECT_EQ(dlg.m_calibration[0].dynamic, 399);
    EXPECT_EQ(dlg.m_rangeFinding, 0);
    // Ticks after the run leave the table alone.
    Run([&] { Tick({{3, 257}, {3, 1000}}); });
    // Of two frames for one channel in a single read the later one wins, so the tick delivered
    // 1000; it would have raised the maximum of 700 if samples were still being gathered.
    EXPECT_EQ(dlg.m_calibration[0].min, 301u);
    EXPECT_EQ(dlg.m_calibration[0].max, 700u);
}

}  // namespace
