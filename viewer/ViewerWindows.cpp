#include "ViewerWindows.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AnglePanel.h"
#include "HandDrawing.h"
#include "JointFeed.h"
#include "QuickExit.h"
#include "ScreenCopy.h"
#include "ViewKeys.h"
#include "ViewerState.h"
#include "ViewerTasks.h"

namespace manovis {
namespace {

std::atomic<bool> g_handStarted{false};

void OnViewClose() {
    EndViewerProcess();
}

void OnGlutError(const char* format, va_list arguments) {
    std::fputs("Manovis: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    EndViewerProcess();
}

// When the main program ends its process with exit() while the viewer runs, the static
// destructors of the libraries under OpenGL would run while the viewer thread uses them:
// in a frame, and between frames too (freeglut makes a window's context current before
// its display callback, which flushes what the other context drew). Registered once the
// viewer exists, this runs before them: it has the viewer thread stop for good at its
// next step, and waits until it has, a few seconds at most, so that an X server that no
// longer answers cannot hold the process. When exit() comes from the viewer thread itself,
// nothing else draws.
void StopDrawingAtExit() {
    using namespace std::chrono;
    ViewerState& viewer = Viewer();
    if (std::this_thread::get_id() == viewer.thread.load()) return;
    viewer.exiting.store(true);
    viewer.wakeup.Wake();
    const auto deadline = steady_clock::now() + seconds(5);
    while (!viewer.stopped.load() && steady_clock::now() < deadline)
        std::this_thread::sleep_for(microseconds(200));
}

// What the other threads asked for since the last turn: raising the window, tasks, and a
// new pose, which becomes one redraw of the newest pose however many came meanwhile. The
// 3D window is drawn at once, unless its last frame began less than kFrameIntervalMs ago;
// then the time left is returned, after which the pose is drawn.
int ServeOtherThreads() {
    using namespace std::chrono;
    ViewerState& viewer = Viewer();
    if (viewer.raiseRequested.exchange(false)) {
        glutSetWindow(viewer.mainWindow);
        glutShowWindow();
        glutPopWindow();
    }
    if (viewer.dirty.load()) {
        const auto since = steady_clock::now() - viewer.lastMainFrame;
        const auto spacing = milliseconds(kFrameIntervalMs);
        if (since < spacing) {
            return static_cast<int>(duration_cast<milliseconds>(spacing - since).count()) + 1;
        }
        viewer.dirty.store(false);
        glutPostWindowRedisplay(viewer.mainWindow);
        // The panel only when its text changes: most new poses move it by less than its
        // two decimals show.
        if (PanelTextChanged()) glutPostWindowRedisplay(viewer.panelWindow);
    }
    if (viewer_tasks::HasPendingTasks()) {
        StopHereWhenExiting();
        glutSetWindow(viewer.mainWindow);
        viewer_tasks::RunPendingTasks();
    }
    return -1;
}

// Stands where the GLUT loop stood: the window events and the redraws they ask for, then a
// sleep until the X connection has input or another thread wakes the viewer. No timer:
// nothing is drawn while nothing changes, and a new pose is drawn as soon as it comes.
[[noreturn]] void RunViewerLoop() {
    ViewerState& viewer = Viewer();
    glutSetWindow(viewer.mainWindow);
    // The connection freeglut draws and reads its events through.
    Display* const display = glXGetCurrentDisplay();
    screen_copy::WatchExposures();
    glutSetWindow(viewer.panelWindow);
    screen_copy::WatchExposures();
    glutSetWindow(viewer.mainWindow);
    const int connection = display != nullptr ? XConnectionNumber(display) : -1;
    for (;;) {
        StopHereWhenExiting();
        const int wait = ServeOtherThreads();
        glutMainLoopEvent();
        // Events already read from the connection (while a frame waited for the server)
        // would not wake the sleep; this also sends what the drawing left in the buffer.
        if (display != nullptr && XPending(display) > 0) continue;
        viewer.wakeup.Wait(connection, wait);
    }
}

}  // namespace

void EndViewerProcess() {
    platform::QuickExit(0);
}

void ReshapeView(int width, int height) {
    StopHereWhenExiting();
    ViewerState& viewer = Viewer();
    // The next frame makes sure the drawing buffers have taken the new size.
    viewer.reshaped = true;
    glViewport(0, 0, width, height);
    // A window of height 0 (minimised) has no aspect ratio: the projection stays.
    if (height > 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<double>(width) / height, 0.5, 150.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OnViewKey(unsigned char key, int, int) {
    ViewerState& viewer = Viewer();
    bool changed;
    {
        std::lock_guard<std::mutex> guard(viewer.lock);
        changed = ApplyViewKey(key, viewer.model, viewer.camera);
        PublishPose(viewer);
    }
    glutPostWindowRedisplay(viewer.mainWindow);
    if (changed) glutPostWindowRedisplay(viewer.panelWindow);
}

void OnViewMouse(int, int, int, int) {
    glutGetModifiers();
}

void OnRenderMenu(int value) {
    ViewerState& viewer = Viewer();
    if (!ToggleRenderOption(value, viewer.options)) return;
    StopHereWhenExiting();
    glutSetWindow(viewer.mainWindow);
    switch (value) {
        case kMenuWireframe:
            glPolygonMode(GL_FRONT_AND_BACK, viewer.options.wireframe ? GL_LINE : GL_FILL);
            break;
        case kMenuLighting:
            if (viewer.options.lightingOff) {
                glDisable(GL_LIGHTING);
                glDisable(GL_LIGHT0);
                glDisable(GL_COLOR_MATERIAL);
            } else {
                glEnable(GL_LIGHTING);
                glEnable(GL_LIGHT0);
                glEnable(GL_COLOR_MATERIAL);
            }
            break;
        case kMenuCulling:
            if (viewer.options.cullingOff) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
            }
            break;
        default:
            break;
    }
    glutPostRedisplay();
}

void CreateRenderMenu() {
    glutCreateMenu(OnRenderMenu);
    for (std::size_t i = 0; i < kRenderMenuEntryCount; ++i) {
        glutAddMenuEntry(kRenderMenuEntries[i].text, kRenderMenuEntries[i].value);
    }
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void SetAxe(const float* angles) {
    ViewerState& viewer = Viewer();
    bool changed;
    {
        std::lock_guard<std::mutex> guard(viewer.lock);
        changed = ApplyAxeAngles(viewer.model, angles);
        if (changed) PublishPose(viewer);
    }
    if (changed) {
        viewer.dirty.store(true);
        viewer.wakeup.Wake();
    }
}

void Hand() {
    ViewerState& viewer = Viewer();
    if (g_handStarted.exchange(true)) {
        // One viewer per process: a second call brings the running one forward.
        viewer.raiseRequested.store(true);
        viewer.wakeup.Wake();
        return;
    }

    glutInitErrorFunc(OnGlutError);
    int argc = 0;
    char* argv[] = {nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(800, 600);
    glutInitWindowPosition(100, 100);
    viewer.mainWindow = glutCreateWindow(kViewerTitle);
    // Closing the window ends the process from its close callback, before freeglut would
    // run exit() and the static destructors under the feet of the program's other thread.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutCloseFunc(OnViewClose);

    LoadModelAndTextures();

    glClearColor(0, 0, 0, 0);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);

    glutDisplayFunc(DisplayHand);
    glutReshapeFunc(ReshapeView);
    glutKeyboardFunc(OnViewKey);
    glutMouseFunc(OnViewMouse);

    CreateRenderMenu();

    viewer.panelWindow = glutCreateSubWindow(viewer.mainWindow, 5, 5, 175, 590);
    glutDisplayFunc(DisplayPanel);
    glutReshapeFunc(ReshapePanel);

    viewer.thread.store(std::this_thread::get_id());
    std::atexit(StopDrawingAtExit);
    RunViewerLoop();
}

}  // namespace manovis
