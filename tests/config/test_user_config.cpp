// The user's configuration file on disk: where it is looked for, which files are read,
// what a file that cannot be used gives, and the port names it yields under the
// environment variables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "SerialPort.h"
#include "UserConfig.h"

namespace fs = std::filesystem;

namespace {

// Sets or unsets a variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // survive setenv. An empty optional unsets the variable while an empty string sets it to
    // nothing, two cases the tests tell apart.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Guards on the same variable can be nested: they are destroyed in reverse order, so each one
    // puts back what it found.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set, which the destructor must restore as unset and not as
    // an empty value.
    std::optional<std::string> old_;
};

// Each test gets its own fixture object and so a new folder, with both port variables unset until
// a test sets them through its own guard.
class UserConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/chirolab-config-XXXXXX";
        // A fatal failure here makes the framework skip the test body, which would otherwise build
        // its paths on an empty root.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    // Owner rights come back first, since a folder without them could not be listed or emptied.
    // The error_code forms keep a failed cleanup from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // Writes the file where $XDG_CONFIG_HOME=root puts it, and returns its path.
    std::string WriteConfig(const std::string& text) {
        // Does nothing when the folder is already there, so a test can write the file several
        // times.
        fs::create_directories(root + "/chirolab");
        const std::string path = root + "/chirolab/chirolab.conf";
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // An absolute path without a final slash. It has to be absolute to serve as XDG_CONFIG_HOME,
    // since a relative folder is ignored there.
    std::string root;
    // Every case reads this folder's file, never the real user's.
    ScopedEnv com1{"TACTILINK_COM1", std::nullopt};
    ScopedEnv com2{"TACTILINK_COM2", std::nullopt};
};

// An absent value leaves the variable unset, an empty one sets it to "". An empty expected path
// means that no folder could be used.
struct PathCase {
    std::optional<std::string> xdg, home;
    const char* expected;
};

// XDG_CONFIG_HOME wins when it is absolute; otherwise HOME gets "/.config" added. HOME must be
// absolute as well, so "rel" for both gives no path.
TEST_F(UserConfigTest, TheFileIsLookedForUnderXdgConfigHomeElseUnderHome) {
    const PathCase cases[] = {
        {"/cfg", "/home/u", "/cfg/chirolab/chirolab.conf"},
        {std::nullopt, "/home/u", "/home/u/.config/chirolab/chirolab.conf"},
        {"", "/home/u", "/home/u/.config/chirolab/chirolab.conf"},
        // A relative folder is not a folder of the XDG rules: ignored.
        {"cfg", "/home/u", "/home/u/.config/chirolab/chirolab.conf"},
        {"/cfg", std::nullopt, "/cfg/chirolab/chirolab.conf"},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
        {"rel", "rel", ""},
    };
    for (const PathCase& c : cases) {
        // Both guards end with the iteration, so no row sees the variables of the one before.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::UserConfigPath(), c.expected)
            << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
    // With no folder to look in there is nothing to read and nothing to report.
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    const platform::UserConfig none = platform::ReadUserConfig();
    EXPECT_EQ(none.path, "");
    EXPECT_EQ(none.problem, "");
    EXPECT_TRUE(none.settings.entries.empty());
}

TEST_F(UserConfigTest, AWellFormedFileIsReadAndAMissingOneGivesTheDefaultsSilently) {
    ScopedEnv xdg("XDG_CONFIG_HOME", root);
    // No chirolab folder at all, then the folder without the file.
    for (int step = 0; step < 2; ++step) {
        const platform::UserConfig missing = platform::ReadUserConfig();
        EXPECT_EQ(missing.path, root + "/chirolab/chirolab.conf");
        EXPECT_EQ(missing.problem, "");
        EXPECT_TRUE(missing.settings.entries.empty());
        // Prepares the second pass, where the folder exists but is empty; the result must be the
        // same as without it.
        fs::create_directories(root + "/chirolab");
    }
    // A parent that is a file: no such folder either.
    EXPECT_EQ(platform::ReadConfigFile(root + "/chirolab/x/y").problem, "");

    WriteConfig("[ports]\nCOM1=/dev/serial/by-id/usb-glove\n");
    const platform::UserConfig read = platform::ReadUserConfig();
    EXPECT_EQ(read.problem, "");
    // Fatal, because the next line dereferences the entry.
    ASSERT_NE(read.settings.Find("ports", "COM1"), nullptr);
    EXPECT_EQ(read.settings.Find("ports", "COM1")->value, "/dev/serial/by-id/usb-glove");

    // Through a symbolic link to a regular file, as a dotfile manager leaves it.
    const std::string elsewhere = root + "/kept.conf";
    std::ofstream(elsewhere) << "[ports]\nCOM2=/dev/ttyACM0\n";
    // The name must be free first: create_symlink fails on an existing path.
    fs::remove(root + "/chirolab/chirolab.conf");
    fs::create_symlink(elsewhere, root + "/chirolab/chirolab.conf");
    const platform::UserConfig linked = platform::ReadUserConfig();
    EXPECT_EQ(linked.problem, "");
    ASSERT_NE(linked.settings.Find("ports", "COM2"), nullptr);
}

// Each row puts one obstacle at the same path and gives the whole message expected, so a change of
// wording in the reader has to be made here too.
TEST_F(UserConfigTest, AFileThatCannotBeUsedIsAProblemNamingItAndGivesNoSettings) {
    const std::string path = root + "/chirolab/chirolab.conf";
    const std::string tail = ". Les réglages par défaut sont utilisés.";
    // The make function runs only once the loop has cleared the folder. It captures by reference,
    // which holds because the table and its locals live in the same test.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string problem;
    };
    const Case cases[] = {
        {"malformed", [&] { WriteConfig("[ports]\nCOM1=/dev/a\nCOM2 /dev/b\n"); },
         "Le fichier de configuration « " + path +
             " » est mal formé à la ligne 3 : ligne qui n'est ni vide, ni un commentaire, ni "
             "une [section], ni une clé=valeur" +
             tail},
        {"a folder in its place", [&] { fs::create_directories(path); },
         "Le fichier de configuration « " + path +
             " » ne peut pas être lu : ce n'est pas un fichier ordinaire" + tail},
        // A pipe is never opened: reading it would wait for a writer.
        {"a pipe in its place",
         [&] {
             // mkfifo and create_symlink do not create parent folders.
             fs::create_directories(root + "/chirolab");
             // A fatal assertion needs a function returning void. It leaves this lambda only, and
             // the loop goes on to read the path.
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         "Le fichier de configuration « " + path +
             " » ne peut pas être lu : ce n'est pas un fichier ordinaire" + tail},
        {"a link to a device",
         [&] {
             fs::create_directories(root + "/chirolab");
             // The link is followed and its target judged: a link to a regular file is read, one
             // to a character device is refused.
             fs::create_symlink("/dev/null", path);
         },
         "Le fichier de configuration « " + path +
             " » ne peut pas être lu : ce n'est pas un fichier ordinaire" + tail},
        {"larger than the bound",
         [&] { WriteConfig("[ports]\n" + std::string(platform::kUserConfigMaxBytes, ';')); },
         "Le fichier de configuration « " + path +
             " » ne peut pas être lu : il dépasse 65536 octets" + tail},
        {"a link that loops",
         [&] {
             fs::create_directories(root + "/chirolab");
             // The link names itself, so resolving it never reaches a file and the system gives up
             // with its error for too many links.
             fs::create_symlink(path, path);
         },
         "Le fichier de configuration « " + path +
             " » ne peut pas être lu : trop de liens symboliques" + tail},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Clears whatever the previous row left, be it file, folder, pipe or link, since most of
        // these could not be created over one another. Links are removed without being followed.
        fs::remove_all(root + "/chirolab", ec);
        c.make();
        const platform::UserConfig config = platform::ReadConfigFile(path);
        EXPECT_EQ(config.path, path) << c.what;
        EXPECT_EQ(config.problem, c.problem) << c.what;
        EXPECT_TRUE(config.settings.entries.empty()) << c.what;
    }
    // At the bound exactly the file is read.
    fs::remove_all(root + "/chirolab");
    // These two lines take 8 + 12 = 20 bytes; newlines fill the rest. With the 65536 named in the
    // message above, that is 65516 blank lines, which add no entries. The oversized row goes 8
    // bytes past the bound, by its header line.
    std::string full = "[ports]\nCOM1=/dev/a\n";
    full += std::string(platform::kUserConfigMaxBytes - full.size(), '\n');
    WriteConfig(full);
    EXPECT_EQ(platform::ReadConfigFile(path).problem, "");
}

TEST_F(UserConfigTest, AFileThatCannotBeReadIsAProblem) {
    const std::string path = WriteConfig("[ports]\nCOM1=/dev/a\n");
    // Others may pass through both folders but not list them, so the unprivileged child reaches
    // the file and is refused by the file's own mode.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(root + "/chirolab", fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(path, fs::perms::none);
    const std::string expected = "Le fichier de configuration « " + path +
                                 " » ne peut pas être lu : accès refusé. Les réglages par "
                                 "défaut sont utilisés.";
    // Returns a bool instead of using assertions because it may run in the forked child, where a
    // recorded failure would never reach the parent's results.
    const auto readAsUser = [&] {
        const platform::UserConfig config = platform::ReadConfigFile(path);
        return config.problem == expected && config.settings.entries.empty();
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(readAsUser());
        return;
    }
    // Root reads any file: the read is made by a child that is nobody.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process no longer has the right
        // to change its group.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit leaves without running exit handlers or flushing inherited buffers, and the child
        // never returns into the test framework or the fixture's cleanup. The exit code is its
        // only answer to the parent.
        _exit(!dropped ? 2 : readAsUser() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody, 1: wrong problem";
}

// The expected names are checked as a pair, because a fault in one port's line can also change the
// other.
struct ResolveCase {
    const char* file;  // null: no file
    // Values of TACTILINK_COM1 and TACTILINK_COM2; absent means unset, which differs from empty.
    std::optional<std::string> com1, com2;
    const char* expected1;
    const char* expected2;
};

// Each port is settled separately: with "/dev/env1" set for COM1 only and both ports in the file,
// COM1 gives "/dev/env1" and COM2 still gives "/dev/b".
TEST_F(UserConfigTest, PortNamesComeFromTheEnvironmentThenTheFileThenTheBuiltInDevices) {
    ScopedEnv xdg("XDG_CONFIG_HOME", root);
    const ResolveCase cases[] = {
        {nullptr, std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/ttyS1"},
        {"[ports]\nCOM1=/dev/serial/by-id/glove\n", std::nullopt, std::nullopt,
         "/dev/serial/by-id/glove", "/dev/ttyS1"},
        {"[ports]\nCOM1=/dev/a\nCOM2=/dev/b\n", std::nullopt, std::nullopt, "/dev/a", "/dev/b"},
        {"[ports]\nCOM1=/dev/a\nCOM2=/dev/b\n", "/dev/env1", std::nullopt, "/dev/env1", "/dev/b"},
        {"[ports]\nCOM1=/dev/a\nCOM2=/dev/b\n", "/dev/env1", "/dev/env2", "/dev/env1", "/dev/env2"},
        // An empty variable names nothing: the file decides.
        {"[ports]\nCOM1=/dev/a\n", "", std::nullopt, "/dev/a", "/dev/ttyS1"},
        {"[ports]\nCOM1=\n", std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/ttyS1"},
        {"[other]\nCOM1=/dev/a\n", std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/ttyS1"},
        {"[PORTS]\ncom2=/dev/b\n", std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/b"},
        // Malformed, or a device that is no path: the defaults for both.
        {"[ports]\nCOM1=/dev/a\n[oops\n", std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/ttyS1"},
        {"[ports]\nCOM1=/dev/a\nCOM2=ttyUSB1\n", std::nullopt, std::nullopt, "/dev/ttyS0",
         "/dev/ttyS1"},
        // ...but the environment still names its device.
        {"[oops\n", "/dev/env1", std::nullopt, "/dev/env1", "/dev/ttyS1"},
    };
    for (const ResolveCase& c : cases) {
        std::error_code ec;
        // Without this, the rows with no file would read the one left by an earlier row.
        fs::remove_all(root + "/chirolab", ec);
        if (c.file != nullptr) WriteConfig(c.file);
        // Set over the fixture's own guards; at the end of the iteration both variables are unset
        // again.
        ScopedEnv one("TACTILINK_COM1", c.com1);
        ScopedEnv two("TACTILINK_COM2", c.com2);
        EXPECT_EQ(platform::ResolvePortName("COM1"), c.expected1) << (c.file ? c.file : "no file");
        EXPECT_EQ(platform::ResolvePortName("COM2"), c.expected2) << (c.file ? c.file : "no file");
        // Paths and other names never go through the file.
        EXPECT_EQ(platform::ResolvePortName("/dev/pts/3"), "/dev/pts/3");
        EXPECT_EQ(platform::ResolvePortName("COM3"), "COM3");
    }
}

TEST_F(UserConfigTest, ADeviceThatIsNoAbsolutePathIsAProblemAtItsLine) {
    const std::string path = WriteConfig("[ports]\n\nCOM2 = \"/dev/ttyUSB1\"\nCOM1=/dev/a\n");
    const platform::PortSettings s = platform::ReadPortSettings(platform::ReadConfigFile(path));
    EXPECT_EQ(s.problem,
              "Le fichier de configuration « " + path +
                  " » est mal formé à la ligne 3 : COM2 doit être le chemin absolu d'un "
                  "périphérique (commençant par « / »). Les réglages par défaut sont utilisés.");
    EXPECT_EQ(s.com1, "");
    EXPECT_EQ(s.com2, "");
    // The file's own problem is the one told.
    const std::string bad = WriteConfig("[ports\nCOM1=x\n");
    // This file has two faults, an unclosed header and a device that is no path; the message from
    // reading the file is passed on unchanged.
    EXPECT_EQ(platform::ReadPortSettings(platform::ReadConfigFile(bad)).problem,
              platform::ReadConfigFile(bad).problem);
    // Without this, the comparison above would also hold for two empty messages.
    EXPECT_NE(platform::ReadConfigFile(bad).problem, "");
}

// Runs once with no folder and once with a file in place, since a reader could create the first or
// rewrite the second.
TEST_F(UserConfigTest, ReadingNeverWritesTheFileOrItsFolder) {
    ScopedEnv xdg("XDG_CONFIG_HOME", root);
    platform::ReadUserConfig();
    platform::ResolvePortName("COM1");
    EXPECT_FALSE(fs::exists(root + "/chirolab"));
    const std::string path = WriteConfig("[ports]\nCOM1=/dev/a\n");
    const auto before = fs::last_write_time(path);
    platform::ReadUserConfig();
    platform::ResolvePortName("COM1");
    EXPECT_EQ(fs::last_write_time(path), before);
    // 8 bytes for the header line and 12 for the key line, as written.
    EXPECT_EQ(fs::file_size(path), 20u);
    // One entry in the folder: no backup, lock or temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/chirolab"), fs::directory_iterator()),
              1);
}

}  // namespace
