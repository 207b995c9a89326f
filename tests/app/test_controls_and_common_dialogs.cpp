// Controls beyond the basic ones, painting, message boxes from any thread, the file dialogs
// and the lookup of data files, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "Message.h"
#include "UiTestSupport.h"

using namespace ui::tpl;
using uitest::RunModal;

namespace {

// Opens small dialogs built from in-memory templates and checks the real Qt widgets behind them,
// then answers message boxes and file dialogs as an operator would, and looks up data files on
// disk. RunModal shows a dialog and runs a test's lambda while it is open, so control handles are
// used inside that lambda. Message boxes and file dialogs block their caller, so each test arms a
// timer or a WhenModal callback before it raises one. The file tests change the process's current
// folder and put the saved one back afterwards.
const char* kGridFormat = " Nom                   |   Min   | Max  | Dynamique | AN | Angle_Max";

// Dialog shared by the grid, progress bar and picture tests. Its ui members get bound to the
// controls by DoDataExchange, so they are of use only while the dialog is open.
class ControlsDlg : public ui::Dialog {
public:
    // Static because the constructor passes its result to the Dialog base, before any member of
    // this class exists.
    static ui::DialogTemplate Tpl(const std::string& bitmap) {
        ui::DialogTemplate t;
        t.caption = "Contrôles";
        t.cx = 265;
        t.cy = 211;
        t.controls = {
            Grid(1051, 25, 17, 214, 160, 16, 6, kGridFormat, "Calibration"),
            ProgressBar(1056, 24, 180, 217, 12),
            Picture(bitmap, 2, 2, 10, 10, 1070, "Main"),
        };
        return t;
    }
    explicit ControlsDlg(const std::string& bitmap) : Dialog(Tpl(bitmap)) {}
    ui::Grid m_grid;
    ui::ProgressBar m_progress;
    ui::Picture m_picture;

protected:
    // The ids must match those in Tpl: a member is tied to its control by number alone.
    void DoDataExchange(ui::DataExchange& dx) override {
        dx.Control(1051, m_grid);
        dx.Control(1056, m_progress);
        dx.Control(1070, m_picture);
    }
};

// Writes a one-colour BMP of the given size and returns its path. The file name is fixed, so a
// second call in the same folder replaces the first picture. A failed save is reported as a test
// failure but the path is still returned.
std::string WriteBitmap(int width, int height) {
    const std::string path = uitest::TempDir() + "/main.bmp";
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
}

// Checks the grid through its own calls, where the headers count as row 0 and column 0, and then
// through the QTableWidget, where they do not.
TEST(Grid, HeaderRowFixedColumnWidthsAndCells) {
    ControlsDlg dlg(WriteBitmap(4, 4));
    RunModal(dlg, [&] {
        ui::Grid& g = dlg.m_grid;
        ASSERT_TRUE(g.IsValid());
        EXPECT_EQ(g.GetRows(), 16);
        EXPECT_EQ(g.GetCols(), 6);
        const char* titles[] = {"Nom", "Min", "Max", "Dynamique", "AN", "Angle_Max"};
        // Lengths of the parts of kGridFormat between the bars, padding included. The padding sets
        // the width and is trimmed from the title: " Nom" with its trailing blanks is 23
        // characters, so 23 * 6 + 6 = 144 pixels, while " AN " gives 4 * 6 + 6 = 30.
        const int chars[] = {23, 9, 6, 11, 4, 10};
        for (int col = 0; col < 6; ++col) {
            EXPECT_EQ(g.GetCellText(0, col), titles[col]);
            EXPECT_EQ(g.GetColumnWidth(col), chars[col] * 6 + 6) << col;
        }
        EXPECT_EQ(g.GetCellText(1, 1), "");  // only the header row has text at first
        g.SetCellText(1, 0, "Auriculaire1");
        g.SetCellText(1, 1, "1024");
        // The last valid cell of a 16 by 6 grid, since both indexes start at 0.
        g.SetCellText(15, 5, "4294967295");
        g.SetCellText(16, 0, "hors");  // outside the grid: ignored
        g.SetCellText(1, 6, "hors");
        EXPECT_EQ(g.GetCellText(1, 0), "Auriculaire1");
        EXPECT_EQ(g.GetCellText(1, 1), "1024");
        EXPECT_EQ(g.GetCellText(15, 5), "4294967295");
        // Reading outside the grid gives an empty text, just as writing there changes nothing.
        EXPECT_EQ(g.GetCellText(16, 0), "");
        // Row 0 and column 0 are the headers, which stay in view while the cells scroll.
        auto* table = qobject_cast<QTableWidget*>(g.widget());
        ASSERT_NE(table, nullptr);
        // One less than the grid's 16 rows and 6 columns, because the headers are not table items.
        // Grid cell (1, 0) is thus vertical header item 0, and grid cell (1, 1) is table item (0,
        // 0).
        EXPECT_EQ(table->rowCount(), 15);
        EXPECT_EQ(table->columnCount(), 5);
        EXPECT_EQ(table->verticalHeaderItem(0)->text(), "Auriculaire1");
        EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Min");
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(g.GetAccessibleName(), "Calibration");
    });
}

// The rows are a line of the dialog font high, so that the header row and the 15 rows of
// the calibration grid fill its control, give or take one row.
TEST(Grid, RowsAreALineOfTheFontHighAndFillTheControl) {
    ControlsDlg dlg(WriteBitmap(4, 4));
    RunModal(dlg, [&] {
        auto* table = qobject_cast<QTableWidget*>(dlg.m_grid.widget());
        ASSERT_NE(table, nullptr);
        const int line = table->fontMetrics().height();
        const int header = table->horizontalHeader()->height();
        EXPECT_GE(header, line);
        EXPECT_LE(header, line + 6);
        int rows = header;
        for (int r = 0; r < table->rowCount(); ++r) {
            EXPECT_GE(table->rowHeight(r), line) << r;
            EXPECT_LE(table->rowHeight(r), line + 6) << r;
            EXPECT_EQ(table->rowHeight(r), header) << r;
            rows += table->rowHeight(r);
        }
        const int control = dlg.m_grid.GetRectInParent().Height();
        EXPECT_EQ(control, dlg.MapDialogRect({0, 0, 214, 160}).Height());
        // The control is 160 units high, 160 * 13 / 8 = 260 pixels. With every row as high as the
        // header h, the sum is 16 * h and may reach 260 + h, so h may be 17 at most (272 against
        // 277); 18 would give 288 against 278.
        EXPECT_LE(rows, control + header) << "16 rows of " << header << " px in " << control;
        // Rows beyond the control's height are reached by scrolling, below the fixed header.
        const int viewport = table->viewport()->height();
        // Counts the rows that fit whole from the top of the viewport, stopping at the first one
        // that crosses its lower edge.
        int shown = 0;
        while (shown < table->rowCount() &&
               table->rowViewportPosition(shown) + table->rowHeight(shown) <= viewport)
            ++shown;
        EXPECT_GE(shown, 12) << viewport;
    });
}

// A check box sized to its bare box in dialog units is narrower than the style's box: the
// box shrinks to fit it whole; a wide one keeps the style's box.
class CheckBoxesDlg : public ui::Dialog {
public:
    static ui::DialogTemplate Tpl() {
        ui::DialogTemplate t;
        t.caption = "Cases";
        t.cx = 120;
        t.cy = 60;
        // The narrow control is 7 units wide, 7 * 6 / 4 = 10.5, rounded to 11 pixels; the wide one
        // is 120 pixels.
        t.controls = {CheckBox(1060, "Pivot", 10, 10, 7, 10, "Étroite"),
                      CheckBox(1061, "Pivot activé", 10, 30, 80, 10, "Large")};
        return t;
    }
    CheckBoxesDlg() : Dialog(Tpl()) {}
};

TEST(CheckBox, TheBoxFitsInsideItsControl) {
    CheckBoxesDlg dlg;
    // Reads the unmodified Fusion size from a fresh style object, as the style attached to the
    // check box may report a shrunken box. The temporary style is destroyed once the number has
    // been read.
    const int styleBox = std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"))
                             ->pixelMetric(QStyle::PM_IndicatorWidth);
    struct Case {
        int id;
        bool narrow;
    } cases[] = {{1060, true}, {1061, false}};
    RunModal(dlg, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            auto* check = qobject_cast<QCheckBox*>(dlg.GetDlgItem(c.id).widget());
            ASSERT_NE(check, nullptr);
            check->setChecked(true);
            QStyleOptionButton option;
            option.initFrom(check);
            // The rectangle is asked for in the checked state, the same state as the widget that
            // is grabbed below.
            option.state |= QStyle::State_On;
            const QRect box =
                check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
            EXPECT_TRUE(check->rect().contains(box))
                << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
            EXPECT_EQ(box.width(), box.height());
            if (c.narrow) {
                EXPECT_LT(check->width(), styleBox);
                // Shrinking must still use the room there is: the box may give up 2 pixels of the
                // control's width and no more.
                EXPECT_GE(box.width(), check->width() - 2);
            } else {
                EXPECT_EQ(box.width(), styleBox);
            }
            // The box is drawn closed: its outline shows on its right edge as on its left.
            const QImage image = check->grab().toImage();
            // Stops before the pixel reads below could go past the right edge of the picture.
            ASSERT_LT(box.right(), image.width());
            const QColor back = check->palette().color(QPalette::Window);
            // Counts the pixels of column x that are clearly darker than the background, by more
            // than 40 lightness steps. Two rows at the top and two at the bottom are left out, so
            // a box 11 pixels high has 7 rows examined.
            auto outlined = [&](int x) {
                int dark = 0;
                for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
                    dark += QColor(image.pixel(x, y)).lightness() < back.lightness() - 40;
                return dark;
            };
            // Of the height - 4 rows examined, two may be too light: an 11 pixel box needs 5 dark
            // ones out of 7.
            EXPECT_GE(outlined(box.right()), box.height() - 6);
            EXPECT_GE(outlined(box.left()), box.height() - 6);
        }
    });
}

TEST(ProgressBar, RangeAndPosition) {
    ControlsDlg dlg(WriteBitmap(4, 4));
    RunModal(dlg, [&] {
        ui::ProgressBar& p = dlg.m_progress;
        p.SetRange(0, 100);
        for (int pos : {0, 1, 57, 99}) {
            p.SetPos(pos);
            EXPECT_EQ(p.GetPos(), pos);
            EXPECT_EQ(qobject_cast<QProgressBar*>(p.widget())->value(), pos);
        }
        // Both start at -1, a value outside the expected range, so a GetRange that left them alone
        // would be noticed.
        int lo = -1, hi = -1;
        p.GetRange(lo, hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 100);
        EXPECT_FALSE(qobject_cast<QProgressBar*>(p.widget())->isTextVisible());
    });
}

TEST(Picture, ABitmapShowsAtItsOwnSize) {
    ControlsDlg dlg(WriteBitmap(37, 23));
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.m_picture.BitmapWidth(), 37);
        EXPECT_EQ(dlg.m_picture.BitmapHeight(), 23);
        const ui::Rect r = dlg.m_picture.GetRectInParent();
        // The corner (2, 2) in units becomes (3, 3) pixels, and the bitmap's 37 by 23 is added to
        // it: right 3 + 37 = 40, bottom 3 + 23 = 26.
        EXPECT_EQ(r, (ui::Rect{3, 3, 40, 26}));  // at its template place, not its template size
        EXPECT_FALSE(dlg.m_picture.LoadBitmapFile("/nonexistent/absent.bmp"));
        // A load that fails leaves the previous bitmap in place.
        EXPECT_EQ(dlg.m_picture.BitmapWidth(), 37);
    });
}

// Finds the first message box on screen, or null. The visibility test matters because a top-level
// widget can exist while hidden.
QMessageBox* VisibleMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(MessageBox, ACallFromAnotherThreadWaitsForTheGuiThread) {
    ui::InstallMessageBoxHandler();
    // Written by the calling thread and read by the GUI thread, hence atomic.
    std::atomic<bool> returned{false};
    QString text, caption;
    bool waitedForTheOperator = false;
    // The box runs its own loop on this thread: it is answered from a timer.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = VisibleMessageBox();
        if (!box) return;
        // Stopped before Pump, which runs the event loop: another tick there would enter this
        // handler a second time for the same box.
        poll.stop();
        text = box->text();
        caption = box->windowTitle();
        // Gives the caller 50 ms in which it could wrongly return while the box is still
        // unanswered. The flag is read before the click for that reason.
        uitest::Pump(50);
        waitedForTheOperator = !returned;
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    std::thread caller([&] {
        platform::ShowMessage("Impossible d'ouvrir COM9");
        returned = true;
    });
    // The GUI thread has to keep its loop running here. Joining at once would block it, and the
    // box that the caller waits for could never be shown or answered.
    EXPECT_TRUE(uitest::WaitFor([&] { return returned.load(); }, 5000));
    caller.join();
    // The handler is global to the process, so it is taken out again before other tests run.
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(text, "Impossible d'ouvrir COM9");
    EXPECT_EQ(caption, platform::kDefaultCaption);
    EXPECT_TRUE(waitedForTheOperator);
}

TEST(MessageBox, OnTheGuiThreadItIsModalWithTextCaptionAndOk) {
    // Queued before the call because MessageBox does not return until it is answered; the lambda
    // then runs from the box's own event loop.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(uitest::WaitFor([] { return VisibleMessageBox() != nullptr; }));
        QMessageBox* box = VisibleMessageBox();
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Légende"));
        EXPECT_EQ(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ui::MessageBox("Texte é", "Légende"), ui::IDOK);
}

// Gives each file dialog test a current folder that holds one file, a.cal, and restores the
// earlier folder at the end. Tests prepare the operator's actions as a lambda and hand it to Run.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = QDir::currentPath();
        dir_ = QString::fromStdString(uitest::TempDir());
        QFile existing(dir_ + "/a.cal");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("x");
        existing.close();
        QDir::setCurrent(dir_);
    }
    void TearDown() override { QDir::setCurrent(saved_); }

    // Runs dialog while act drives the file dialog that shows.
    int Run(ui::FileDialog& dialog, const QString& caption, std::function<void(QFileDialog*)> act) {
        // Armed before DoModal, which blocks until the dialog closes. The callback keeps its own
        // copy of act; locals that act refers to stay alive because Run returns only after
        // DoModal.
        uitest::WhenModal(caption, [act](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr);
            act(fd);
            // A dialog that act left open is cancelled, so that DoModal returns. A refused name
            // therefore shows up as IDCANCEL.
            if (fd->isVisible()) fd->reject();
        });
        return dialog.DoModal();
    }
    static void Type(QFileDialog* fd, const QString& name) {
        // fileNameEdit is the object name that Qt's own widget dialog gives its name field; a
        // native dialog has no such child.
        fd->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    }
    // Answers the box that the file dialog raises from inside its accept().
    static void AnswerBox(QMessageBox::StandardButton answer, QString* text) {
        // Has to be called before Accept, which blocks while the box is up. The string behind text
        // must live until the timer fires, and it stays empty if no box is visible by then.
        QTimer::singleShot(30, [answer, text] {
            QMessageBox* box = VisibleMessageBox();
            if (!box) return;
            *text = box->text();
            box->button(answer)->click();
        });
    }
    QString saved_, dir_;
};

// The file dialog's own accept(), with its checks (existence, overwrite prompt).
void Accept(QFileDialog* fd) {
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's version still runs.
    static_cast<QDialog*>(fd)->accept();
}

ui::FileDialog SaveDialog() {
    return ui::FileDialog(false, "cal", "*.cal", "CAL Calibration File", "*.cal",
                          ui::kOverwritePrompt | ui::kHideReadOnly);
}
ui::FileDialog OpenDialog() {
    return ui::FileDialog(true, "cal", "*.cal", "CAL Calibration File", "*.cal",
                          ui::kFileMustExist | ui::kHideReadOnly);
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndOffersOneFileType) {
    ui::FileDialog dialog = SaveDialog();
    QStringList filters;
    QString folder;
    const int result = Run(dialog, "Enregistrer sous", [&](QFileDialog* fd) {
        filters = fd->nameFilters();
        folder = fd->directory().absolutePath();
        // Passes when the option is set, that is, when Qt's widget dialog is in use. Type depends
        // on that to find the name field.
        EXPECT_FALSE(fd->testOption(QFileDialog::DontUseNativeDialog) == false);
        Type(fd, "nouveau");
        Accept(fd);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(filters, QStringList{"CAL Calibration File (*.cal)"});
    EXPECT_EQ(folder, QDir(dir_).absolutePath());
    EXPECT_EQ(dialog.GetFileName(), "nouveau.cal");
    EXPECT_EQ(QString::fromStdString(dialog.GetPathName()),
              QDir(dir_).absoluteFilePath("nouveau.cal"));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    struct Case {
        QMessageBox::StandardButton answer;
        // Answering No leaves the file dialog open, so Run rejects it and the result is IDCANCEL.
        // Yes lets the first Accept finish with IDOK.
        int result;
    } cases[] = {{QMessageBox::No, ui::IDCANCEL}, {QMessageBox::Yes, ui::IDOK}};
    for (const Case& c : cases) {
        ui::FileDialog dialog = SaveDialog();
        QString asked;
        const int result = Run(dialog, "Enregistrer sous", [&](QFileDialog* fd) {
            // The bare name gets the default extension before the existence check, which is why
            // the prompt speaks of a.cal.
            Type(fd, "a");
            AnswerBox(c.answer, &asked);
            Accept(fd);
        });
        EXPECT_TRUE(asked.contains("a.cal")) << asked.toStdString();
        EXPECT_EQ(result, c.result);
        if (c.result == ui::IDOK) {
            EXPECT_EQ(dialog.GetFileName(), "a.cal");
        }
    }
}

TEST_F(FileDialogTest, OpenAcceptsOnlyAnExistingFile) {
    ui::FileDialog dialog = OpenDialog();
    QString warned;
    bool stayedOpen = false;
    // Two attempts in a single run: the missing file raises a warning and keeps the dialog open,
    // then the name is replaced by an existing one and accepted.
    const int result = Run(dialog, "Ouvrir", [&](QFileDialog* fd) {
        Type(fd, "absent.cal");
        AnswerBox(QMessageBox::Ok, &warned);
        Accept(fd);
        stayedOpen = fd->isVisible();
        Type(fd, "a.cal");
        Accept(fd);
    });
    EXPECT_FALSE(warned.isEmpty());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dialog.GetFileName(), "a.cal");
    EXPECT_FALSE(QFile::exists(dir_ + "/absent.cal"));
}

TEST_F(FileDialogTest, CancelChoosesNothingAndTheChosenFolderBecomesCurrent) {
    ui::FileDialog cancelled = OpenDialog();
    EXPECT_EQ(Run(cancelled, "Ouvrir", [](QFileDialog* fd) { fd->reject(); }), ui::IDCANCEL);
    EXPECT_EQ(cancelled.GetPathName(), "");

    ASSERT_TRUE(QDir(dir_).mkdir("sous"));
    ui::FileDialog dialog = SaveDialog();
    const int result = Run(dialog, "Enregistrer sous", [&](QFileDialog* fd) {
        // A full path leads out of the starting folder, and the extension is still added: b
        // becomes b.cal.
        Type(fd, dir_ + "/sous/b");
        Accept(fd);
    });
    EXPECT_EQ(result, ui::IDOK);
    // Compared in canonical form, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir::currentPath(), QDir(dir_ + "/sous").canonicalPath());
    EXPECT_EQ(dialog.GetFileName(), "b.cal");
}

TEST(DataFiles, TheCurrentFolderComesFirstThenTheSharedFolder) {
    const QString saved = QDir::currentPath();
    const QString here = QString::fromStdString(uitest::TempDir());
    QDir::setCurrent(here);
    const QString shareDir = QDir(QString::fromStdString(ui::ExecutableDirectory()))
                                 .absoluteFilePath("../share/chirolab");
    ASSERT_TRUE(QDir().mkpath(shareDir));
    // The process id keeps the name apart from real data files and from another run of the tests
    // using the same shared folder.
    const QString name = QStringLiteral("probe-%1.dat").arg(QCoreApplication::applicationPid());
    auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1");
    };
    // Asked before either copy exists: a file found nowhere gives an empty path.
    EXPECT_EQ(ui::FindDataFile(name.toStdString()), "");
    write(shareDir + "/" + name);
    EXPECT_EQ(QString::fromStdString(ui::FindDataFile(name.toStdString())),
              QDir::cleanPath(shareDir + "/" + name));
    // With both copies present, the one in the current folder must win.
    write(here + "/" + name);
    EXPECT_EQ(QString::fromStdString(ui::FindDataFile(name.toStdString())),
              QDir(here).absoluteFilePath(name));
    // The shared folder lies outside the temporary one, so the probe has to be removed by hand.
    QFile::remove(shareDir + "/" + name);
    QDir::setCurrent(saved);
}

}  // namespace
