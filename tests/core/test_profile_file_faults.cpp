// The profile store when the file cannot be rewritten: the previous file stays byte for
// byte, the failure is reported, and the change is still pending.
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

namespace {

// These are 51 bytes, well below the 4096 allowed in the child process, so a copy of them fits
// where the changed file does not. The comment line is there because the comparison covers the
// text between the values too.
const std::string kPrevious = "[Articulation 0]\r\nMame=Auriculaire1\r\nAN=3\r\n; kept\r\n";

// Loads path, changes a value to a long one and writes; returns "<errno> <detail>
// <modified>" of the outcome.
std::string ChangeAndWrite(const std::string& path, bool backup,
                           const std::function<void()>& beforeWrite = nullptr) {
    CProfileFile store(4);
    // Write-back on discard is off, so the explicit Write below is the single attempt and the
    // destructor does not try again once the outcome has been read.
    if (!store.Load(path, false, true, true, false)) return "load failed";
    store.SetValue("Articulation 0", "Mame", std::string(64 * 1024, 'n'));
    // Runs between a successful load and the write, so the obstacle it sets up meets the write
    // alone.
    if (beforeWrite) beforeWrite();
    const std::string backupPath = store.Write(backup);
    // Everything is packed into one string because some callers run this in a child process and
    // get just that string back.
    return std::to_string(store.Status().error) + " " + store.Status().detail + " " +
           (store.IsModified() ? "pending" : "clean") + (backupPath.empty() ? "" : " backup");
}

}  // namespace

TEST(ProfileFileFaults, AWriteThatFailsHalfWayLeavesThePreviousFile) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path, kPrevious);
    // Room for the backup copy, not for the new file.
    const std::string outcome =
        filetest::RunInChild({false, 4096}, [&] { return ChangeAndWrite(path, true); });
    // No " backup" at the end: Write returns an empty path when it fails, even though the copy was
    // already made and is found below.
    EXPECT_EQ(outcome,
              std::to_string(EFBIG) + " écriture de « " + path + " » : fichier trop grand pending");
    EXPECT_EQ(ReadBytes(path), kPrevious);
    EXPECT_EQ(ReadBytes(path + ".001"), kPrevious);
    // The half-written new file must be gone as well; the folder holds the old file and its copy.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"calib.cal", "calib.cal.001"}));
}

// Load does not keep the file locked, so another holder can take it before Write. Write therefore
// has to check mode and lock again, and both refusals must come before any byte is changed.
TEST(ProfileFileFaults, ATargetThatBecameUnwritableIsLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string&, platform::ExclusiveFile&)> prepare;
        int error;
    } cases[] = {
        {"made read-only after loading",
         [](const std::string& path, platform::ExclusiveFile&) { ::chmod(path.c_str(), 0444); },
         EACCES},
        {"held by another after loading",
         [](const std::string& path, platform::ExclusiveFile& holder) {
             holder.Open(path, platform::OpenMode::kExisting);
         },
         EWOULDBLOCK},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "calib.cal";
        WriteBytes(path, kPrevious);
        // Declared outside the prepare function so that the lock lasts through the write; as a
        // local there it would be released too early.
        platform::ExclusiveFile holder;
        const std::string outcome = ChangeAndWrite(path, false, [&] { c.prepare(path, holder); });
        EXPECT_EQ(outcome, std::to_string(c.error) + " écriture de « " + path +
                               " » : " + platform::DescribeFileError(c.error) + " pending")
            << c.what;
        EXPECT_EQ(ReadBytes(path), kPrevious) << c.what;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"calib.cal"}) << c.what;
    }
}

TEST(ProfileFileFaults, AFolderThatIsNotWritableKeepsThePreviousFile) {
    TempDir dir;
    const std::string folder = dir / "locked";
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/calib.cal";
    WriteBytes(path, kPrevious);
    // chmod is allowed to the owner or root, so the child must own the folder to lock it and
    // unlock it again.
    filetest::GiveToChild(folder);
    filetest::GiveToChild(path);
    // As an ordinary user, since root writes into any folder.
    const std::string outcome = filetest::RunInChild({true, -1}, [&] {
        // The file itself stays writable. With the folder at 0555 no entry can be added or
        // replaced in it, and that alone makes the write fail with EACCES. The mode is put back
        // afterwards so that the folder can be cleaned up.
        const std::string result =
            ChangeAndWrite(path, false, [&] { ::chmod(folder.c_str(), 0555); });
        ::chmod(folder.c_str(), 0755);
        return result;
    });
    EXPECT_EQ(outcome,
              std::to_string(EACCES) + " écriture de « " + path + " » : accès refusé pending");
    EXPECT_EQ(ReadBytes(path), kPrevious);
}

// A destructor has no way to return a failure. The string "discarded" is reached only if it came
// back normally after the size limit stopped its write; the backup, made first, remains.
TEST(ProfileFileFaults, AFailedWriteBackOnDiscardIsHarmless) {
    TempDir dir;
    const std::string path = dir / "calib.cal";
    WriteBytes(path, kPrevious);
    const std::string outcome = filetest::RunInChild({false, 4096}, [&] {
        {
            CProfileFile store(4);
            if (!store.Load(path, true, true, true, true)) return std::string("load failed");
            store.SetValue("Articulation 0", "Mame", std::string(64 * 1024, 'n'));
        }
        return std::string("discarded");
    });
    EXPECT_EQ(outcome, "discarded");
    EXPECT_EQ(ReadBytes(path), kPrevious);
    EXPECT_EQ(ReadBytes(path + ".001"), kPrevious);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"calib.cal", "calib.cal.001"}));
}
