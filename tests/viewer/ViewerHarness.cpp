/*
 * Starts the viewer on a detached thread and sends drawing and window queries to it, because its
 * GL context is current on that thread. StartViewer must have succeeded before the drawing helpers
 * are used. Their tasks write into the caller's locals by reference, so RunOnViewerThread has to
 * finish the work before it returns. Recorded messages and joint values are read under locks.
 */
#include "ViewerHarness.h"

#include <gtest/gtest.h>
// After GoogleTest: the X headers define None and Bool.
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "AnglePanel.h"
#include "HandDrawing.h"
#include "Message.h"
#include "PrivateXServer.h"
#include "ViewerState.h"
#include "ViewerTasks.h"
#include "ViewerWindows.h"

namespace viewer_test {
namespace {

std::mutex g_messagesLock;
std::vector<Message> g_messages;

void RecordMessage(const std::string& text, const std::string& caption) {
    std::lock_guard<std::mutex> guard(g_messagesLock);
    g_messages.push_back({text, caption});
}

}  // namespace

Picture ReadCurrentWindow() {
    Picture picture;
    picture.width = glutGet(GLUT_WINDOW_WIDTH);
    picture.height = glutGet(GLUT_WINDOW_HEIGHT);
    picture.rgb.resize(static_cast<std::size_t>(picture.width) *
                       static_cast<std::size_t>(picture.height) * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows must come without padding: at the default alignment of 4, a row of 5 pixels would take
    // 16 bytes instead of 15 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

bool StartViewer(const std::function<void(const std::string& folder)>& prepare) {
    static bool started = false;
    static bool ok = false;
    // Later calls return the first result and ignore their prepare, so a failed start is not tried
    // again.
    if (started) return ok;
    started = true;
    // Both live until the process ends, as the viewer does.
    static PrivateXServer* server = new PrivateXServer;
    static TempFolder* folder = new TempFolder;
    if (server->display().empty() || folder->path().empty()) return false;
    prepare(folder->path());
    if (chdir(folder->path().c_str()) != 0) return false;
    setenv("DISPLAY", server->display().c_str(), 1);
    platform::SetMessageBoxHandler(RecordMessage);
    std::thread([] { manovis::Hand(); }).detach();
    ok = viewer_tasks::WaitForViewer();
    return ok;
}

std::vector<Message> ShownMessages() {
    std::lock_guard<std::mutex> guard(g_messagesLock);
    return g_messages;
}

void OnViewerThread(const std::function<void()>& work) {
    // The assertion leaves only this function: after a failure the caller goes on with its default
    // value, such as an empty Picture.
    ASSERT_TRUE(viewer_tasks::RunOnViewerThread(work)) << "the viewer thread did not run the task";
}

Picture ReadMainWindow() {
    Picture picture;
    OnViewerThread([&picture] {
        glutSetWindow(Viewer().mainWindow);
        DrawHandFrame();
        picture = ReadCurrentWindow();
    });
    return picture;
}

PoseFrames DrawPoseBothWays(const float (&angles)[15]) {
    PoseFrames frames;
    manovis::SetAxe(const_cast<float*>(angles));
    const long partial = Viewer().partialFrames.load();
    frames.drawn = ReadMainWindow();
    frames.partial = Viewer().partialFrames.load() > partial;
    // Both settings are needed: otherwise the second frame could use the layer or redraw in part
    // like the first, and comparing the two would prove little.
    OnViewerThread([] {
        UseStillLayer(false);
        RedrawWholeNextFrame();
    });
    frames.whole = ReadMainWindow();
    OnViewerThread([] { UseStillLayer(true); });
    return frames;
}

Picture ReadPanel() {
    Picture picture;
    OnViewerThread([&picture] {
        DrawPanelFrame();  // makes the panel current itself
        picture = ReadCurrentWindow();
        glutSetWindow(Viewer().mainWindow);
    });
    return picture;
}

std::array<float, 3> JointValues(int k) {
    ViewerState& viewer = Viewer();
    std::lock_guard<std::mutex> guard(viewer.lock);
    // An index out of range throws from at(), and so does a negative one, which wraps to a huge
    // value.
    const ModelObject& object = viewer.model.objects.at(static_cast<std::size_t>(k));
    return {object.rotation[0], object.rotation[1], object.rotation[2]};
}

Window MainXWindow() {
    Window window = 0;
    OnViewerThread([&window] {
        glutSetWindow(Viewer().mainWindow);
        window = glXGetCurrentDrawable();
    });
    return window;
}

Display* TestDisplay() {
    // Opened once and kept; the null name means DISPLAY, which StartViewer must have set first.
    static XDisplay* display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace viewer_test
