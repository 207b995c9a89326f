// The calibration file when the file cannot be opened or rewritten: the operator is told
// in French, the table and the previous file stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../files/CalibrationTables.h"
#include "../files/FileTestSupport.h"
#include "CalibrationFile.h"
#include "Files.h"

using filetest::ReadBytes;
using filetest::SameTable;
using filetest::TempDir;
using filetest::WriteBytes;

namespace {

// Bytes that no save in these tests would produce, so comparing against them shows whether the
// file was touched. The last line has no '=', which the final check of the last test relies on.
const std::string kPrevious = "[Articulation 0]\r\nMame=Auriculaire1\r\nAN=3\r\n; atelier\r\n";

// Gives each joint values that depend on both seed and index, so a swapped, skipped or half-loaded
// joint fails the comparison. With seed 4, joint 2 gets an 6, min 42, max 402, dynamic 2 and
// angleMax 8. The 200 extra characters per name make the saved text long enough for the size-limit
// test. Keep seed + i within int8_t, as an is narrowed to it.
void FillTable(JointCalibration (&table)[kJointCount], int seed) {
    for (int i = 0; i < kJointCount; ++i) {
        table[i].name = std::string(JointNames[i]) + std::string(200, 'x');
        table[i].an = static_cast<int8_t>(seed + i);
        table[i].min = static_cast<uint32_t>(seed * 10 + i);
        table[i].max = static_cast<uint32_t>(seed * 100 + i);
        table[i].dynamic = seed - i;
        table[i].angleMax = seed + 2 * i;
    }
}

}  // namespace

// The table and its twin start from the same seed, so a load that fails after changing even one
// joint shows up as a difference.
TEST(CalibrationFileFaults, OpeningAFileThatCannotBeOpenedLeavesTheTable) {
    struct Case {
        const char* what;
        bool create;
        mode_t mode;
        bool hold;
        std::string reason;
    } cases[] = {
        {"missing: never created", false, 0, false, "fichier ou dossier introuvable"},
        {"held by another", true, 0644, true, "fichier utilisé par un autre programme"},
        {"held by another, and read-only", true, 0444, true,
         "fichier utilisé par un autre programme"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        if (c.create) {
            WriteBytes(path, kPrevious);
            ::chmod(path.c_str(), c.mode);
        }
        // Declared after dir, so it is destroyed first at the end of each pass, before the folder
        // it holds a file in.
        platform::ExclusiveFile holder;
        // The holder opens the file while its mode is 0644, then the mode of the case is put back.
        // Permissions are checked at opening, so the holder keeps its access, and the 0444 case
        // must report the holder rather than the mode.
        if (c.hold) {
            ::chmod(path.c_str(), 0644);
            ASSERT_TRUE(holder.Open(path, platform::OpenMode::kExisting).ok());
            ::chmod(path.c_str(), c.mode);
        }
        JointCalibration table[kJointCount], before[kJointCount];
        FillTable(table, 5);
        FillTable(before, 5);
        const CalibrationFileResult result = LoadCalibration(path, table);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.message, "Le fichier de calibration « " + path +
                                      " » ne peut pas être ouvert : " + c.reason +
                                      ".\nLa calibration en cours n'a pas été modifiée.")
            << c.what;
        EXPECT_TRUE(SameTable(table, before)) << c.what;
        // In the missing case this checks that a failed load does not create the file.
        EXPECT_EQ(platform::FileExists(path), c.create) << c.what;
    }
}

TEST(CalibrationFileFaults, AReadOnlyFileOpensAndStaysAsItWas) {
    TempDir dir;
    const std::string path = dir / "reference.cal";
    JointCalibration saved[kJointCount];
    FillTable(saved, 4);
    ASSERT_TRUE(SaveCalibration(path, saved).ok);
    const std::string bytes = ReadBytes(path);
    filetest::AgeFile(path);
    struct Case {
        const char* what;
        mode_t mode;
        bool unprivileged;
    } cases[] = {
        {"read-only for everyone, opened by root", 0444, false},
        {"read-only for everyone, opened by its owner", 0444, true},
        {"readable by its owner only", 0400, true},
    };
    // The 0400 case loads in the unprivileged child, which can read the file only as its owner.
    filetest::GiveToChild(path);
    for (const Case& c : cases) {
        ::chmod(path.c_str(), c.mode);
        // Taken after the chmod, because changing the mode also updates the file's status-change
        // time.
        const filetest::FileTimes before = filetest::TimesOf(path);
        // The verdict comes back as a string and is checked here in the parent. A failed load
        // returns its own message, so the mismatch printed below says why.
        const std::string outcome = filetest::RunInChild({c.unprivileged, -1, 10}, [&] {
            JointCalibration table[kJointCount];
            // Seed 9 differs from the saved seed 4, so "loaded" means that the values really came
            // from the file.
            FillTable(table, 9);
            const CalibrationFileResult result = LoadCalibration(path, table);
            return result.ok ? (SameTable(table, saved) ? "loaded" : "wrong table")
                             : result.message;
        });
        EXPECT_EQ(outcome, "loaded") << c.what;
        EXPECT_EQ(ReadBytes(path), bytes) << c.what;
        EXPECT_TRUE(filetest::TimesOf(path) == before) << c.what;
        EXPECT_EQ(filetest::ModeOf(path), c.mode) << c.what;
    }
    // Saving into it is still refused, and says so.
    ::chmod(path.c_str(), 0444);
    JointCalibration other[kJointCount];
    // Seed 1 against the seed 4 on disk: a save that went through would change the bytes compared
    // below.
    FillTable(other, 1);
    EXPECT_EQ(SaveCalibration(path, other).message,
              "Le fichier de calibration « " + path +
                  " » ne peut pas être ouvert : accès refusé.\nLa calibration n'a pas été "
                  "enregistrée.");
    EXPECT_EQ(ReadBytes(path), bytes);
}

// Root passes the system's own permission check on a 0444 file, so the refusal in the first case
// has to come from the code under test. Loading a file of that mode succeeds in the test above.
TEST(CalibrationFileFaults, SavingWhereTheFileCannotBeOpenedWritesNothing) {
    struct Case {
        const char* what;
        mode_t mode;
        bool hold;
        std::string reason;
    } cases[] = {
        {"read-only, also for root", 0444, false, "accès refusé"},
        {"held by another", 0644, true, "fichier utilisé par un autre programme"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        WriteBytes(path, kPrevious);
        ::chmod(path.c_str(), c.mode);
        platform::ExclusiveFile holder;
        if (c.hold) {
            ASSERT_TRUE(holder.Open(path, platform::OpenMode::kExisting).ok());
        }
        JointCalibration table[kJointCount];
        FillTable(table, 1);
        const CalibrationFileResult result = SaveCalibration(path, table);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.message, "Le fichier de calibration « " + path +
                                      " » ne peut pas être ouvert : " + c.reason +
                                      ".\nLa calibration n'a pas été enregistrée.")
            << c.what;
        EXPECT_EQ(ReadBytes(path), kPrevious) << c.what;
        // The folder must list the one file, so a refused save leaves no temporary file beside it.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"}) << c.what;
    }
    TempDir dir;
    JointCalibration table[kJointCount];
    // The folder "none" does not exist, and a save is expected to report that rather than create
    // it.
    const CalibrationFileResult missingFolder = SaveCalibration(dir / "none/calib.cal", table);
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_NE(missingFolder.message.find("fichier ou dossier introuvable"), std::string::npos);
}

TEST(CalibrationFileFaults, AFolderThatIsNotWritableKeepsThePreviousFile) {
    TempDir dir;
    const std::string folder = dir / "locked";
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/calib.cal";
    WriteBytes(path, kPrevious);
    // The child has to own the folder to change its mode below.
    filetest::GiveToChild(folder);
    filetest::GiveToChild(path);
    // As an ordinary user, since root writes into any folder.
    const std::string message = filetest::RunInChild({true, -1}, [&] {
        ::chmod(folder.c_str(), 0555);
        JointCalibration table[kJointCount];
        FillTable(table, 2);
        const CalibrationFileResult result = SaveCalibration(path, table);
        // Both saves run while the folder is 0555. The mode goes back to 0755 afterwards, since an
        // ordinary user cannot remove entries from a folder without write permission.
        const std::string newFile = SaveCalibration(folder + "/new.cal", table).message;
        ::chmod(folder.c_str(), 0755);
        return (result.ok ? "saved" : result.message) + "|" + newFile;
    });
    // The two messages differ by stage. The existing file opens and the save fails later, on the
    // folder, while new.cal cannot even be created and fails at opening.
    EXPECT_EQ(message, "La calibration n'a pas pu être enregistrée dans « " + path +
                           " » : accès refusé.\nLe fichier précédent n'a pas été modifié.|"
                           "Le fichier de calibration « " +
                           folder +
                           "/new.cal » ne peut pas être ouvert : accès refusé.\nLa calibration "
                           "n'a pas été enregistrée.");
    EXPECT_EQ(ReadBytes(path), kPrevious);
    EXPECT_FALSE(platform::FileExists(folder + "/new.cal"));
}

TEST(CalibrationFileFaults, AWriteThatFailsHalfWayKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path, kPrevious);
    // The table's text is far beyond the limit, the previous file well within it.
    const std::string message = filetest::RunInChild({false, 1024}, [&] {
        JointCalibration table[kJointCount];
        FillTable(table, 3);
        // Both saves get past opening and fail while writing. The end of the message depends on
        // whether a file was there before: the previous one is unmodified, or none was created.
        const std::string existing = SaveCalibration(path, table).message;
        const std::string fresh = SaveCalibration(dir / "new.cal", table).message;
        return existing + "|" + fresh;
    });
    EXPECT_EQ(message, "La calibration n'a pas pu être enregistrée dans « " + path +
                           " » : fichier trop grand.\nLe fichier précédent n'a pas été "
                           "modifié.|La calibration n'a pas pu être enregistrée dans « " +
                           (dir / "new.cal") +
                           " » : fichier trop grand.\nAucun fichier n'a été créé.");
    EXPECT_EQ(ReadBytes(path), kPrevious);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"});  // nothing else left

    // Without the limit the same save goes through.
    JointCalibration table[kJointCount], opened[kJointCount];
    FillTable(table, 3);
    ASSERT_TRUE(SaveCalibration(path, table).ok);
    ASSERT_TRUE(LoadCalibration(path, opened).ok);
    EXPECT_TRUE(SameTable(opened, table));
    // The line without '=' is kept but written back as "; atelier=", and the keys that the old
    // section lacked follow it. Min is 30 because joint 0 with seed 3 gives 3 * 10 + 0.
    EXPECT_NE(ReadBytes(path).find("\r\n; atelier=\r\nMin=30\r\n"), std::string::npos);
}
