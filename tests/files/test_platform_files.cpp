/*
 * Runs the platform file layer against real files in temporary folders and pins down error
 * numbers, exact French wording, permissions and what is left on disk. Checks that need another
 * user, a size or memory limit or an alarm run in a child process; the child only builds a string,
 * and the parent compares it with the expected text. Refusals are checked twice, once by the
 * status and once by the folder's contents, so a leftover temporary or a changed target is
 * noticed. Some tests change the umask or the current folder, which belong to the whole process,
 * and put them back before going on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "Files.h"
#include "HostileFiles.h"

using filetest::ReadBytes;
using filetest::TempDir;
using filetest::WriteBytes;

namespace {

// umask() hands back the old mask only while setting a new one, so the mask is set to 022 for a
// moment and then restored. A file created by another thread between the two calls would get the
// wrong permissions.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Takes a copy so that a result can be passed in directly. A folder is listed in no particular
// order, so lists are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Besides the plain cases, the table fixes how far the optional final ".*" goes: "calib" matches
// "calib*.*", but "abc" does not match "a.*", because dropping ".*" leaves "a", which is not the
// whole name. "abcbc" against "a*bc" needs the star to reach past the first "bc"; a matcher that
// settles for the first one is left with "bc" unread.
TEST(FilePattern, MatchesTheWildcardsOfTheFileSearch) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"calib.cal", "calib*.*", true},
        {"calib.cal.001", "calib*.*", true},
        {"calib2.cal.012", "calib*.*", true},
        {"calib.txt", "calib*.*", true},
        {"calib", "calib*.*", true},  // a final ".*" may match nothing
        {"calibration", "calib*.*", true},
        {"Calib.cal", "calib*.*", false},  // Linux names keep their letter case
        {"xcalib.cal", "calib*.*", false},
        {"cali", "calib*.*", false},
        {"a.b", "*.*", true},
        {"ab", "*.*", true},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"a.cal", "a.*", true},
        {"abc", "a.*", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MatchesFilePattern(c.name, c.pattern), c.matches)
            << c.name << " against " << c.pattern;
    }
}

// Trying each star at each position would grow with a power of the 100000 letters, so such a
// matcher would seem to hang here rather than fail.
TEST(FilePattern, LongNamesAreMatchedWithoutBlowingUp) {
    const std::string name(100000, 'a');
    // The name has no dot, so this matches only through the rule that a final ".*" may match
    // nothing.
    EXPECT_TRUE(platform::MatchesFilePattern(name, "*a*a*a*.*"));
    // There is no "b" to find, which is the worst case: a backtracking matcher gives up only after
    // trying each way to place the earlier stars.
    EXPECT_FALSE(platform::MatchesFilePattern(name, "*a*a*b*"));
}

// Results are bare names without their folder, and folders count as well as files: "calibdir" is
// listed. "acalib.cal" shows that the pattern is held to the start of the name.
TEST(FileSearch, ListsTheNamesOfTheFolderThatMatch) {
    TempDir dir;
    for (const char* name : {"calib.cal", "calib.cal.001", "calib.cal.007", "calib2.cal.012",
                             "calib.txt", "calib", "other.cal", "acalib.cal"}) {
        WriteBytes(dir / name, "x");
    }
    ::mkdir((dir / "calibdir").c_str(), 0755);
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteBytes(dir / "sub/calib.cal.099", "x");  // another folder is not searched

    EXPECT_EQ(Sorted(platform::FindFiles(dir / "calib*.*")),
              (std::vector<std::string>{"calib", "calib.cal", "calib.cal.001", "calib.cal.007",
                                        "calib.txt", "calib2.cal.012", "calibdir"}));
    EXPECT_EQ(Sorted(platform::FindFiles(dir / "*.cal")),
              (std::vector<std::string>{"acalib.cal", "calib.cal", "other.cal"}));
    EXPECT_TRUE(platform::FindFiles(dir / "none*.*").empty());
    // A folder that does not exist gives an empty list, the same answer as a folder without a
    // match.
    EXPECT_TRUE(platform::FindFiles(dir / "missing/calib*.*").empty());

    // Without a folder the current one is searched.
    char here[4096];
    // The current folder is shared by the whole process, so it is saved here and restored before
    // the result is checked; a failed expectation then leaves later tests where they started.
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir((dir / "sub").c_str()), 0);
    const auto found = platform::FindFiles("calib*.*");
    ASSERT_EQ(::chdir(here), 0);
    // Only the file in "sub" is found. Had the search stayed in the parent folder, the names
    // written there would appear instead.
    EXPECT_EQ(found, (std::vector<std::string>{"calib.cal.099"}));
}

// One object goes through a failed open, then two rounds of open, read and close, so neither a
// failure nor Close() may leave it unusable.
TEST(ExclusiveFile, OpensExistingOrCreatesAsAsked) {
    TempDir dir;
    platform::ExclusiveFile file;

    // kExisting must not create: the error is ENOENT and the name is still absent afterwards.
    const platform::FileStatus missing = file.Open(dir / "a.cal", platform::OpenMode::kExisting);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(platform::FileExists(dir / "a.cal"));

    ASSERT_TRUE(file.Open(dir / "a.cal", platform::OpenMode::kCreateIfMissing).ok());
    // Filled beforehand to show that ReadAll replaces the string, even when the file is empty,
    // instead of appending to it or leaving it alone.
    std::string contents = "stale";
    ASSERT_TRUE(file.ReadAll(contents).ok());
    EXPECT_EQ(contents, "");
    file.Close();
    EXPECT_TRUE(platform::FileExists(dir / "a.cal"));

    WriteBytes(dir / "b.cal", "[x]\r\nk=v");
    // Creating if missing must leave a file that is already there as it is, so its bytes are read
    // back through the object and once more after closing.
    ASSERT_TRUE(file.Open(dir / "b.cal", platform::OpenMode::kCreateIfMissing).ok());
    ASSERT_TRUE(file.ReadAll(contents).ok());
    EXPECT_EQ(contents, "[x]\r\nk=v");  // not truncated
    file.Close();
    EXPECT_EQ(ReadBytes(dir / "b.cal"), "[x]\r\nk=v");
}

TEST(ExclusiveFile, ReadsLargeFilesWhole) {
    TempDir dir;
    // 3 MiB and 17 bytes, 3145745 in all, is more than one read is likely to return and no
    // multiple of a usual buffer size, so the last piece is a short one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // i * 31 alone would repeat every 256 bytes and hide a block read twice or in the wrong place.
    // Adding i / 977 shifts the pattern: 65536 bytes further on it has grown by at least 67, so
    // the blocks differ.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
    WriteBytes(dir / "big", bytes);
    platform::ExclusiveFile file;
    ASSERT_TRUE(file.Open(dir / "big", platform::OpenMode::kExisting).ok());
    std::string contents;
    ASSERT_TRUE(file.ReadAll(contents).ok());
    // Compared as a bool, so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(contents == bytes);
}

// Classic fcntl record locks belong to the process and would let the second open through. The hold
// therefore has to work between two objects of one process, and to fail at once instead of
// waiting.
TEST(ExclusiveFile, IsHeldAgainstASecondOpenFromThisProcess) {
    TempDir dir;
    WriteBytes(dir / "a.cal", "x");
    platform::ExclusiveFile first, second;
    ASSERT_TRUE(first.Open(dir / "a.cal", platform::OpenMode::kExisting).ok());
    const platform::FileStatus busy = second.Open(dir / "a.cal", platform::OpenMode::kExisting);
    EXPECT_EQ(busy.error, EWOULDBLOCK);
    EXPECT_NE(busy.detail.find("fichier utilisé par un autre programme"), std::string::npos);
    // Closing gives up the hold, and the object that was refused before can be used again.
    first.Close();
    EXPECT_TRUE(second.Open(dir / "a.cal", platform::OpenMode::kExisting).ok());
}

TEST(ExclusiveFile, RefusesReadOnlyFilesAndFolders) {
    TempDir dir;
    WriteBytes(dir / "ro.cal", "x");
    ::chmod((dir / "ro.cal").c_str(), 0444);
    platform::ExclusiveFile file;
    // Refused for root as well: no write bit means read-only for everyone.
    const platform::FileStatus readOnly = file.Open(dir / "ro.cal", platform::OpenMode::kExisting);
    // EACCES rather than EWOULDBLOCK: the missing write bit is the reason, not another holder.
    EXPECT_EQ(readOnly.error, EACCES);
    EXPECT_EQ(readOnly.detail, "ouverture de « " + (dir / "ro.cal") + " » : accès refusé");
    EXPECT_FALSE(file.Open(dir / "ro.cal", platform::OpenMode::kCreateIfMissing).ok());

    // A file writable by its owner only is refused to another user by the kernel.
    WriteBytes(dir / "mine.cal", "x");
    ::chmod((dir / "mine.cal").c_str(), 0644);
    // 0644 has a write bit, so the rule for read-only files does not apply and the refusal comes
    // from the other user's lack of rights. The child can only send text back, hence the error
    // number as a string.
    const std::string asOther = filetest::RunInChild({true, -1}, [&] {
        platform::ExclusiveFile other;
        return std::to_string(other.Open(dir / "mine.cal", platform::OpenMode::kExisting).error);
    });
    EXPECT_EQ(asOther, std::to_string(EACCES));

    ::mkdir((dir / "folder").c_str(), 0755);
    // A folder has its own error, so that it is not mistaken for a file without write permission.
    EXPECT_EQ(file.Open(dir / "folder", platform::OpenMode::kExisting).error, EISDIR);
}

TEST(ReplaceFile, WritesANewFileWithTheUsualPermissions) {
    TempDir dir;
    ASSERT_TRUE(platform::ReplaceFile(dir / "new.cal", "a\r\nb\r\n").ok());
    EXPECT_EQ(ReadBytes(dir / "new.cal"), "a\r\nb\r\n");
    // With a umask of 022 this is 0644. A temporary created with tighter permissions, such as the
    // 0600 of mkstemp, must not pass them on to the new file.
    EXPECT_EQ(filetest::ModeOf(dir / "new.cal"), 0666 & ~CurrentUmask());
    // The target is the only name left, so the temporary has been renamed or removed.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.cal"}));
}

TEST(ReplaceFile, ReplacesTheTargetAndKeepsItsPermissions) {
    TempDir dir;
    // Longer than the replacement, so that writing over it without truncating would leave a
    // visible tail.
    WriteBytes(dir / "a.cal", "old contents that are longer than the new ones");
    ::chmod((dir / "a.cal").c_str(), 0640);
    // The old file still exists while the new one is being written, so the two cannot share an
    // inode number; a different number afterwards proves a rename.
    const ino_t before = filetest::TimesOf(dir / "a.cal").inode;
    ASSERT_TRUE(platform::ReplaceFile(dir / "a.cal", "new").ok());
    EXPECT_EQ(ReadBytes(dir / "a.cal"), "new");
    EXPECT_EQ(filetest::ModeOf(dir / "a.cal"), 0640u);
    EXPECT_NE(filetest::TimesOf(dir / "a.cal").inode, before);  // renamed over, not rewritten
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.cal"}));
}

TEST(ReplaceFile, GivesTheFileBackToItsOwnerWhenAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    WriteBytes(dir / "a.cal", "old");
    // Ownership is given away first and the mode set after it. 0604 differs from what the usual
    // umasks give, so finding it again means it was copied from the old file.
    ASSERT_EQ(::chown((dir / "a.cal").c_str(), filetest::kNobody, filetest::kNobody), 0);
    ::chmod((dir / "a.cal").c_str(), 0604);
    ASSERT_TRUE(platform::ReplaceFile(dir / "a.cal", "new").ok());
    struct stat info {};
    ASSERT_EQ(::stat((dir / "a.cal").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, filetest::kNobody);
    EXPECT_EQ(info.st_gid, filetest::kNobody);
    // The mask drops the file type bits that st_mode also holds and keeps the permissions with the
    // setuid, setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(ReplaceFile, FollowsASymbolicLink) {
    TempDir dir;
    ::mkdir((dir / "real").c_str(), 0755);
    WriteBytes(dir / "real/a.cal", "old");
    // A relative link target is resolved from the folder of the link, not from the current folder.
    ASSERT_EQ(::symlink("real/a.cal", (dir / "link.cal").c_str()), 0);
    ASSERT_TRUE(platform::ReplaceFile(dir / "link.cal", "new").ok());
    struct stat info {};
    // lstat looks at the link itself. Renaming the temporary onto the link's own name would have
    // turned it into a regular file and left real/a.cal with "old".
    ASSERT_EQ(::lstat((dir / "link.cal").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(dir / "real/a.cal"), "new");
}

// Each refusal must leave three things as they were: the old bytes, the list of names in the
// folder and, through the message, the name of the target the caller asked for.
TEST(ReplaceFile, LeavesTheTargetAloneWhenItCannotBeReplaced) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> prepare;
        int error;
    } cases[] = {
        {"read-only target", [](const std::string& p) { ::chmod(p.c_str(), 0444); }, EACCES},
        {"target held exclusively", nullptr, EWOULDBLOCK},
    };
    for (const Case& c : cases) {
        const std::string target = dir / "a.cal";
        WriteBytes(target, "previous\r\n");
        ::chmod(target.c_str(), 0644);
        // Lives for one round only, so its hold ends before the next round writes the target
        // again.
        platform::ExclusiveFile holder;
        // A case without a prepare function is the one where the target is held by the object
        // above.
        if (c.prepare) {
            c.prepare(target);
        } else {
            ASSERT_TRUE(holder.Open(target, platform::OpenMode::kExisting).ok());
        }
        const platform::FileStatus status = platform::ReplaceFile(target, "replacement\r\n");
        EXPECT_EQ(status.error, c.error) << c.what;
        // The message speaks of writing even when the obstacle was met on opening, since writing
        // is what the caller asked for.
        EXPECT_NE(status.detail.find("écriture de « " + target + " »"), std::string::npos)
            << status.detail;
        EXPECT_EQ(ReadBytes(target), "previous\r\n") << c.what;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.cal"})) << c.what;
        ::chmod(target.c_str(), 0644);
    }
    // ReplaceFile creates a missing file but not a missing folder.
    EXPECT_EQ(platform::ReplaceFile(dir / "missing/a.cal", "x").error, ENOENT);
    ::mkdir((dir / "folder").c_str(), 0755);
    EXPECT_EQ(platform::ReplaceFile(dir / "folder", "x").error, EISDIR);
}

TEST(ReplaceFile, ReportsAFolderThatIsNotWritable) {
    TempDir dir;
    const std::string folder = dir / "locked";
    ::mkdir(folder.c_str(), 0755);
    WriteBytes(folder + "/a.cal", "previous\r\n");
    // The folder and the file go to the child's user because only the owner, or root, may change
    // the mode of the folder, which the child does itself below.
    filetest::GiveToChild(folder);
    filetest::GiveToChild(folder + "/a.cal");
    // Run as an ordinary user: root would write into the folder anyway.
    const std::string outcome = filetest::RunInChild({true, -1}, [&] {
        ::chmod(folder.c_str(), 0555);
        // With 0555 no name can be added to the folder, so no temporary can be created there. The
        // mode goes back to 0755 before the result is returned, whatever the outcome.
        const platform::FileStatus status = platform::ReplaceFile(folder + "/a.cal", "new\r\n");
        ::chmod(folder.c_str(), 0755);
        return std::to_string(status.error) + " " + status.detail;
    });
    EXPECT_EQ(outcome,
              std::to_string(EACCES) + " écriture de « " + folder + "/a.cal » : accès refusé");
    EXPECT_EQ(ReadBytes(folder + "/a.cal"), "previous\r\n");
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "a.cal");
    // Counts the entries: exactly one means that no temporary stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ReplaceFile, AWriteThatFailsHalfWayLeavesThePreviousFileWhole) {
    TempDir dir;
    const std::string target = dir / "a.cal";
    const std::string previous = "[Articulation 0]\r\nMame=Auriculaire1\r\n";
    WriteBytes(target, previous);
    // 65536 bytes against a limit of 4096 on the size of a file: the write starts well and fails
    // part of the way, with a partly filled temporary to clean up.
    const std::string replacement(64 * 1024, 'z');
    const std::string outcome = filetest::RunInChild({false, 4096}, [&] {
        const platform::FileStatus status = platform::ReplaceFile(target, replacement);
        return std::to_string(status.error) + " " + status.detail;
    });
    // The kernel also sends SIGXFSZ at this limit, which ends a process by default; EFBIG is seen
    // only when that signal is ignored or handled.
    EXPECT_EQ(outcome,
              std::to_string(EFBIG) + " écriture de « " + target + " » : fichier trop grand");
    EXPECT_EQ(ReadBytes(target), previous);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.cal"}));  // no temporary left
}

TEST(CopyFile, CopiesAndReplacesTheTarget) {
    TempDir dir;
    // The length is given because the text holds a zero byte, where a plain C string would end: 6
    // + 1 + 6 + 1 = 14 bytes.
    const std::string bytes("line\r\n\0binary\xff", 14);
    WriteBytes(dir / "a.cal", bytes);
    ::chmod((dir / "a.cal").c_str(), 0600);
    ASSERT_TRUE(platform::CopyFile(dir / "a.cal", dir / "a.cal.001").ok());
    EXPECT_EQ(ReadBytes(dir / "a.cal.001"), bytes);
    // A new copy takes the permissions of its source, 0600 here, and not those the umask would
    // give.
    EXPECT_EQ(filetest::ModeOf(dir / "a.cal.001"), 0600u);

    WriteBytes(dir / "a.cal", "second");
    ASSERT_TRUE(platform::CopyFile(dir / "a.cal", dir / "a.cal.001").ok());
    EXPECT_EQ(ReadBytes(dir / "a.cal.001"), "second");

    // The source has to be found before the target is touched: a missing one leaves the earlier
    // copy intact.
    const platform::FileStatus missing = platform::CopyFile(dir / "none", dir / "a.cal.001");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(ReadBytes(dir / "a.cal.001"), "second");
}

TEST(FileStatus, NamesTheFileAndTheReasonInFrench) {
    struct Case {
        int error;
        const char* reason;
    } cases[] = {
        {EACCES, "accès refusé"},
        {ENOSPC, "disque plein"},
        {EFBIG, "fichier trop grand"},
        {ENOENT, "fichier ou dossier introuvable"},
        {EROFS, "support en lecture seule"},
        {EIO, "erreur d'entrée-sortie"},
    };
    // The detail is built as action, name in French quotes, colon, reason. Callers show this text
    // as it is, so the spaces and the quotes are part of what is checked.
    for (const Case& c : cases) {
        const platform::FileStatus status =
            platform::FileStatus::Failure(c.error, "écriture de", "/d/a.cal");
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.error, c.error);
        EXPECT_EQ(status.detail, std::string("écriture de « /d/a.cal » : ") + c.reason);
    }
    // An error without a sentence of its own still carries its number, so that a report can be
    // traced.
    EXPECT_NE(platform::DescribeFileError(EPROTO).find(std::to_string(EPROTO)), std::string::npos);
    EXPECT_TRUE(platform::FileStatus::Success().ok());
}

TEST(FileExists, SeesFilesFoldersAndLinks) {
    TempDir dir;
    EXPECT_TRUE(platform::FileExists(dir.path()));
    EXPECT_FALSE(platform::FileExists(dir / "a"));
    WriteBytes(dir / "a", "");
    EXPECT_TRUE(platform::FileExists(dir / "a"));
    // The link exists though its target does not. A check that follows links, as stat does, would
    // call the name free.
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_TRUE(platform::FileExists(dir / "dangling"));
}

TEST(DataFiles, AreLookedForInTheCurrentFolderThenBesideTheProgram) {
    TempDir here_dir;
    // The data folder of this test program, as an installation lays it out.
    const std::string shared = platform::ExecutableDirectory() + "/../share/chirolab";
    std::error_code error;
    std::filesystem::create_directories(shared, error);
    ASSERT_FALSE(error) << error.message();
    // The process number keeps two runs at the same time from sharing a file in the program's data
    // folder, which is not a temporary one.
    const std::string name = "lookup-" + std::to_string(::getpid()) + ".dat";
    WriteBytes(shared + "/" + name, "shared");

    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(here_dir.path().c_str()), 0);
    // Only the shared copy exists at this point, so the search has to fall through to the
    // program's folder.
    const std::string fromShared = platform::FindDataFile(name);
    // Now both copies exist, and the one in the current folder must win.
    WriteBytes(name, "current");
    const std::string fromCurrent = platform::FindDataFile(name);
    const std::string missing = platform::FindDataFile("no-such-" + name);
    ASSERT_EQ(::chdir(here), 0);
    // Read after the return to the old folder and before the shared file is deleted, so the path
    // found must not depend on the current folder.
    const std::string sharedBytes = ReadBytes(fromShared);
    ::unlink((shared + "/" + name).c_str());

    EXPECT_EQ(sharedBytes, "shared");
    EXPECT_EQ(ReadBytes(fromCurrent), "current");
    EXPECT_EQ(fromCurrent, here_dir / name);
    EXPECT_EQ(missing, "");
    // An empty name joined to a folder would name the folder itself, which exists; it has to be
    // answered like a missing file.
    EXPECT_EQ(platform::FindDataFile(""), "");
}

// Five entries in three modes give fifteen lines. A call that blocks or reads without end is cut
// off by the child's ten-second alarm, and the outcome then differs from the expected text.
TEST(ExclusiveFile, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    filetest::HostileFiles hostile;
    const std::string before = hostile.State();
    // In a child with an alarm: a named pipe opened for reading would wait for a writer.
    const std::string outcome = filetest::RunInChild({false, -1, 10}, [&] {
        std::string seen;
        for (const auto& entry : hostile.NotRegularFiles()) {
            for (const platform::OpenMode mode :
                 {platform::OpenMode::kExisting, platform::OpenMode::kCreateIfMissing,
                  platform::OpenMode::kReadOnly}) {
                platform::ExclusiveFile file;
                const platform::FileStatus status = file.Open(entry.path, mode);
                // " (open)" is absent from the expected text, so an object that reports a failure
                // and yet stays open makes the comparison fail.
                seen += std::string(entry.what) + ": " + status.detail + "|" + status.reason +
                        (file.IsOpen() ? " (open)" : "") + "\n";
            }
        }
        return seen;
    });
    std::string expected;
    for (const auto& entry : hostile.NotRegularFiles()) {
        // The mode plays no part in the text: the same refusal is expected three times for each
        // entry.
        for (int mode = 0; mode < 3; ++mode) {
            expected += std::string(entry.what) + ": ouverture de « " + entry.path +
                        " » : " + entry.reason + "|" + entry.reason + "\n";
        }
    }
    EXPECT_EQ(outcome, expected);
    // The state holds modes, sizes, modification times and inode numbers, so a file created,
    // replaced or written in the folder would show.
    EXPECT_EQ(hostile.State(), before);
}

TEST(ExclusiveFile, AFileOverTheLimitIsRefusedBeforeAnythingIsRead) {
    filetest::HostileFiles hostile;
    TempDir dir;
    // The limit is inclusive: 1000 bytes pass and 1001 are refused.
    const uint64_t limit = 1000;
    WriteBytes(dir / "exact", std::string(limit, 'x'));
    WriteBytes(dir / "over", std::string(limit + 1, 'x'));
    struct Case {
        std::string path;
        bool ok;
        std::string reason;
    } cases[] = {
        {dir / "exact", true, ""},
        {dir / "over", false, "fichier trop grand (1001 octets ; 1000 au plus)"},
        {hostile.sparse(), false, "fichier trop grand (21474836480 octets ; 1000 au plus)"},
    };
    // Under a memory limit far below the sparse file: reading it would end the child.
    const std::string outcome =
        filetest::RunInChild({false, -1, 10, filetest::kAddressSanitizer ? -1 : 64LL << 20}, [&] {
            std::string seen;
            for (const Case& c : cases) {
                platform::ExclusiveFile file;
                if (!file.Open(c.path, platform::OpenMode::kReadOnly).ok()) return "open " + c.path;
                // A refused read must empty the string as well: the expected size is 0, not the 5
                // bytes of "stale".
                std::string contents = "stale";
                const platform::FileStatus status = file.ReadAll(contents, limit);
                seen += std::to_string(status.error) + " " + status.reason + " " +
                        std::to_string(contents.size()) + "\n";
            }
            return seen;
        });
    // The two spaces in "0  1000" surround the empty reason of the successful read.
    EXPECT_EQ(outcome, "0  1000\n" + std::to_string(EFBIG) + " " + cases[1].reason + " 0\n" +
                           std::to_string(EFBIG) + " " + cases[2].reason + " 0\n");
}

TEST(ExclusiveFile, OpensForReadingOnlyAFileThatGrantsReadingOnly) {
    TempDir dir;
    const std::string path = dir / "ro.cal";
    WriteBytes(path, "[s]\r\nk=v\r\n");
    ::chmod(path.c_str(), 0444);
    // The owner may change the mode, so the same lambda can run its chmod calls both as root and
    // as the ordinary user.
    filetest::GiveToChild(path);
    const filetest::FileTimes before = filetest::TimesOf(path);
    // As root and as an ordinary user the same.
    for (const bool unprivileged : {false, true}) {
        const std::string outcome = filetest::RunInChild({unprivileged, -1, 10}, [&] {
            platform::ExclusiveFile reader, secondReader, writer;
            std::string contents;
            const std::string openedDetail =
                reader.Open(path, platform::OpenMode::kReadOnly).detail;
            const std::string readDetail = reader.ReadAll(contents).detail;
            const std::string opened = openedDetail + "|" + readDetail + "|" + contents;
            // Readers share the file; a writer is kept out while they hold it.
            const std::string shared =
                secondReader.Open(path, platform::OpenMode::kReadOnly).ok() ? "shared" : "alone";
            ::chmod(path.c_str(), 0644);
            // The file is made writable just for this attempt. With 0444 the open would fail with
            // EACCES before the readers' hold came into play; the readers already have the file
            // open and are not affected by the change of mode.
            const int writerError = writer.Open(path, platform::OpenMode::kExisting).error;
            ::chmod(path.c_str(), 0444);
            return opened + "|" + shared + "|" + std::to_string(writerError);
        });
        // The two empty fields at the start are the details of the open and of the read, both
        // empty on success.
        EXPECT_EQ(outcome, "||[s]\r\nk=v\r\n|shared|" + std::to_string(EWOULDBLOCK))
            << "unprivileged " << unprivileged;
    }
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=v\r\n");
    // Reading and locking must leave no trace in the recorded times.
    EXPECT_TRUE(filetest::TimesOf(path) == before);

    // A reading is kept out while a writer holds the file.
    ::chmod(path.c_str(), 0644);
    platform::ExclusiveFile writer, reader;
    ASSERT_TRUE(writer.Open(path, platform::OpenMode::kExisting).ok());
    EXPECT_EQ(reader.Open(path, platform::OpenMode::kReadOnly).error, EWOULDBLOCK);
    // Reading only never creates.
    EXPECT_EQ(reader.Open(dir / "none.cal", platform::OpenMode::kReadOnly).error, ENOENT);
    EXPECT_FALSE(platform::FileExists(dir / "none.cal"));
}

TEST(ReplaceFile, RefusesWhatIsNoRegularFileAndSaysWhatItIs) {
    filetest::HostileFiles hostile;
    const std::string before = hostile.State();
    const std::string outcome = filetest::RunInChild({false, -1, 10}, [&] {
        std::string seen;
        for (const auto& entry : hostile.NotRegularFiles()) {
            // Each entry serves once as a target to replace and once as a source to copy. A copy
            // that went ahead would leave "copie" in the folder, and the state compared below
            // would show it.
            seen += platform::ReplaceFile(entry.path, "1;2\r\n").detail + "\n";
            seen += platform::CopyFile(entry.path, hostile.dir() / "copie").detail + "\n";
        }
        return seen;
    });
    std::string expected;
    for (const auto& entry : hostile.NotRegularFiles()) {
        expected += "écriture de « " + entry.path + " » : " + entry.reason + "\n";
        expected += "copie de « " + entry.path + " » : " + entry.reason + "\n";
    }
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(hostile.State(), before);  // nothing written, no temporary left
}

TEST(ReplaceFile, KeepsSymbolicLinksAndWritesTheFileTheyName) {
    struct Case {
        const char* what;
        // A leading "@" in a target stands for the path of the temporary folder, which is not
        // known until the case runs: "@/autre/abs.csv" becomes an absolute path inside it.
        std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
        const char* existing;                                    // a file there before, or nullptr
        const char* written;  // the file that gets the bytes, or nullptr: refused
        int error;
    } cases[] = {
        {"link to a file elsewhere",
         {{"a.csv", "autre/vrai.csv"}},
         "autre/vrai.csv",
         "autre/vrai.csv",
         0},
        {"dangling link, relative",
         {{"a.csv", "autre/nouveau.csv"}},
         nullptr,
         "autre/nouveau.csv",
         0},
        {"dangling link, absolute", {{"a.csv", "@/autre/abs.csv"}}, nullptr, "autre/abs.csv", 0},
        {"chain of links, the last dangling",
         {{"a.csv", "autre/b.csv"}, {"autre/b.csv", "../c.csv"}},
         nullptr,
         "c.csv",
         0},
        {"link into a missing folder", {{"a.csv", "absent/x.csv"}}, nullptr, nullptr, ENOENT},
        {"loop of links", {{"a.csv", "b.csv"}, {"b.csv", "a.csv"}}, nullptr, nullptr, ELOOP},
    };
    // In the chain, a.csv leads to autre/b.csv, whose "../c.csv" counts from autre, so the bytes
    // land in c.csv at the top. Resolving it from the folder of the first link would point outside
    // the temporary folder.
    for (const Case& c : cases) {
        TempDir dir;
        ::mkdir((dir / "autre").c_str(), 0755);
        if (c.existing) WriteBytes(dir / c.existing, "old");
        for (const auto& [name, target] : c.links) {
            const std::string to =
                target[0] == '@' ? dir.path() + std::string(target + 1) : std::string(target);
            ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0) << c.what;
        }
        const platform::FileStatus status = platform::ReplaceFile(dir / "a.csv", "1;2\r\n");
        EXPECT_EQ(status.error, c.error) << c.what << ": " << status.detail;
        // Links must survive refusals too, so they are checked whatever the status was.
        for (const auto& link : c.links) {
            struct stat info {};
            ASSERT_EQ(::lstat((dir / link.first).c_str(), &info), 0) << c.what;
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.what << ": " << link.first;
        }
        std::vector<std::string> files;  // every regular file left, links excluded
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            // symlink_status does not follow links; status would report a link to a regular file
            // as regular and list it twice.
            if (std::filesystem::symlink_status(e.path()).type() ==
                std::filesystem::file_type::regular) {
                // Cuts off the folder and the slash after it, leaving a name such as
                // "autre/abs.csv" that can be compared with the table.
                files.push_back(e.path().string().substr(dir.path().size() + 1));
            }
        }
        std::vector<std::string> expected;
        if (c.written) {
            expected.push_back(c.written);
            EXPECT_EQ(ReadBytes(dir / c.written), "1;2\r\n") << c.what;
        }
        // In the refused cases the expected list is empty, since none of them starts with a
        // regular file.
        EXPECT_EQ(Sorted(files), expected) << c.what;  // no temporary left anywhere
    }
    EXPECT_EQ(platform::DescribeFileError(ELOOP), "trop de liens symboliques");
}

TEST(ReplaceFile, SavesEveryNameTheFileSystemTakes) {
    TempDir dir;
    std::vector<std::string> names;
    // Linux file systems commonly take names of up to 255 bytes. Near that limit a temporary named
    // after the target plus a suffix no longer fits, so each length from 240 up is tried.
    for (size_t length = 240; length <= 255; ++length) names.push_back(std::string(length, 'n'));
    // 2-byte characters: the temporary's shortened name must not end inside one.
    std::string accented;
    while (accented.size() + 2 <= 255) accented += "é";
    // The loop stops at 254 bytes, 127 characters, as one more would make 256.
    names.push_back(accented);
    // 250 bytes are 125 whole characters; with the extension the name has 254 bytes.
    names.push_back(accented.substr(0, 250) + ".cal");
    for (const std::string& name : names) {
        const std::string path = dir / name;
        const platform::FileStatus status = platform::ReplaceFile(path, "x");
        EXPECT_TRUE(status.ok()) << name.size() << " bytes: " << status.detail;
        EXPECT_EQ(ReadBytes(path), "x") << name.size();
        ASSERT_TRUE(platform::ReplaceFile(path, "y").ok()) << name.size();  // and over itself
        EXPECT_EQ(ReadBytes(path), "y");
        ::unlink(path.c_str());
    }
    // Each target was unlinked after its round, so a name found here would be a forgotten
    // temporary.
    EXPECT_TRUE(dir.Names().empty());

    // A write that fails still removes its temporary, for the longest names too.
    const std::string longest = dir / std::string(255, 'n');
    WriteBytes(longest, "previous");
    // Only 16 of the 4096 bytes fit, so the clean-up is tested with a shortened temporary name.
    const std::string outcome = filetest::RunInChild(
        {false, 16}, [&] { return platform::ReplaceFile(longest, std::string(4096, 'z')).reason; });
    EXPECT_EQ(outcome, "fichier trop grand");
    EXPECT_EQ(ReadBytes(longest), "previous");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{std::string(255, 'n')});
    // A name past the limit is told as such.
    EXPECT_EQ(platform::ReplaceFile(dir / std::string(256, 'n'), "x").reason,
              "nom de fichier trop long");
}

TEST(FileStatus, EveryErrorIsToldInFrench) {
    // Linux numbers its errors from 1 to 133, with gaps at 41 and 58; the gaps need a French text
    // as well.
    for (int error = 1; error < 134; ++error) {
        const std::string reason = platform::DescribeFileError(error);
        const std::string english = std::strerror(error);
        EXPECT_FALSE(reason.empty()) << error;
        // The system's own text must not appear inside the French one, which rules out falling
        // back on strerror.
        EXPECT_EQ(reason.find(english), std::string::npos) << error << ": " << reason;
        EXPECT_EQ(platform::FileStatus::Failure(error, "lecture de", "f").reason, reason);
    }
    EXPECT_EQ(platform::DescribeFileError(ESPIPE), "ce n'est pas un fichier ordinaire");
    EXPECT_EQ(platform::DescribeFileError(EPROTO),
              "erreur inattendue du système (code " + std::to_string(EPROTO) + ")");
    // A reason given as fourth argument takes the place of the one derived from the error number,
    // in the detail as well as in the reason.
    const platform::FileStatus own =
        platform::FileStatus::Failure(EINVAL, "lecture de", "/d/a.cal", "raison donnée");
    EXPECT_EQ(own.detail, "lecture de « /d/a.cal » : raison donnée");
    EXPECT_EQ(own.reason, "raison donnée");
}
