// The life of a process that runs the viewer: closing the 3D window ends it at once with
// status 0 and nothing on standard error, whatever the model and whatever the main
// thread is doing; a main program that returns while the viewer runs ends cleanly too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Hand3dsWriter.h"
#include "PrivateXServer.h"
#include "XWindows.h"

extern "C" {
struct _XDisplay* XOpenDisplay(const char*);
int XCloseDisplay(struct _XDisplay*);
}

namespace viewer_test {
namespace {

enum class Folder { Hand, ShortHand, NoModel, MissingTexture };

struct ExitCase {
    const char* name;
    Folder folder;
    bool feed;
    bool closeWindow;  // false: main returns while the viewer runs
    const char* expectedStderr;
};

// Waits up to 20 s for the child to end, its status in *status; a child still running
// then is killed and false returned.
bool WaitForExit(pid_t child, int* status) {
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(child, status, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, status, 0);
    return false;
}

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

void Prepare(const std::string& folder, Folder kind) {
    switch (kind) {
        case Folder::Hand:
            WriteTestHand(folder);
            WriteFile(folder + "/absent.bmp", SolidBmp(4, 4, 255, 255, 0));
            break;
        case Folder::ShortHand:
            WriteTestHand(folder, 3);
            WriteFile(folder + "/absent.bmp", SolidBmp(4, 4, 255, 255, 0));
            break;
        case Folder::NoModel:
            break;
        case Folder::MissingTexture:
            WriteTestHand(folder);
            break;
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ViewerExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ViewerExit, EndsWithStatusZeroAndNothingUnexpectedOnStandardError) {
    const ExitCase& c = GetParam();
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Prepare(folder.path(), c.folder);
    const std::string errors = folder.path() + "/stderr.txt";

    std::vector<std::string> args = {CHIROLAB_BINARY_DIR "/tests/bin/viewer_host", folder.path()};
    if (c.feed) args.push_back("--feed");
    if (!c.closeWindow) args.insert(args.end(), {"--return-after-ms", "1500"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }

    struct _XDisplay* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    std::vector<XWindow> windows;
    for (int i = 0; i < 2000 && windows.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        windows = FindWindowsByTitle(display, "Chirolab - Main 3D (2002)");
    }
    ASSERT_EQ(windows.size(), 1u) << "the viewer opened no window";
    // Let it draw (and be fed) for a while first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (c.closeWindow) SendDeleteWindow(display, windows[0]);

    int status = 0;
    if (!WaitForExit(child, &status)) FAIL() << "the process did not end";
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status))
        << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(errors), c.expectedStderr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerExit,
    ::testing::Values(ExitCase{"Close", Folder::Hand, false, true, ""},
                      ExitCase{"CloseWhileFed", Folder::Hand, true, true, ""},
                      ExitCase{"CloseShortModelWhileFed", Folder::ShortHand, true, true, ""},
                      ExitCase{"CloseWithoutModel", Folder::NoModel, true, true,
                               "Error: Unable to find the file: hand.3ds!\n"},
                      ExitCase{"CloseAfterMissingTexture", Folder::MissingTexture, true, true,
                               "Error: Failed to open DIB file absent.bmp.\n\n"},
                      ExitCase{"MainReturnsWhileFed", Folder::Hand, true, false, ""},
                      ExitCase{"MainReturnsWhileFedAgain", Folder::Hand, true, false, ""},
                      ExitCase{"MainReturnsShortModel", Folder::ShortHand, true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerFatalError, AGlutErrorEndsTheProcessThroughTheSameExit) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    WriteTestHand(folder.path());
    const std::string errors = folder.path() + "/stderr.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No X server answers on this display: freeglut cannot open it.
        setenv("DISPLAY", "/nonexistent/socket:0", 1);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        execl(CHIROLAB_BINARY_DIR "/tests/bin/viewer_host", "viewer_host", folder.path().c_str(),
              "--feed", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (!WaitForExit(child, &status)) FAIL() << "the process did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadAll(errors);
    EXPECT_EQ(text.rfind("Manovis: ", 0), 0u) << text;
    EXPECT_NE(text.find("display"), std::string::npos) << text;
}

}  // namespace
}  // namespace viewer_test
