// The calibration file: what saving writes, what opening restores, and the merge into
// a file that holds other things.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../files/CalibrationTables.h"
#include "../files/FileTestSupport.h"
#include "CalibrationFile.h"
#include "Files.h"

using filetest::FillGoldenTable;
using filetest::ReadBytes;
using filetest::TempDir;
using filetest::WriteBytes;

namespace {

// Saves and opens calibration tables on files in temporary folders, and compares the results byte
// by byte or field by field. FillGoldenTable gives the table that the golden files describe, so a
// saved file can be checked against stored bytes and then opened again to see that the same
// records return. Golden files also serve as input, for the merge into an existing file. Tests
// that open a file first fill the table with other values where a field left unassigned has to
// show.
std::string Golden(const std::string& name) {
    return ReadBytes(std::string(CHIROLAB_SOURCE_DIR) + "/tests/files/golden/" + name);
}

// Parameters are references to whole arrays, so a table of another length does not compile. The
// checks are not fatal: one run lists every field that differs.
void ExpectSameTable(const JointCalibration (&a)[kJointCount],
                     const JointCalibration (&b)[kJointCount]) {
    for (int i = 0; i < kJointCount; ++i) {
        EXPECT_EQ(a[i].name, b[i].name) << "joint " << i;
        EXPECT_EQ(a[i].an, b[i].an) << "joint " << i;
        EXPECT_EQ(a[i].min, b[i].min) << "joint " << i;
        EXPECT_EQ(a[i].max, b[i].max) << "joint " << i;
        EXPECT_EQ(a[i].dynamic, b[i].dynamic) << "joint " << i;
        EXPECT_EQ(a[i].angleMax, b[i].angleMax) << "joint " << i;
    }
}

// Counts line ends, so a last line without one would not be counted. The test on i keeps a leading
// LF from reading before the text.
size_t CountCrLfLines(const std::string& text) {
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
            ++lines;
        }
    }
    return lines;
}

}  // namespace

TEST(CalibrationFile, SectionsAreNamedAfterTheJointIndex) {
    EXPECT_EQ(CalibrationSectionName(0), "Articulation 0");
    EXPECT_EQ(CalibrationSectionName(14), "Articulation 14");
}

// A missing file and an empty one must give the same bytes. Each joint takes 7 lines, a header and
// six keys, so 105 lines are 15 joints.
TEST(CalibrationFile, SavingIntoANewOrEmptyFileWrites105Lines) {
    JointCalibration table[kJointCount];
    FillGoldenTable(table);
    for (bool existsEmpty : {false, true}) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        if (existsEmpty) WriteBytes(path, "");
        const CalibrationFileResult result = SaveCalibration(path, table);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.message, "");
        const std::string written = ReadBytes(path);
        EXPECT_EQ(CountCrLfLines(written), 105u);
        EXPECT_EQ(written, Golden("calibration_new.cal"));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"});  // no backup, no temporary
    }
}

// Relies on a default JointCalibration having an empty name and zeros. It also fixes the order and
// exact spelling of the keys, "Mame" included, which files already saved depend on.
TEST(CalibrationFile, AFreshTableIsSavedAsEmptyNamesAndZeros) {
    TempDir dir;
    JointCalibration table[kJointCount];
    ASSERT_TRUE(SaveCalibration(dir / "fresh.cal", table).ok);
    std::string expected;
    for (int i = 0; i < kJointCount; ++i) {
        expected += "[Articulation " + std::to_string(i) +
                    "]\r\nMame=\r\nAN=0\r\nMin=0\r\nMax=0\r\nRange=0\r\nAngle_Max=0\r\n";
    }
    EXPECT_EQ(ReadBytes(dir / "fresh.cal"), expected);
}

TEST(CalibrationFile, SavingThenOpeningRestoresEveryRecord) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    JointCalibration saved[kJointCount];
    FillGoldenTable(saved);
    // Ends of the ranges: the lowest signed 8-bit channel, the highest unsigned 32-bit minimum and
    // both ends of the signed 32-bit fields. Passing the minimum through a signed number would
    // turn it into -1 in the file.
    saved[7].an = -128;
    saved[8].min = 4294967295u;
    saved[9].dynamic = INT32_MIN;
    saved[10].angleMax = INT32_MAX;
    ASSERT_TRUE(SaveCalibration(path, saved).ok);

    JointCalibration opened[kJointCount];
    // Every field starts with a wrong value, so one that opening failed to assign would differ
    // from the saved table.
    for (JointCalibration& r : opened) {
        r.name = "stale";
        r.an = 99;
        r.min = r.max = 7;
        r.dynamic = r.angleMax = 7;
    }
    const CalibrationFileResult result = LoadCalibration(path, opened);
    ASSERT_TRUE(result.ok) << result.message;
    ExpectSameTable(opened, saved);
    // Literal values, so that the negative numbers are checked without relying on the table that
    // was saved.
    EXPECT_EQ(opened[3].an, -1);
    EXPECT_EQ(opened[5].dynamic, -1024);
    EXPECT_EQ(opened[14].angleMax, -30);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"});  // opening writes nothing
}

TEST(CalibrationFile, SavingTheSameTableTwiceLeavesTheFileUntouched) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    JointCalibration table[kJointCount];
    FillGoldenTable(table);
    ASSERT_TRUE(SaveCalibration(path, table).ok);
    filetest::AgeFile(path);
    // Equal bytes alone would not show whether the file was written again with the same content;
    // the times do.
    const filetest::FileTimes before = filetest::TimesOf(path);
    const std::string bytes = ReadBytes(path);

    ASSERT_TRUE(SaveCalibration(path, table).ok);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_TRUE(filetest::TimesOf(path) == before);

    // A name that differs in letter case only is no change either.
    table[2].name = "AURICULAIRE3";
    ASSERT_TRUE(SaveCalibration(path, table).ok);
    EXPECT_TRUE(filetest::TimesOf(path) == before);
    // Values are compared without regard to letter case, so the file keeps the old spelling of the
    // name even though the table now holds another.
    EXPECT_EQ(ReadBytes(path), bytes);

    // A real change must alter the times, which proves that the equal times above could have
    // differed.
    table[2].min = 1;
    ASSERT_TRUE(SaveCalibration(path, table).ok);
    EXPECT_FALSE(filetest::TimesOf(path) == before);
}

// Saving replaces or adds the calibration keys and must leave the rest as the expected file shows,
// down to the byte.
TEST(CalibrationFile, SavingMergesIntoAHandMadeFile) {
    TempDir dir;
    const std::string path = dir / "atelier.cal";
    WriteBytes(path, Golden("merge_input.cal"));
    JointCalibration table[kJointCount];
    FillGoldenTable(table);
    const CalibrationFileResult result = SaveCalibration(path, table);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadBytes(path), Golden("merge_expected.cal"));

    // What was merged reads back; the joint 1 key written with blanks stays apart.
    JointCalibration opened[kJointCount];
    ASSERT_TRUE(LoadCalibration(path, opened).ok);
    ExpectSameTable(opened, table);
}

TEST(CalibrationFile, OpeningReadsWhatTheFileHolds) {
    // Each row gives a file and the one joint to look at. A key the file lacks is expected empty
    // or zero.
    struct Case {
        const char* what;
        std::string file;
        int joint;
        JointCalibration expected;
    };
    // Takes the channel as an int and narrows it, so rows can write plain numbers. The file's AN
    // is narrowed in the same way: 300 - 256 = 44, and 255 - 256 = -1. Max=-1 wraps likewise, to
    // 4294967295 in an unsigned field.
    auto record = [](const char* name, int an, uint32_t min, uint32_t max, int32_t dynamic,
                     int32_t angleMax) {
        JointCalibration r;
        r.name = name;
        r.an = static_cast<int8_t>(an);
        r.min = min;
        r.max = max;
        r.dynamic = dynamic;
        r.angleMax = angleMax;
        return r;
    };
    const Case cases[] = {
        {"a hand-edited channel keeps its low 8 bits", "[Articulation 2]\nAN=300\n", 2,
         record("", 44, 0, 0, 0, 0)},
        {"255 is -1", "[Articulation 2]\nAN=255\n", 2, record("", -1, 0, 0, 0, 0)},
        {"a name is cut at its last ;", "[Articulation 0]\nMame=Pouce;gauche;note\n", 0,
         record("Pouce;gauche", 0, 0, 0, 0, 0)},
        {"headers and keys in another letter case",
         "[articulation 3]\nMAME=Annulaire1\nan=5\nMIN=10\nmax=20\nRANGE=10\nangle_max=45\n", 3,
         record("Annulaire1", 5, 10, 20, 10, 45)},
        {"blanks around = are not recognised", "[Articulation 4]\nMame = x\nAN =5\nMin= 7\nMax=8\n",
         4, record("", 0, 7, 8, 0, 0)},
        {"numbers read like atoi", "[Articulation 6]\nMin=  12abc\nMax=-1\nRange=x\nAngle_Max=+9\n",
         6, record("", 0, 12, 4294967295u, 0, 9)},
        {"the range is taken as written", "[Articulation 1]\nMin=10\nMax=20\nRange=999\n", 1,
         record("", 0, 10, 20, 999, 0)},
        {"the later of two keys", "[Articulation 0]\nAN=1\nAN=2\n", 0, record("", 2, 0, 0, 0, 0)},
        {"the first of two sections", "[Articulation 0]\nAN=1\n[Articulation 0]\nAN=2\n", 0,
         record("", 1, 0, 0, 0, 0)},
        {"a missing section gives empty and zeros", "[Articulation 1]\nAN=1\n", 0,
         record("", 0, 0, 0, 0, 0)},
        {"other sections are read normally", "[Articulation 1]\nAN=1\n", 1,
         record("", 1, 0, 0, 0, 0)},
        {"a UTF-8 byte-order mark before the first header",
         "\xEF\xBB\xBF[Articulation 0]\r\nMame=Auriculaire1\r\nAN=3\r\nMin=100\r\n", 0,
         record("Auriculaire1", 3, 100, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir / "c.cal", c.file);
        JointCalibration table[kJointCount];
        // The table starts with real values, so the missing section row passes only if opening
        // resets joint 0 instead of leaving it alone.
        FillGoldenTable(table);
        ASSERT_TRUE(LoadCalibration(dir / "c.cal", table).ok) << c.what;
        const JointCalibration& r = table[c.joint];
        EXPECT_EQ(r.name, c.expected.name) << c.what;
        EXPECT_EQ(r.an, c.expected.an) << c.what;
        EXPECT_EQ(r.min, c.expected.min) << c.what;
        EXPECT_EQ(r.max, c.expected.max) << c.what;
        EXPECT_EQ(r.dynamic, c.expected.dynamic) << c.what;
        EXPECT_EQ(r.angleMax, c.expected.angleMax) << c.what;
        // Opening must not tidy the file, whatever odd spelling or duplicate it holds.
        EXPECT_EQ(ReadBytes(dir / "c.cal"), c.file) << c.what;
    }
}

// If the mark were taken as part of the first line, the header of joint 0 would not be recognised:
// opening would give an empty record and saving would add a second section.
TEST(CalibrationFile, AByteOrderMarkIsReadAsAbsentAndStaysWhereItWas) {
    TempDir dir;
    const std::string path = dir / "windows.cal";
    const std::string mark = "\xEF\xBB\xBF";
    const std::string handMade = mark + "[Articulation 0]\r\nMame=Petit doigt\r\nAN=9\r\n";
    WriteBytes(path, handMade);
    JointCalibration table[kJointCount];
    ASSERT_TRUE(LoadCalibration(path, table).ok);
    EXPECT_EQ(table[0].name, "Petit doigt");
    EXPECT_EQ(table[0].an, 9);

    // Merged back: the mark first, once, and joint 0 still where it was.
    FillGoldenTable(table);
    ASSERT_TRUE(SaveCalibration(path, table).ok);
    const std::string written = ReadBytes(path);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the file begins with this text.
    EXPECT_EQ(
        written.rfind(mark + "[Articulation 0]\r\nMame=Auriculaire1\r\nAN=3\r\nMin=100\r\n", 0),
        0u);
    // Starts at 1 to pass over the mark at offset 0; any further match would be a second one.
    EXPECT_EQ(written.find(mark, 1), std::string::npos);
    // The mark takes 3 bytes, so the first header begins at offset 3 and a search from 4 can find
    // only a repeated one.
    EXPECT_EQ(written.find("[Articulation 0]", 4), std::string::npos);  // no second joint 0
    JointCalibration opened[kJointCount];
    ASSERT_TRUE(LoadCalibration(path, opened).ok);
    ExpectSameTable(opened, table);

    // A new file gets no mark.
    ASSERT_TRUE(SaveCalibration(dir / "new.cal", table).ok);
    // The header at offset 0 leaves no room for a mark before it.
    EXPECT_EQ(ReadBytes(dir / "new.cal").rfind("[Articulation 0]", 0), 0u);
}
