// "&Ouvrir une Calibration" and "&Enregistrer Calibration" on the real main window,
// through the framework's file dialogs (offscreen Qt).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "../files/CalibrationTables.h"
#include "../files/FileTestSupport.h"
#include "CalibrationFile.h"
#include "ChirolabDlg.h"
#include "Files.h"
#include "Message.h"
#include "NumberText.h"
#include "Resources.h"
#include "UiTestSupport.h"

namespace {

// Shared by the tests in this group: RecordMessage appends here and SetUp empties it, so an
// expected list holds just what the running test's commands reported, in order. Each entry reads
// "caption: text".
std::vector<std::string> g_messages;

void RecordMessage(const std::string& text, const std::string& caption) {
    g_messages.push_back(caption + ": " + text);
}

class CalibrationFileCommands : public ::testing::Test {
protected:
    // The list is emptied before the handler goes in, so messages from the previous test can't be
    // counted here. TearDown passes nullptr to take the handler out again.
    void SetUp() override {
        g_messages.clear();
        platform::SetMessageBoxHandler(&RecordMessage);
    }
    void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

    // GoogleTest builds a new fixture object for each test, so files made in one test's folder
    // don't meet those of the next.
    filetest::TempDir dir;
};

// Hidden dialogs are passed over, so one that is closed but not yet deleted isn't taken for the
// open one. Returns nullptr when none is visible, which is also how ChooseInFileDialog learns that
// a dialog has closed.
QFileDialog* VisibleFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// Types name into the visible file dialog and presses its accept button; with
// confirmOverwrite, answers yes to the question that follows for an existing file.
// Returns, through seen, what the dialog offered.
struct DialogSeen {
    std::string title;
    std::string filter;
    std::string typeLabel;  // what the file-type list shows
    std::string folder;     // where the dialog started
    std::string suffix;
    bool existingOnly = false;
    // True when the dialog was still visible once the accept had been given its time, which is how
    // a refused name shows up. A dialog that closed normally leaves it false.
    bool stillOpenAfterAccept = false;
    std::vector<std::string> boxes;    // texts of the questions and warnings it showed
    std::vector<std::string> buttons;  // the texts of their buttons, in order
};

// Meant to run while the command waits in its dialog. It records what the dialog offers before
// touching it, then either rejects it or types the name and accepts. With cancel set, name is
// ignored. If no dialog appears, it returns quietly and seen keeps its defaults, so it is the
// caller's expectations that fail. A null seen means nothing is recorded.
void ChooseInFileDialog(const std::string& name, bool cancel, DialogSeen* seen,
                        bool confirmOverwrite = false) {
    uitest::WaitFor([] { return VisibleFileDialog() != nullptr; });
    QFileDialog* dialog = VisibleFileDialog();
    if (!dialog) return;
    if (seen) {
        seen->title = dialog->windowTitle().toStdString();
        seen->filter = dialog->nameFilters().join("|").toStdString();
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            seen->typeLabel = types->currentText().toStdString();
        }
        seen->folder = dialog->directory().absolutePath().toStdString();
        seen->suffix = dialog->defaultSuffix().toStdString();
        seen->existingOnly = dialog->fileMode() == QFileDialog::ExistingFile;
    }
    if (cancel) {
        dialog->reject();
        return;
    }
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit) edit->setText(QString::fromStdString(name));
    // The file dialog may ask a question (overwrite?) or refuse the name (no such file):
    // answer yes to the first when asked to, acknowledge the second.
    auto* answerer = new QTimer(dialog);
    // Runs on each tick while a question box holds its own event loop, where straight-line code
    // here could not reach it. The texts are stored before the click, since clicking closes the
    // box. An overwrite question gets Yes when confirmOverwrite is set; a warning with an Ok
    // button is acknowledged; anything else is rejected, so an unexpected overwrite question isn't
    // accepted by accident.
    QObject::connect(answerer, &QTimer::timeout, [confirmOverwrite, seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            if (seen) {
                seen->boxes.push_back(box->text().toStdString());
                for (QAbstractButton* b : box->buttons())
                    seen->buttons.push_back(b->text().toStdString());
            }
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (confirmOverwrite && yes) {
                yes->click();
            } else if (ok) {
                ok->click();
            } else {
                box->reject();
            }
        }
    });
    answerer->start(20);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. Being
    // queued, it runs inside the Pump below, with the answering timer already started.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    // With a 20 ms tick, this leaves room for about fifteen passes of the answerer, enough for a
    // box to appear and be closed.
    uitest::Pump(300);
    answerer->stop();
    // A refused name leaves the same dialog open. It has to be closed here, or the command would
    // go on waiting for it and RunCommand would not return; the command then ends as if cancelled.
    if (VisibleFileDialog() == dialog) {
        if (seen) seen->stillOpenAfterAccept = true;
        dialog->reject();
    }
}

// Runs command on a main window whose table is table, with the file dialog answered by
// answer; the table afterwards is copied back.
void RunCommand(int command, JointCalibration (&table)[kJointCount],
                const std::function<void()>& answer) {
    // A new window for each command, so nothing passes from a save to a later open except the file
    // and the caller's table.
    CChirolabDlg window;
    uitest::RunModal(window, [&] {
        // Arrays can't be assigned whole, hence the loops. The copy in must come before the
        // command, which works on the window's own table, and the copy back after it.
        for (int i = 0; i < kJointCount; ++i) window.m_calibration[i] = table[i];
        // Queued before SendCommand because that call doesn't return until the file dialog is
        // closed. The zero timer fires once the dialog's event loop runs; placed after the
        // command, the answer would come too late.
        QTimer::singleShot(0, answer);
        window.SendCommand(command);
        for (int i = 0; i < kJointCount; ++i) table[i] = window.m_calibration[i];
    });
}

}  // namespace

// Round trip: the golden table is saved, compared byte for byte with the reference file, then read
// into a separate table. That table starts without the golden values, so the final match has to
// come from the file.
TEST_F(CalibrationFileCommands, SaveThenOpenThroughTheDialogs) {
    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);
    DialogSeen save;
    // A name typed without extension gets ".cal".
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "atelier", false, &save); });
    EXPECT_EQ(save.title, "Enregistrer sous");
    EXPECT_EQ(save.filter, "CAL Calibration File (*.cal)");
    EXPECT_EQ(save.typeLabel, "CAL Calibration File");  // the pattern is not shown
    EXPECT_EQ(save.suffix, "cal");
    EXPECT_FALSE(save.existingOnly);
    EXPECT_TRUE(save.boxes.empty());  // a new file needs no question
    // The name typed was "atelier"; the default suffix "cal" turns it into atelier.cal, the name
    // read here.
    EXPECT_EQ(filetest::ReadBytes(dir / "atelier.cal"),
              filetest::ReadBytes(std::string(CHIROLAB_SOURCE_DIR) +
                                  "/tests/files/golden/calibration_new.cal"));

    JointCalibration opened[kJointCount];
    DialogSeen open;
    RunCommand(ID_FILE_OPEN_CALIBRATION, opened,
               [&] { ChooseInFileDialog(dir / "atelier.cal", false, &open); });
    EXPECT_EQ(open.title, "Ouvrir");
    EXPECT_EQ(open.filter, "CAL Calibration File (*.cal)");
    EXPECT_EQ(open.typeLabel, "CAL Calibration File");
    EXPECT_TRUE(open.existingOnly);
    EXPECT_TRUE(filetest::SameTable(opened, table));
    EXPECT_TRUE(g_messages.empty());
}

// Answering yes to the overwrite question doesn't wipe the file: the foreign section [Autre] stays
// at the top and the joint sections follow it.
TEST_F(CalibrationFileCommands, SavingOverAnExistingFileAsksAndMerges) {
    filetest::WriteBytes(dir / "c.cal", "[Autre]\r\nk=v\r\n");
    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);
    DialogSeen save;
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "c.cal", false, &save, true); });
    // Asked before replacing, in French.
    EXPECT_EQ(save.boxes,
              std::vector<std::string>{"Le fichier c.cal existe déjà\nVoulez-vous l'écraser ?"});
    EXPECT_EQ(save.buttons, (std::vector<std::string>{"&Oui", "&Non"}));
    const std::string written = filetest::ReadBytes(dir / "c.cal");
    // rfind with position 0 can match just at the start, so a result of 0 means "begins with".
    // What follows this prefix isn't compared. The key is spelled "Mame" in the file format, and
    // these tests depend on that spelling.
    EXPECT_EQ(written.rfind("[Autre]\r\nk=v\r\n[Articulation 0]\r\nMame=Auriculaire1\r\n", 0), 0u);
    EXPECT_TRUE(g_messages.empty());
}

// c.cal holds a different name for joint 0 than the table does, so a load or a save that slipped
// through a cancel would show up in the table or in the file. The second table is needed because
// RunCommand writes its result back over the first.
TEST_F(CalibrationFileCommands, CancelledDialogsChangeNothing) {
    JointCalibration table[kJointCount], before[kJointCount];
    filetest::FillGoldenTable(table);
    filetest::FillGoldenTable(before);
    filetest::WriteBytes(dir / "c.cal", "[Articulation 0]\r\nMame=autre\r\n");
    RunCommand(ID_FILE_OPEN_CALIBRATION, table, [&] { ChooseInFileDialog("", true, nullptr); });
    EXPECT_TRUE(filetest::SameTable(table, before));
    RunCommand(ID_FILE_SAVE_CALIBRATION, table, [&] { ChooseInFileDialog("", true, nullptr); });
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"c.cal"});
    EXPECT_EQ(filetest::ReadBytes(dir / "c.cal"), "[Articulation 0]\r\nMame=autre\r\n");
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(CalibrationFileCommands, AMistypedNameToOpenIsRefusedByTheDialog) {
    JointCalibration table[kJointCount], before[kJointCount];
    filetest::FillGoldenTable(table);
    filetest::FillGoldenTable(before);
    DialogSeen open;
    RunCommand(ID_FILE_OPEN_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "nexiste_pas.cal", false, &open); });
    // The dialog itself turned the name down, so the command had no file to work on.
    // ChooseInFileDialog then cancels the dialog, which is why the table must come back unchanged.
    EXPECT_TRUE(open.stillOpenAfterAccept);
    // The dialog's own "file not found" warning, in French.
    EXPECT_EQ(open.boxes, std::vector<std::string>{"nexiste_pas.cal\nFichier introuvable.\n"
                                                   "Veuillez vérifier que le nom du fichier est "
                                                   "correct."});
    EXPECT_FALSE(platform::FileExists(dir / "nexiste_pas.cal"));
    EXPECT_TRUE(filetest::SameTable(table, before));
}

TEST_F(CalibrationFileCommands, AReadOnlyFileOpensAndSavingIntoItIsTold) {
    const std::string previous = "[Articulation 0]\r\nMame=lecture seule\r\n";
    filetest::WriteBytes(dir / "ro.cal", previous);
    ::chmod((dir / "ro.cal").c_str(), 0444);
    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);

    RunCommand(ID_FILE_OPEN_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "ro.cal", false, nullptr); });
    // The file describes joint 0 alone. Joint 1 had a golden name before and is empty now, so
    // opening replaces the whole table instead of laying the file over the old values.
    EXPECT_EQ(table[0].name, "lecture seule");
    EXPECT_EQ(table[1].name, "");
    EXPECT_TRUE(g_messages.empty());
    // The overwrite question is answered yes, so the dialog lets the name through and the refusal
    // comes from the save itself.
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "ro.cal", false, nullptr, true); });
    EXPECT_EQ(filetest::ReadBytes(dir / "ro.cal"), previous);
    // The whole list is compared, so this also shows that the failure is told once. The message
    // carries the full path and says that nothing was saved.
    EXPECT_EQ(g_messages,
              (std::vector<std::string>{
                  std::string(platform::kDefaultCaption) + ": Le fichier de calibration « " +
                      (dir / "ro.cal") +
                      " » ne peut pas être ouvert : accès refusé.\nLa calibration n'a pas été "
                      "enregistrée.",
              }));
}

TEST_F(CalibrationFileCommands, FailuresAreToldAndChangeNothing) {
    // A file held by another command can be neither opened nor saved into.
    const std::string previous = "[Articulation 0]\r\nMame=tenu\r\n";
    filetest::WriteBytes(dir / "held.cal", previous);
    // Declared at test scope so that it still holds the file during both commands below. The
    // ASSERT matters: without the hold, both commands would succeed and the test would prove
    // nothing.
    platform::ExclusiveFile holder;
    ASSERT_TRUE(holder.Open(dir / "held.cal", platform::OpenMode::kExisting).ok());
    JointCalibration table[kJointCount], before[kJointCount];
    filetest::FillGoldenTable(table);
    filetest::FillGoldenTable(before);

    RunCommand(ID_FILE_OPEN_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "held.cal", false, nullptr); });
    EXPECT_TRUE(filetest::SameTable(table, before));
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "held.cal", false, nullptr, true); });
    EXPECT_EQ(filetest::ReadBytes(dir / "held.cal"), previous);
    const std::string told = std::string(platform::kDefaultCaption) +
                             ": Le fichier de calibration « " + (dir / "held.cal") +
                             " » ne peut pas être ouvert : fichier utilisé par un autre programme.";
    // One message per command, in the order they ran. The cause is worded alike; the last sentence
    // differs, since a failed open concerns the calibration in memory and a failed save the file.
    EXPECT_EQ(g_messages, (std::vector<std::string>{
                              told + "\nLa calibration en cours n'a pas été modifiée.",
                              told + "\nLa calibration n'a pas été enregistrée.",
                          }));
}

TEST_F(CalibrationFileCommands, ATypedNameWithAQuoteIsOneNameInTheFolderItNames) {
    // The process's current folder holds an unrelated b.cal that must stay as it is.
    const std::string here = dir / "courant";
    ::mkdir(here.c_str(), 0755);
    ::mkdir((dir / "sub").c_str(), 0755);
    // Qt's file dialog normally treats quotes in typed text as marks around separate names. Read
    // that way, sub/a"b would yield b, then b.cal in the current folder: this file, which would be
    // overwritten.
    filetest::WriteBytes(here + "/b.cal", "sans rapport\r\n");
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(here));

    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);
    const std::string quoted = dir / "sub/a\"b.cal";
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(dir / "sub/a\"b", false, nullptr); });  // gets ".cal"
    EXPECT_TRUE(platform::FileExists(quoted));
    // Saving over it asks about that name, then merges into it.
    QDir::setCurrent(QString::fromStdString(here));
    DialogSeen again;
    // Makes the second save differ from the first. When the file is opened further down and
    // matches this table, that proves the second save reached the quoted file.
    table[0].name = "autre";
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog(quoted, false, &again, true); });
    EXPECT_EQ(again.boxes,
              std::vector<std::string>{"Le fichier a\"b.cal existe déjà\nVoulez-vous l'écraser ?"});
    // A relative name with a quote lands in the dialog's folder, whole.
    QDir::setCurrent(QString::fromStdString(here));
    RunCommand(ID_FILE_SAVE_CALIBRATION, table,
               [&] { ChooseInFileDialog("x\"y.cal", false, nullptr); });
    EXPECT_TRUE(platform::FileExists(here + "/x\"y.cal"));

    JointCalibration opened[kJointCount];
    // Set again before the command so that it starts from the folder holding the unrelated b.cal,
    // whatever the commands before it left behind.
    QDir::setCurrent(QString::fromStdString(here));
    RunCommand(ID_FILE_OPEN_CALIBRATION, opened,
               [&] { ChooseInFileDialog(quoted, false, nullptr); });
    EXPECT_TRUE(filetest::SameTable(opened, table));
    // A quoted name that does not exist is refused by the dialog, in French.
    DialogSeen missing;
    RunCommand(ID_FILE_OPEN_CALIBRATION, opened,
               [&] { ChooseInFileDialog(dir / "sub/c\"d.cal", false, &missing); });
    EXPECT_TRUE(missing.stillOpenAfterAccept);
    EXPECT_EQ(missing.boxes, std::vector<std::string>{"c\"d.cal\nFichier introuvable.\n"
                                                      "Veuillez vérifier que le nom du fichier "
                                                      "est correct."});
    QDir::setCurrent(previousFolder);

    EXPECT_EQ(filetest::ReadBytes(here + "/b.cal"), "sans rapport\r\n");
    std::vector<std::string> sub;
    for (const auto& e : std::filesystem::directory_iterator(dir / "sub")) {
        sub.push_back(e.path().filename().string());
    }
    // One entry proves two things: the name was not cut at the quote into some other file, and the
    // refused c"d.cal was not created.
    EXPECT_EQ(sub, std::vector<std::string>{"a\"b.cal"});
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(CalibrationFileCommands, DialogsStartInTheCurrentFolderAndKeepNoSharedState) {
    // The toolkit's shared settings file of this run's configuration folder, as another
    // program of the toolkit may leave it.
    const std::string shared = uitest::ConfigDir() + "/QtProject.conf";
    // Values that would be visible if they were used: a dialog that read lastVisited would start
    // in /proc instead of the test's folder.
    const std::string state =
        "[FileDialog]\nlastVisited=file:///proc\nhistory=file:///proc, file:///sys\n"
        "shortcuts=file:///proc\nviewMode=List\n";
    filetest::WriteBytes(shared, state);
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    JointCalibration table[kJointCount];
    DialogSeen open, save;
    // Both dialogs are cancelled; ChooseInFileDialog records the starting folder before it rejects
    // them.
    RunCommand(ID_FILE_OPEN_CALIBRATION, table, [&] { ChooseInFileDialog("", true, &open); });
    RunCommand(ID_FILE_SAVE_CALIBRATION, table, [&] { ChooseInFileDialog("", true, &save); });
    QDir::setCurrent(previousFolder);
    EXPECT_EQ(open.folder, dir.path());
    EXPECT_EQ(save.folder, dir.path());
    EXPECT_EQ(filetest::ReadBytes(shared), state);  // neither read into the dialogs nor written
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(uitest::ConfigDir())) {
        names.push_back(e.path().filename().string());
    }
    // No second settings file may appear beside the shared one either, so the state isn't just
    // being kept under another name.
    EXPECT_EQ(names, std::vector<std::string>{"QtProject.conf"});
    ::unlink(shared.c_str());
}

TEST_F(CalibrationFileCommands, TheConfigurationShowsAnOpenedCalibration) {
    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);
    ASSERT_TRUE(SaveCalibration(dir / "atelier.cal", table).ok);

    // RunCommand isn't used here because it makes a new window for each command, and the
    // configuration dialog must show what the same window has just opened.
    CChirolabDlg window;
    std::vector<std::string> channels, angles;
    std::string pivotChannel, pivotAngle;
    uitest::RunModal(window, [&] {
        QTimer::singleShot(0, [&] { ChooseInFileDialog(dir / "atelier.cal", false, nullptr); });
        window.SendCommand(ID_FILE_OPEN_CALIBRATION);
        uitest::WhenModal(QString::fromUtf8("Configuration des Entrées"), [&](QWidget* dialog) {
            // Fields are found by the object name "ctl_" plus their number. A missing field gives
            // "(absent)" instead of a null access, and so can't be mistaken for an empty one.
            auto text = [dialog](int id) {
                auto* edit = dialog->findChild<QLineEdit*>(QString("ctl_%1").arg(id));
                return edit ? edit->text().toStdString() : std::string("(absent)");
            };
            // Channels are in fields 1004 to 1017 and angles in 1018 to 1031, both in table order:
            // k = 3 reads 1007 and 1021. The pivot's two fields lie outside these runs and are
            // read separately.
            for (int k = 0; k < 14; ++k) {
                channels.push_back(text(1004 + k));
                angles.push_back(text(1018 + k));
            }
            pivotChannel = text(1059);
            pivotAngle = text(1034);
            // The button may carry the French or the English caption, so the second is tried when
            // the first isn't found. The dialog has to be closed for SendCommand to return.
            if (!uitest::ClickButton(dialog, "Annuler")) uitest::ClickButton(dialog, "Cancel");
        });
        window.SendCommand(ID_GLOVE_CONFIG);
    });
    std::vector<std::string> expectedChannels, expectedAngles;
    for (int k = 0; k < 14; ++k) {
        expectedChannels.push_back(FormatUnsigned(table[k].an));
        expectedAngles.push_back(FormatUnsigned(table[k].angleMax));
    }
    EXPECT_EQ(channels, expectedChannels);
    EXPECT_EQ(angles, expectedAngles);
    // The lists above are built with FormatUnsigned, so a mistake in that function could hide on
    // both sides. The literals pin the digits: as unsigned 32-bit values, -1 is 4294967296 - 1 and
    // -30 is 4294967296 - 30.
    EXPECT_EQ(channels[3], "4294967295");  // a channel of -1
    EXPECT_EQ(pivotChannel, "17");
    EXPECT_EQ(pivotAngle, "4294967266");  // -30
}
