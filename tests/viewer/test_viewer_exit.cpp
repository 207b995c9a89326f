// The life of a process that runs the viewer: closing the 3D window ends it at once with
// status 0 and nothing on standard error, whatever the model and whatever the main
// thread is doing; a main program that returns while the viewer runs ends cleanly too,
// even in the middle of a frame.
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

// How a run of the viewer's host ended.
struct HostEnd {
    bool ended = false;  // false: still running after 20 s, killed
    int status = 0;
    std::string errors;  // its standard error
};

// Runs viewer_host on a private X server with these arguments after the folder, waits for
// its 3D window, lets it draw for half a second, closes the window when asked, and waits
// for the process to end.
void RunViewerHost(const std::string& folder, const std::vector<std::string>& options,
                   bool closeWindow, HostEnd* end) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    const std::string errors = folder + "/stderr.txt";
    std::vector<std::string> args = {CHIROLAB_BINARY_DIR "/tests/bin/viewer_host", folder};
    args.insert(args.end(), options.begin(), options.end());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        // In the sanitizer build, what the libraries under OpenGL keep until the process
        // ends is no concern of these tests; a memory error is, and ends the run with a
        // report on standard error.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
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
    if (closeWindow) SendDeleteWindow(display, windows[0]);

    end->ended = WaitForExit(child, &end->status);
    XCloseDisplay(display);
    end->errors = ReadAll(errors);
}

class ViewerExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ViewerExit, EndsWithStatusZeroAndNothingUnexpectedOnStandardError) {
    const ExitCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Prepare(folder.path(), c.folder);
    std::vector<std::string> options;
    if (c.feed) options.push_back("--feed");
    if (!c.closeWindow) options.insert(options.end(), {"--return-after-ms", "1500"});
    HostEnd end;
    ASSERT_NO_FATAL_FAILURE(RunViewerHost(folder.path(), options, c.closeWindow, &end));
    ASSERT_TRUE(end.ended) << "the process did not end";
    ASSERT_TRUE(WIFEXITED(end.status))
        << "ended by signal " << (WIFSIGNALED(end.status) ? WTERMSIG(end.status) : 0);
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    EXPECT_EQ(end.errors, c.expectedStderr);
}

// The main program returns while the viewer thread is in the middle of a frame: a pose
// that moves every finger takes milliseconds to draw, and the return comes a fraction of
// that after it. The static destructors then run while the frame goes on, until the
// viewer's handler stops the drawing: nothing the frame reads may be destroyed before.
// A read of a destroyed object shows as a memory error in the sanitizer build (about one
// run in two here, when it happens) and as a crash at random in the others.
TEST(ViewerExitInFrame, MainReturningWhileAFrameIsDrawnEndsCleanly) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Prepare(folder.path(), Folder::Hand);
    for (int run = 0; run < 12; ++run) {
        const std::string delayUs = std::to_string(std::vector<int>{300, 500, 700, 1000}[run % 4]);
        SCOPED_TRACE("run " + std::to_string(run) + ", return " + delayUs + " us after the pose");
        HostEnd end;
        ASSERT_NO_FATAL_FAILURE(
            RunViewerHost(folder.path(), {"--return-in-frame-us", delayUs}, false, &end));
        ASSERT_TRUE(end.ended) << "the process did not end";
        ASSERT_TRUE(WIFEXITED(end.status))
            << "ended by signal " << (WIFSIGNALED(end.status) ? WTERMSIG(end.status) : 0);
        EXPECT_EQ(WEXITSTATUS(end.status), 0);
        ASSERT_EQ(end.errors, "");
    }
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
