// The profile store on disk: opening, writing back, backups.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "../files/FileTestSupport.h"
#include "Files.h"
#include "ProfileFile.h"

using filetest::ReadBytes;
using filetest::TempDir;
using filetest::WriteBytes;

// Each row makes one fresh folder and one Load. The flag under test is the third argument; the
// second asks for write-back on discard and the last for a backup then. A refused load must leave
// the store as if nothing had been opened: failed status, empty path, and defaults from GetValue.
TEST(ProfileFileDisk, LoadOpensTheFileAsAsked) {
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no file
        mode_t mode;
        bool createIfMissing;
        bool loads;
        // The existing files have no final line end, and a rewrite would add one, so equal bytes
        // also show that Load did not write them back.
        const char* afterwards;  // the file's bytes afterwards, nullptr: no file
    } cases[] = {
        {"missing, created empty", nullptr, 0, true, true, ""},
        {"missing, not to be created", nullptr, 0, false, false, nullptr},
        {"existing, not truncated", "[s]\r\nk=v", 0644, true, true, "[s]\r\nk=v"},
        {"existing, must exist", "[s]\r\nk=v", 0644, false, true, "[s]\r\nk=v"},
        {"read-only, refused even to root", "[s]\r\nk=v", 0444, true, false, "[s]\r\nk=v"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        if (c.contents) {
            // Bytes go in before the mode is set, since 0444 could stop the helper from writing.
            // chmod is also not subject to the umask, so the mode is exactly the one in the row.
            WriteBytes(path, c.contents);
            ::chmod(path.c_str(), c.mode);
        }
        CProfileFile store(4);
        EXPECT_EQ(store.Load(path, true, c.createIfMissing, true, false), c.loads) << c.what;
        EXPECT_EQ(store.Status().ok(), c.loads) << c.what;
        EXPECT_EQ(store.Path(), c.loads ? path : "") << c.what;
        // The default comes back in two different situations: a load that was refused, even though
        // the file does hold k=v, and a successful load of a file just created empty.
        EXPECT_EQ(store.GetValue("s", "k", "d"), c.loads && c.contents ? "v" : "d") << c.what;
        if (c.afterwards) {
            EXPECT_EQ(ReadBytes(path), c.afterwards) << c.what;
        } else {
            EXPECT_FALSE(platform::FileExists(path)) << c.what;
        }
    }
}

TEST(ProfileFileDisk, LoadForReadingOnlyTakesAReadOnlyFileAndNeverWritesIt) {
    TempDir dir;
    const std::string path = dir / "ro.cal";
    WriteBytes(path, "[s]\r\nk=v\r\n");
    ::chmod(path.c_str(), 0444);
    // Taken before either store opens the file, so that the comparison after both are gone covers
    // the refused Write and the two discards.
    const filetest::FileTimes before = filetest::TimesOf(path);
    {
        CProfileFile store(4);
        ASSERT_TRUE(store.LoadReadOnly(path, true));
        EXPECT_TRUE(store.Status().ok());
        // Stored as s and k, asked for as S and K: section and key are found whatever their letter
        // case.
        EXPECT_EQ(store.GetValue("S", "K", "d"), "v");
        // SetValue still works in memory after a read-only load. The refusal comes from Write,
        // which reports EACCES, returns no backup path and leaves the change pending.
        store.SetValue("s", "k", "changed");
        EXPECT_EQ(store.Write(false), "");
        EXPECT_EQ(store.Status().error, EACCES);
        EXPECT_EQ(store.Status().detail,
                  "écriture de « " + path + " » : fichier ouvert en lecture seule");
        EXPECT_TRUE(store.IsModified());
    }  // nor on discard
    ::chmod(path.c_str(), 0644);
    {
        // With the mode back at 0644 the permissions no longer protect the file, so this second
        // store shows that the read-only load itself keeps the discard from writing.
        CProfileFile store(4);
        ASSERT_TRUE(store.LoadReadOnly(path, true));
        store.SetValue("s", "k", "changed");
    }
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
    EXPECT_TRUE(filetest::TimesOf(path) == before);

    CProfileFile store(4);
    EXPECT_FALSE(store.LoadReadOnly(dir / "none.cal", true));  // never created
    EXPECT_EQ(store.Status().error, ENOENT);
    EXPECT_FALSE(platform::FileExists(dir / "none.cal"));
    // A later Load for writing is an ordinary store again.
    ASSERT_TRUE(store.Load(path, false, false, true, false));
    // The same store object was refused a write-free load just before. The ordinary Load must
    // clear both that error and the read-only state, or this change would not reach the disk.
    store.SetValue("s", "k", "changed");
    store.Write(false);
    EXPECT_TRUE(store.Status().ok());
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=changed\r\n");
}

TEST(ProfileFileDisk, TheSizeLimitRefusesALargerFileWhole) {
    TempDir dir;
    WriteBytes(dir / "a.cal", "[s]\r\nk=v\r\n");  // 10 bytes
    CProfileFile store(4);
    // The limit is inclusive: 10 bytes pass with a limit of 10 and are refused with 9.
    store.SetSizeLimit(10);
    ASSERT_TRUE(store.Load(dir / "a.cal", true, false, true, false));
    EXPECT_EQ(store.GetValue("s", "k", "d"), "v");
    store.SetSizeLimit(9);
    // The store still holds this file from the load above. A refused reload drops those contents
    // too, so path and value are gone afterwards instead of being left over from the earlier load.
    EXPECT_FALSE(store.Load(dir / "a.cal", true, false, true, false));
    EXPECT_EQ(store.Status().error, EFBIG);
    EXPECT_EQ(store.Status().reason, "fichier trop grand (10 octets ; 9 au plus)");
    EXPECT_EQ(store.Path(), "");
    EXPECT_EQ(store.GetValue("s", "k", "d"), "d");
    // The limit belongs to the store and applies to both ways of loading.
    EXPECT_FALSE(store.LoadReadOnly(dir / "a.cal", true));
    EXPECT_EQ(ReadBytes(dir / "a.cal"), "[s]\r\nk=v\r\n");
}

TEST(ProfileFileDisk, AFileHeldByAnotherCannotBeLoaded) {
    TempDir dir;
    WriteBytes(dir / "calib.cal", "[s]\r\nk=v\r\n");
    // The holder lives in the same process as the store, so the lock has to conflict between two
    // opens of a file and not merely between two processes.
    platform::ExclusiveFile holder;
    ASSERT_TRUE(holder.Open(dir / "calib.cal", platform::OpenMode::kExisting).ok());
    CProfileFile store(4);
    EXPECT_FALSE(store.Load(dir / "calib.cal", true, true, true, false));
    EXPECT_EQ(store.Status().error, EWOULDBLOCK);
    holder.Close();
    // The same store is used again: a load refused because of the lock leaves it able to load once
    // the holder has closed.
    EXPECT_TRUE(store.Load(dir / "calib.cal", true, true, true, false));
}

// A new value is compared with the stored one without regard to letter case, so AURICULAIRE1 over
// Auriculaire1 is no change. Adding a key that was absent is one, even with the value 0.
TEST(ProfileFileDisk, WriteTouchesTheFileOnlyWhenAValueChanged) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        bool rewritten;
    } cases[] = {
        {"same value", "Articulation 0", "AN", "3", false},
        {"same value in another letter case", "ARTICULATION 0", "mame", "AURICULAIRE1", false},
        {"another value", "Articulation 0", "AN", "4", true},
        {"a new key", "Articulation 0", "Min", "0", true},
    };
    // One line ends in a bare \n among \r\n lines. A rewrite turns it into \r\n, so an unneeded
    // rewrite would show in the bytes as well as in the times.
    const std::string original = "[Articulation 0]\r\nMame=Auriculaire1\nAN=3\r\n";
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        WriteBytes(path, original);
        // Done before the times are read, so that a rewrite moments later cannot end up with the
        // same times as the original.
        filetest::AgeFile(path);
        const filetest::FileTimes before = filetest::TimesOf(path);
        CProfileFile store(4);
        ASSERT_TRUE(store.Load(path, false, true, true, false));
        store.SetValue(c.section, c.key, c.value);
        EXPECT_EQ(store.Write(false), "") << c.what;
        EXPECT_TRUE(store.Status().ok()) << c.what;
        EXPECT_EQ(store.IsModified(), c.rewritten) << c.what;  // stays set after Write
        if (c.rewritten) {
            EXPECT_EQ(ReadBytes(path), store.WrittenText()) << c.what;
            EXPECT_FALSE(filetest::TimesOf(path) == before) << c.what;
        } else {
            EXPECT_EQ(ReadBytes(path), original) << c.what;
            EXPECT_TRUE(filetest::TimesOf(path) == before) << c.what;
        }
        // The folder must hold the one file again: no working file left by the rewrite, and no
        // backup, since Write was called with false.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"}) << c.what;
    }
}

// Write-back and a real change are both needed before the disk is touched. The backup flag adds a
// copy to such a write and does nothing by itself, as the third and fourth rows show.
TEST(ProfileFileDisk, DiscardingTheStoreWritesBackWhenAsked) {
    struct Case {
        bool writeBackOnClose;
        bool backupOnClose;
        bool change;
        const char* file;
        bool backup;
    } cases[] = {
        {true, false, true, "[s]\r\nk=new\r\n", false},
        {true, true, true, "[s]\r\nk=new\r\n", true},
        {true, true, false, "[s]\nk=old", false},
        {false, true, true, "[s]\nk=old", false},
        {false, false, true, "[s]\nk=old", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        WriteBytes(path, "[s]\nk=old");
        {
            // The inner block matters: the write under test happens in the destructor, so the file
            // can be checked only after the block has closed.
            CProfileFile store(4);
            ASSERT_TRUE(store.Load(path, c.writeBackOnClose, true, true, c.backupOnClose));
            if (c.change) store.SetValue("s", "k", "new");
        }
        const std::string where = std::string("writeBack ") + (c.writeBackOnClose ? "1" : "0") +
                                  " backup " + (c.backupOnClose ? "1" : "0") + " change " +
                                  (c.change ? "1" : "0");
        EXPECT_EQ(ReadBytes(path), c.file) << where;
        EXPECT_EQ(platform::FileExists(path + ".001"), c.backup) << where;
        if (c.backup) {
            // The copy keeps the old bytes as they were, with a bare \n and no final line end,
            // while the rewritten file has \r\n throughout.
            EXPECT_EQ(ReadBytes(path + ".001"), "[s]\nk=old") << where;
        }
    }
}

// Write-back on discard is off here, yet the change to a.cal is saved when b.cal is loaded. That
// flag governs the destructor, not the change of file.
TEST(ProfileFileDisk, ASecondLoadWritesThePendingChangesFirst) {
    TempDir dir;
    WriteBytes(dir / "a.cal", "[s]\r\nk=a\r\n");
    WriteBytes(dir / "b.cal", "[s]\r\nk=b\r\n");
    CProfileFile store(4);
    // Backups on discard, but the write-back of a second Load makes none.
    ASSERT_TRUE(store.Load(dir / "a.cal", false, true, true, true));
    store.SetValue("s", "k", "changed");
    ASSERT_TRUE(store.Load(dir / "b.cal", false, true, true, true));
    EXPECT_EQ(ReadBytes(dir / "a.cal"), "[s]\r\nk=changed\r\n");
    EXPECT_EQ(store.GetValue("s", "k", ""), "b");
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(store.Path(), dir / "b.cal");
    // Neither file has a .001 beside it, although both loads asked for a backup on discard: b.cal
    // was not changed and the store still exists here.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.cal", "b.cal"}));
}

// The rows fit this rule: among names in the target's folder that begin with its stem, case
// included, take the highest number read from the last three characters and add one. With .001 and
// .007 that gives 008. A name ending in letters counts as 0. calib.cal.1000 ends in 000 and also
// counts as 0, so .999 stays highest and .1000 is chosen again.
TEST(ProfileFileDisk, BackupsAreNumberedAfterTheHighestMatchingName) {
    struct Case {
        const char* what;
        const char* target;
        std::vector<const char*> others;
        const char* backup;
    } cases[] = {
        {"first backup", "calib.cal", {}, "calib.cal.001"},
        {"after .001 and .007", "calib.cal", {"calib.cal.001", "calib.cal.007"}, "calib.cal.008"},
        {"any name that matches counts", "calib.cal", {"calib2.cal.012"}, "calib.cal.013"},
        {"a name ending in letters gives 0", "calib.cal", {"calib.txt"}, "calib.cal.001"},
        {"a longer name", "calib.cal", {"calibration.log.042"}, "calib.cal.043"},
        {"another stem does not count",
         "calib.cal",
         {"other.cal.050", "Calib.cal.060"},
         "calib.cal.001"},
        {"after .999", "calib.cal", {"calib.cal.999"}, "calib.cal.1000"},
        {"after .999 and .1000",
         "calib.cal",
         {"calib.cal.999", "calib.cal.1000"},
         "calib.cal.1000"},
        {"a path without a point", "calib", {}, "calib.001"},
        {"a path without a point, names without one too",
         "calib",
         {"calib005", "calib.004"},
         "calib.006"},
        {"a point in a folder is no extension", "v1.2/calib", {"v1.2/calib.004"}, "v1.2/calib.005"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ::mkdir((dir / "v1.2").c_str(), 0755);
        WriteBytes(dir / "v1.234", "");  // found only by a search in the wrong folder
        const std::string path = dir / c.target;
        WriteBytes(path, "[s]\r\nk=previous\r\n");
        for (const char* other : c.others) WriteBytes(dir / other, "other");
        // Asked before the write, because afterwards the backup exists in either case. It is true
        // for the row with .999 and .1000, where an older copy is replaced.
        const bool replacesAnOther = platform::FileExists(dir / c.backup);

        CProfileFile store(4);
        ASSERT_TRUE(store.Load(path, false, true, true, false));
        store.SetValue("s", "k", "next");
        // Write returns the path of the backup, and BackupPath repeats it later. The copy is made
        // from the file before the new text goes in, hence k=previous in one and k=next in the
        // other.
        EXPECT_EQ(store.Write(true), dir / c.backup) << c.what;
        EXPECT_EQ(store.BackupPath(), dir / c.backup) << c.what;
        EXPECT_EQ(ReadBytes(dir / c.backup), "[s]\r\nk=previous\r\n")
            << c.what << (replacesAnOther ? " (replaced)" : "");
        EXPECT_EQ(ReadBytes(path), "[s]\r\nk=next\r\n") << c.what;
    }
}

TEST(ProfileFileDisk, TheBackupNameIsWorkedOutOnceForItsFile) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path, "[s]\r\nk=1\r\n");
    CProfileFile store(4);
    ASSERT_TRUE(store.Load(path, false, true, true, false));
    store.SetValue("s", "k", "2");
    ASSERT_EQ(store.Write(true), path + ".001");
    // A later write with backup replaces the same copy, which holds the file as it was.
    store.SetValue("s", "k", "3");
    // Working the name out afresh would find .001 in the folder and give .002. The remembered name
    // is used instead, and the copy now holds k=2, the file as the first write left it.
    EXPECT_EQ(store.Write(true), path + ".001");
    EXPECT_EQ(ReadBytes(path + ".001"), "[s]\r\nk=2\r\n");
    // Without a backup the earlier one is still reported.
    store.SetValue("s", "k", "4");
    EXPECT_EQ(store.Write(false), path + ".001");
    EXPECT_EQ(ReadBytes(path + ".001"), "[s]\r\nk=2\r\n");

    // Clear and a reload of the same file keep it.
    store.Clear();
    // Clear drops the values but not the remembered backup name. Without that, the reload below
    // would number afresh and leave a second copy of the same file.
    EXPECT_EQ(store.BackupPath(), path + ".001");
    ASSERT_TRUE(store.Load(path, false, true, true, false));
    store.SetValue("s", "k", "5");
    EXPECT_EQ(store.Write(true), path + ".001");
    // The file held k=4 from the write without a backup, so that is what the copy takes, not the
    // k=3 of the last write that made one.
    EXPECT_EQ(ReadBytes(path + ".001"), "[s]\r\nk=4\r\n");

    // Another file gets a backup of its own instead of replacing this one's.
    WriteBytes(dir / "other.cal", "[s]\r\nk=other\r\n");
    ASSERT_TRUE(store.Load(dir / "other.cal", false, true, true, false));
    store.SetValue("s", "k", "x");
    // The remembered name is tied to one path. Carrying it over would put the contents of
    // other.cal into the backup of calib.cal.
    EXPECT_EQ(store.Write(true), dir / "other.cal.001");
    EXPECT_EQ(ReadBytes(path + ".001"), "[s]\r\nk=4\r\n");
    EXPECT_EQ(ReadBytes(dir / "other.cal.001"), "[s]\r\nk=other\r\n");
}

// Three separate stores have no remembered name to share, so each works it out from the folder.
// The first goes from 999 to 1000; the next two read 000 from .1000, still find 999 highest and
// arrive at .1000 again.
TEST(ProfileFileDisk, EveryLaterStoreReusesTheBackupAfter999) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path + ".999", "old backup");
    for (const char* value : {"a", "b", "c"}) {
        // A different value in each round shows which store made the surviving copy: k=c comes
        // from the third.
        WriteBytes(path, std::string("k=") + value);
        CProfileFile store(4);
        ASSERT_TRUE(store.Load(path, true, true, true, true));
        store.SetValue("", "k", "changed");
    }  // each store writes back with a backup when discarded
    EXPECT_EQ(ReadBytes(path + ".1000"), "k=c");
    EXPECT_EQ(ReadBytes(path + ".999"), "old backup");
    // The names compare as text, so .1000 stands before .999.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"calib.cal", "calib.cal.1000", "calib.cal.999"}));
}

TEST(ProfileFileDisk, AFailedBackupDoesNotStopTheWrite) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path, "k=1");
    CProfileFile store(4);
    ASSERT_TRUE(store.Load(path, false, true, true, false));
    store.SetValue("", "k", "2");
    ASSERT_EQ(store.Write(true), path + ".001");

    // The copy cannot replace a read-only backup: the write goes on, and the earlier
    // backup, still there, is reported.
    ::chmod((path + ".001").c_str(), 0444);
    store.SetValue("", "k", "3");
    EXPECT_EQ(store.Write(true), path + ".001");
    EXPECT_TRUE(store.Status().ok());
    EXPECT_EQ(ReadBytes(path), "k=3\r\n");
    // The backup still dates from the first write. The file held k=2 just before the second one,
    // and that state was not saved anywhere.
    EXPECT_EQ(ReadBytes(path + ".001"), "k=1");

    // A file removed since it was loaded has nothing to copy: no backup is reported.
    WriteBytes(dir / "b.cal", "k=1");
    CProfileFile other(4);
    ASSERT_TRUE(other.Load(dir / "b.cal", false, true, true, false));
    other.SetValue("", "k", "2");
    // Removed behind the store's back. The write then creates the file anew from memory, and with
    // no earlier backup to report the returned path is empty.
    ASSERT_EQ(std::remove((dir / "b.cal").c_str()), 0);
    EXPECT_EQ(other.Write(true), "");
    EXPECT_TRUE(other.Status().ok());
    EXPECT_EQ(ReadBytes(dir / "b.cal"), "k=2\r\n");
    EXPECT_FALSE(platform::FileExists(dir / "b.cal.001"));
}

TEST(ProfileFileDisk, RewritingKeepsThePermissionsAndLongLines) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    // One MiB in a single line, so that a line buffer of fixed size in reading or writing would
    // cut the value.
    const std::string line(1024 * 1024, 'x');
    WriteBytes(path, "[s]\nlong=" + line + "\nk=1");  // no final line end
    ::chmod(path.c_str(), 0640);
    CProfileFile store(4);
    ASSERT_TRUE(store.Load(path, false, true, true, false));
    EXPECT_EQ(store.GetValue("s", "long", ""), line);
    store.SetValue("s", "k", "2");
    store.Write(false);
    ASSERT_TRUE(store.Status().ok()) << store.Status().detail;
    // The whole file is written out again, not just the changed line: each \n becomes \r\n and the
    // last line gains an end.
    EXPECT_EQ(ReadBytes(path), "[s]\r\nlong=" + line + "\r\nk=2\r\n");
    // 0640 differs from the usual mode of a new file, so it would be lost if a rewrite did not
    // carry the old mode over.
    EXPECT_EQ(filetest::ModeOf(path), 0640u);
}
