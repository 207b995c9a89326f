// The calibration and log saves and the calibration open on names that are no ordinary
// new or existing file: things that are no regular file, a file far too large, memory
// that runs out, symbolic links, names at the file system's length limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../files/CalibrationTables.h"
#include "../files/FileTestSupport.h"
#include "../files/HostileFiles.h"
#include "CalibrationFile.h"
#include "Files.h"
#include "Recorder.h"

using filetest::ReadBytes;
using filetest::SameTable;
using filetest::TempDir;
using filetest::WriteBytes;

namespace {

// Both tails begin with the full stop that closes the reason. An open and a save that fail for the
// same reason differ only here, so the tail tells which command answered.
const std::string kOpenKept = ".\nLa calibration en cours n'a pas été modifiée.";
const std::string kNotSaved = ".\nLa calibration n'a pas été enregistrée.";

struct Samples {
    SampleBuffer values{};
};

// The three commands on path, each told in one line: what it answered, and for the open
// whether the table stayed.
std::string RunCommands(const std::string& path, const SampleBuffer& samples) {
    JointCalibration table[kJointCount], before[kJointCount];
    filetest::FillGoldenTable(table);
    filetest::FillGoldenTable(before);
    // The open gets a table that is already filled, so a failed open that wrote even part of a
    // record shows. The comparison with before runs after both saves, so it covers them too.
    const CalibrationFileResult opened = LoadCalibration(path, table);
    const CalibrationFileResult saved = SaveCalibration(path, table);
    const std::string logged = SaveLog(path, samples, 2);
    return (opened.ok ? "opened" : opened.message) +
           (SameTable(table, before) ? "" : " (table changed)") + "\n" +
           (saved.ok ? "saved" : saved.message) + "\n" + (logged.empty() ? "logged" : logged) +
           "\n";
}

}  // namespace

TEST(FileCommandFaults, WhatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    filetest::HostileFiles hostile;
    auto samples = std::make_unique<Samples>();
    samples->values[0] = 523;
    samples->values[1] = 530;
    const std::string before = hostile.State();
    // In a child with an alarm and a memory limit: reading /dev/zero or the pipe without end
    // would exhaust one or never return.
    const std::string outcome =
        filetest::RunInChild({false, -1, 20, filetest::kAddressSanitizer ? -1 : 256LL << 20}, [&] {
            // The child hands back its findings as one string and the checks run in the parent,
            // where a failed expectation is counted.
            std::string seen;
            for (const auto& entry : hostile.NotRegularFiles()) {
                seen += RunCommands(entry.path, samples->values);
            }
            return seen;
        });
    // A second walk over the same list builds the expected text, so it must keep the order of
    // RunCommands: open, calibration save, log save for each entry.
    std::string expected;
    for (const auto& entry : hostile.NotRegularFiles()) {
        const std::string named = "« " + entry.path + " »";
        expected += "Le fichier de calibration " + named +
                    " ne peut pas être ouvert : " + entry.reason + kOpenKept + "\n";
        // The calibration save merges into the existing file and so has to read it first, which is
        // why it fails with the words of a failed open.
        expected += "Le fichier de calibration " + named +
                    " ne peut pas être ouvert : " + entry.reason + kNotSaved + "\n";
        expected += "Le journal n'a pas pu être enregistré dans " + named + " : " + entry.reason +
                    ".\nLe fichier précédent n'a pas été modifié.\n";
    }
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(hostile.State(), before);
}

TEST(FileCommandFaults, ACalibrationFarTooLargeIsRefusedBeforeItIsRead) {
    filetest::HostileFiles hostile;
    TempDir dir;
    // Just within the bound: a very large merged file still opens.
    std::string largest = "[Articulation 0]\r\nMame=Auriculaire1\r\n";
    // The 11 taken off are the 9 bytes of "[Autre]\r\n" and the 2 of the closing line end. With
    // the 37 bytes already there, 37 + 9 + (limit - 48) + 2 gives exactly the limit.
    largest +=
        "[Autre]\r\n" + std::string(kCalibrationFileSizeLimit - largest.size() - 11, 'x') + "\r\n";
    ASSERT_EQ(largest.size(), kCalibrationFileSizeLimit);
    WriteBytes(dir / "grand.cal", largest);
    WriteBytes(dir / "trop.cal", largest + "x");

    const std::string before = hostile.State();
    const std::string outcome =
        filetest::RunInChild({false, -1, 20, filetest::kAddressSanitizer ? -1 : 256LL << 20}, [&] {
            JointCalibration table[kJointCount];
            const CalibrationFileResult fits = LoadCalibration(dir / "grand.cal", table);
            // The table is not filled beforehand, so the name can only come from grand.cal: a file
            // exactly at the bound is really read.
            return (fits.ok ? table[0].name : fits.message) + "\n" +
                   LoadCalibration(dir / "trop.cal", table).message + "\n" +
                   LoadCalibration(hostile.sparse(), table).message + "\n" +
                   SaveCalibration(hostile.sparse(), table).message;
        });
    const std::string bound = std::to_string(kCalibrationFileSizeLimit);
    // 21474836480 is 20 x 2^30 bytes, eighty times the 256 MiB the child may use without
    // AddressSanitizer, so the size in the message cannot come from reading the file into memory.
    EXPECT_EQ(outcome,
              "Auriculaire1\n"
              "Le fichier de calibration « " +
                  (dir / "trop.cal") + " » ne peut pas être ouvert : fichier trop grand (" +
                  std::to_string(kCalibrationFileSizeLimit + 1) + " octets ; " + bound +
                  " au plus)" + kOpenKept +
                  "\n"
                  "Le fichier de calibration « " +
                  hostile.sparse() +
                  " » ne peut pas être ouvert : fichier trop grand (21474836480 octets ; " + bound +
                  " au plus)" + kOpenKept +
                  "\n"
                  "Le fichier de calibration « " +
                  hostile.sparse() +
                  " » ne peut pas être ouvert : fichier trop grand (21474836480 octets ; " + bound +
                  " au plus)" + kNotSaved);
    EXPECT_EQ(hostile.State(), before);
    EXPECT_EQ(ReadBytes(dir / "trop.cal"), largest + "x");
}

TEST(FileCommandFaults, MemoryThatRunsOutIsToldAndEndsNothing) {
    // AddressSanitizer reserves a huge address range at start, so a child under a small limit
    // could not run.
    if (filetest::kAddressSanitizer) GTEST_SKIP() << "no address-space limit under ASan";
    TempDir dir;
    // A megabyte of empty lines: a million entries, far more memory than the file's size.
    const std::string path = dir / "lignes.cal";
    const std::string lines(kCalibrationFileSizeLimit, '\n');
    WriteBytes(path, lines);
    // 24LL << 20 is 25165824 bytes: room for the bytes of the file, but not for an entry per line.
    const std::string outcome = filetest::RunInChild({false, -1, 20, 24LL << 20}, [&] {
        JointCalibration table[kJointCount], before[kJointCount];
        filetest::FillGoldenTable(table);
        filetest::FillGoldenTable(before);
        // Both calls have to return normally. An exception that escaped either one would end the
        // child before it could hand back any text.
        const std::string opened = LoadCalibration(path, table).message;
        const std::string saved = SaveCalibration(path, table).message;
        return opened + (SameTable(table, before) ? "" : " (table changed)") + "\n" + saved;
    });
    EXPECT_EQ(outcome, "Le fichier de calibration « " + path +
                           " » ne peut pas être ouvert : mémoire insuffisante" + kOpenKept +
                           "\nLe fichier de calibration « " + path +
                           " » ne peut pas être ouvert : mémoire insuffisante" + kNotSaved);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of a megabyte each.
    EXPECT_TRUE(ReadBytes(path) == lines);
}

TEST(FileCommandFaults, BothSavesKeepSymbolicLinksAndWriteTheFileTheyName) {
    struct Case {
        const char* what;
        // A relative target is resolved from the folder of the link, not from the working
        // directory, so it stays inside the temporary folder.
        const char* link;      // where a.cal / a.csv points, relative
        const char* existing;  // a file there before, or nullptr
        const char* written;   // the file the save writes
    } cases[] = {
        {"link to a file in another folder", "autre/vrai", "autre/vrai", "autre/vrai"},
        {"dangling link", "autre/nouveau", nullptr, "autre/nouveau"},
        {"dangling link through a second link", "lien2", nullptr, "autre/fin"},
    };
    auto samples = std::make_unique<Samples>();
    samples->values[0] = 523;
    samples->values[1] = 530;
    JointCalibration table[kJointCount];
    filetest::FillGoldenTable(table);
    for (const Case& c : cases) {
        for (const bool log : {false, true}) {
            TempDir dir;
            ::mkdir((dir / "autre").c_str(), 0755);
            const std::string extension = log ? ".csv" : ".cal";
            // One content serves both saves: the calibration save must keep it and add to it, the
            // log save must replace it.
            if (c.existing) WriteBytes(dir / (c.existing + extension), "[Autre]\r\nk=v\r\n");
            // lien2 is made in each round, though only the third case goes through it: a.cal to
            // lien2.cal to autre/fin.cal. In the others it dangles, and the listing below skips
            // it.
            ASSERT_EQ(
                ::symlink(("autre/fin" + extension).c_str(), (dir / ("lien2" + extension)).c_str()),
                0);
            ASSERT_EQ(::symlink((c.link + extension).c_str(), (dir / ("a" + extension)).c_str()),
                      0);
            const std::string path = dir / ("a" + extension);
            const std::string message =
                log ? SaveLog(path, samples->values, 2) : SaveCalibration(path, table).message;
            const std::string what = std::string(c.what) + (log ? " (log)" : " (calibration)");
            EXPECT_EQ(message, "") << what;
            struct stat info {};
            // lstat looks at the link itself. stat would follow it and report a regular file even
            // if the save had put a new file in the link's place.
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << what;
            const std::string written = ReadBytes(dir / (c.written + extension));
            if (log) {
                // Rows are numbered from 1, and nothing of the earlier text remains.
                EXPECT_EQ(written, "1;523\r\n2;530\r\n") << what;
            } else {
                JointCalibration opened[kJointCount];
                EXPECT_TRUE(LoadCalibration(path, opened).ok) << what;
                EXPECT_TRUE(SameTable(opened, table)) << what;
                // rfind from position 0 can match only at the start, so this is a starts-with
                // test: a section that was there stays first and the joints follow it.
                EXPECT_EQ(written.rfind(c.existing ? "[Autre]\r\nk=v\r\n[Articulation 0]\r\n"
                                                   : "[Articulation 0]\r\n",
                                        0),
                          0u)
                    << what;
            }
            // Nothing else was made in either folder: no temporary, no second file.
            std::vector<std::string> left;
            // Links are not followed here, neither by the iterator nor by symlink_status, so a.cal
            // and lien2.cal are not counted even when they lead to a regular file.
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (std::filesystem::symlink_status(e.path()).type() ==
                    std::filesystem::file_type::regular) {
                    left.push_back(e.path().string().substr(dir.path().size() + 1));
                }
            }
            EXPECT_EQ(left, std::vector<std::string>{c.written + extension}) << what;
        }
    }
}

TEST(FileCommandFaults, NamesUpToTheFileSystemsLimitSave) {
    TempDir dir;
    auto samples = std::make_unique<Samples>();
    samples->values[0] = 7;
    JointCalibration table[kJointCount], opened[kJointCount];
    filetest::FillGoldenTable(table);
    // 255 bytes is the usual limit for one name on Linux. At 242 a temporary could still add 13
    // bytes to the name, at 255 none, so the saves must work where no suffix fits.
    for (size_t length = 242; length <= 255; ++length) {
        const std::string stem(length - 4, 'c');
        const std::string calibration = dir / (stem + ".cal");
        const CalibrationFileResult saved = SaveCalibration(calibration, table);
        EXPECT_TRUE(saved.ok) << length << ": " << saved.message;
        EXPECT_TRUE(LoadCalibration(calibration, opened).ok) << length;
        EXPECT_TRUE(SameTable(opened, table)) << length;
        EXPECT_EQ(SaveLog(dir / (stem + ".csv"), samples->values, 1), "") << length;
        EXPECT_EQ(ReadBytes(dir / (stem + ".csv")), "1;7\r\n") << length;
    }
    // 14 lengths with two files each make 28 names.
    EXPECT_EQ(dir.Names().size(), 2u * (255 - 242 + 1));  // no temporary left
}
