#include "ViewerWindows.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "AnglePanel.h"
#include "HandDrawing.h"
#include "JointFeed.h"
#include "QuickExit.h"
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
// destructors of the libraries under OpenGL would run while the viewer thread draws:
// registered once the viewer exists, this runs before them and waits for the frame in
// progress; the viewer draws no more.
void StopDrawingAtExit() {
    Viewer().frameLock.lock();
}

void PostRedisplayOfBoth() {
    const ViewerState& viewer = Viewer();
    glutPostWindowRedisplay(viewer.mainWindow);
    glutPostWindowRedisplay(viewer.panelWindow);
}

// Stands where the continuous idle redraw stood: wakes the loop about 60 times a second
// and redraws only when SetAxe changed a value since the last tick.
void OnFrameTick(int) {
    glutTimerFunc(kFrameIntervalMs, OnFrameTick, 0);
    ViewerState& viewer = Viewer();
    if (viewer.raiseRequested.exchange(false)) {
        glutSetWindow(viewer.mainWindow);
        glutShowWindow();
        glutPopWindow();
    }
    glutSetWindow(viewer.mainWindow);
    viewer_tasks::RunPendingTasks();
    if (viewer.dirty.exchange(false)) PostRedisplayOfBoth();
}

}  // namespace

void EndViewerProcess() {
    platform::QuickExit(0);
}

void ReshapeView(int width, int height) {
    std::lock_guard<std::mutex> frame(Viewer().frameLock);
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
    glutSetWindow(viewer.mainWindow);
    std::lock_guard<std::mutex> frame(viewer.frameLock);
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
    }
    if (changed) viewer.dirty.store(true);
}

void Hand() {
    ViewerState& viewer = Viewer();
    if (g_handStarted.exchange(true)) {
        // One viewer per process: a second call brings the running one forward.
        viewer.raiseRequested.store(true);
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
    glutTimerFunc(kFrameIntervalMs, OnFrameTick, 0);
    glutMouseFunc(OnViewMouse);

    CreateRenderMenu();

    viewer.panelWindow = glutCreateSubWindow(viewer.mainWindow, 5, 5, 175, 590);
    glutDisplayFunc(DisplayPanel);
    glutReshapeFunc(ReshapePanel);

    std::atexit(StopDrawingAtExit);
    glutMainLoop();
    EndViewerProcess();
}

}  // namespace manovis
