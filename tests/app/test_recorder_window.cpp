// The recorder's controls in the main window and "Enregistrer &Log", on Qt's offscreen
// platform. The recorder's rules themselves are driven tick by tick in the core tests;
// a whole recording from the simulated glove is run end to end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ChannelMap.h"
#include "ChirolabDlg.h"
#include "Files.h"
#include "Message.h"
#include "Resources.h"
#include "UiTestSupport.h"

using uitest::RunModal;
using uitest::WhenModal;

namespace {

// Texts of the message boxes that CaptureMessage catches while it is the installed handler. The
// list outlives every dialog, so a test clears it just before the part it judges.
std::vector<std::string> g_messages;
void CaptureMessage(const std::string& text, const std::string&) {
    g_messages.push_back(text);
}

// Binary mode keeps each \r\n as stored, which the log comparisons rely on. A file that cannot be
// opened reads as an empty string, so a missing log shows up as a failed comparison and not as an
// exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Finds a dialog control by its id as the Qt class W. The cast gives null when the widget is of
// another class, so a test that goes on to use the pointer should assert it first.
template <class W>
W* Control(CChirolabDlg& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id).widget());
}

TEST(RecorderWindow, GoRestartsTheCountAndRecords) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // Both values start away from what the click must give, so 0 and 1 afterwards can only
        // come from the Go button.
        dlg->m_sampleCount = 57;
        dlg->m_recording = 0;
        Control<QAbstractButton>(*dlg, IDC_GO)->click();
        EXPECT_EQ(dlg->m_recording, 1);
        EXPECT_EQ(dlg->m_sampleCount, 0);
    });
}

TEST(RecorderWindow, MovingTheSliderShowsItsPositionAndStopsTheRecording) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        dlg->m_recording = 1;
        dlg->m_sampleCount = 12;
        auto* slider = Control<QSlider>(*dlg, IDC_SLIDER);
        ASSERT_NE(slider, nullptr);
        slider->setFocus();
        // A key press moves the slider as a user would, so the dialog's own reaction runs. With a
        // step of 1, 25001 means the slider opened at 25000.
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(dlg->m_slider.GetPos(), 25001);
        // The position has to agree in three places: the slider, the dialog's text member and the
        // edit field on screen.
        EXPECT_EQ(dlg->m_recordLengthText, "25001");
        EXPECT_EQ(Control<QLineEdit>(*dlg, IDC_RECORD_LENGTH)->text(), "25001");
        EXPECT_EQ(dlg->m_recording, 0);
        EXPECT_EQ(dlg->m_sampleCount, 12) << "the samples stored so far stay";
        // Home jumps to the slider's minimum, so this also pins the lower end of the range at
        // 10000.
        QTest::keyClick(slider, Qt::Key_Home);
        EXPECT_EQ(dlg->m_recordLengthText, "10000");
    });
}

TEST(RecorderWindow, ChannelListChoosesTheSlotAndARecordingGoesOn) {
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        EXPECT_EQ(dlg->m_selectedSlot, 2);
        dlg->m_recording = 1;
        auto* list = Control<QComboBox>(*dlg, IDC_CHANNEL_LIST);
        ASSERT_NE(list, nullptr);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);  // channel 24
        // The index counts from 0, so channel 24 is index 23. The slot is a separate number: index
        // 23 gives slot 15 here, and the step up to index 22 is compared with ChannelToSlot
        // itself.
        EXPECT_EQ(dlg->m_channelIndex, 23);
        EXPECT_EQ(dlg->m_selectedSlot, 15);
        QTest::keyClick(list, Qt::Key_Up);  // channel 23
        EXPECT_EQ(dlg->m_selectedSlot, ChannelToSlot(22));
        EXPECT_EQ(dlg->m_recording, 1);
    });
}

// Runs "Enregistrer &Log"; the save dialog gets name (in folder) typed, or is cancelled.
void SaveLogAs(CChirolabDlg& dlg, const std::string& folder, const char* name,
               QFileDialog** seen = nullptr) {
    // The handler has to be registered before the command is sent, because the save dialog is
    // modal and SendCommand comes back only once it is closed. That is also why capturing the
    // locals by reference works.
    WhenModal("Enregistrer sous", [&, name](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->nameFilters(), QStringList{"CSV Excel format (*.csv)"});
        // The type list shows the label alone.
        auto* types = fd->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), "CSV Excel format");
        EXPECT_EQ(types->count(), 1);
        EXPECT_EQ(fd->defaultSuffix(), "csv");
        // Qt's question before replacing a file must stay switched on; the failed-save test waits
        // for that very box.
        EXPECT_FALSE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        if (seen) *seen = fd;
        // A null name stands for the user pressing Cancel.
        if (!name) {
            fd->reject();
            return;
        }
        fd->setDirectory(QString::fromStdString(folder));
        fd->selectFile(QString::fromStdString(folder + "/" + name));
        // accept is protected in QFileDialog, so it is invoked by name. This takes the dialog's
        // normal way out, with the default suffix added and the overwrite question asked.
        QMetaObject::invokeMethod(fd, "accept");
    });
    dlg.SendCommand(ID_SAVE_LOG);
}

TEST(RecorderWindow, SaveLogWritesEverySampleWithTheDefaultExtension) {
    const std::string folder = uitest::TempDir();
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        const int32_t values[] = {523, 530, 541};
        for (int i = 0; i < 3; ++i) dlg->m_samples[i] = values[i];
        dlg->m_samples[3] = 999;  // beyond the count: not written
        dlg->m_sampleCount = 3;
        SaveLogAs(*dlg, folder, "journal");
        // Samples are numbered from 1 although they are stored from 0, and lines end in \r\n. The
        // typed name "journal" has no extension, so finding journal.csv proves the suffix was
        // added.
        EXPECT_EQ(ReadFile(folder + "/journal.csv"), "1;523\r\n2;530\r\n3;541\r\n");
    });
}

TEST(RecorderWindow, CancelWritesNothing) {
    const std::string folder = uitest::TempDir();
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        // One sample is present, so the folder stays empty because of the cancel and not because
        // there was nothing to save.
        dlg->m_sampleCount = 1;
        SaveLogAs(*dlg, folder, nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    });
}

TEST(RecorderWindow, AFailedSaveIsToldInFrenchAndTheOldFileStays) {
    const std::string folder = uitest::TempDir();
    const std::string path = folder + "/held.csv";
    { std::ofstream(path) << "1;100\r\n"; }
    platform::ExclusiveFile held;  // another command holds the file
    ASSERT_TRUE(held.Open(path, platform::OpenMode::kExisting).ok());
    g_messages.clear();
    // Installed before the dialog exists, so messages raised while it opens are caught too and do
    // not block the test.
    platform::SetMessageBoxHandler(&CaptureMessage);
    auto dlg = std::make_unique<CChirolabDlg>();
    RunModal(*dlg, [&] {
        g_messages.clear();  // the chart's own report of a missing GL context, if any
        dlg->m_samples[0] = 7;
        dlg->m_sampleCount = 1;
        // Replacing asks first; the test says yes.
        bool asked = false;
        // The confirmation appears while the save dialog is still being accepted, so a timer looks
        // for it every 5 ms from inside the nested event loop.
        auto* answer = new QTimer;
        QObject::connect(answer, &QTimer::timeout, [&asked, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                asked = true;
                // Stopped before the click so that no later tick answers again. deleteLater is
                // used because the timer is still emitting the signal that runs this code.
                answer->stop();
                answer->deleteLater();
                box->button(QMessageBox::Yes)->click();
                return;
            }
        });
        answer->start(5);
        SaveLogAs(*dlg, folder, "held.csv");
        EXPECT_TRUE(asked) << "an existing file is replaced only after a confirmation";
    });
    platform::SetMessageBoxHandler(nullptr);
    // The hold is released before the file is read back, so the last check sees the content on
    // disk.
    held.Close();
    // The failure must be told exactly once. The assertion also guards the access to the first
    // message below.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("Le journal n'a pas pu être enregistré dans « " + path + " »"),
              std::string::npos)
        << g_messages[0];
    EXPECT_EQ(ReadFile(path), "1;100\r\n");
}

}  // namespace
