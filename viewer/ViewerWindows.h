// The viewer's windows, their input callbacks and the life of the viewer thread.
#pragma once

// In a namespace: the exported C entry points of the same names wrap these.
namespace manovis {

inline constexpr const char* kViewerTitle = "Chirolab - Main 3D (2002)";
// The 3D window draws a new pose at once, but never two frames less than this apart: a
// caller handing over poses faster than the acquisition tick's 10 ms cannot take a core.
inline constexpr int kFrameIntervalMs = 5;

// Opens the 3D window and its panel and runs the event loop on the calling thread; never
// returns. Called again while the viewer runs, it only brings the 3D window forward.
void Hand();

// Copies the 15 angles into the model and, when one changed, wakes the viewer to draw them.
void SetAxe(const float* angles);

void ReshapeView(int width, int height);
void OnViewKey(unsigned char key, int x, int y);
void OnViewMouse(int button, int state, int x, int y);
void CreateRenderMenu();
void OnRenderMenu(int value);

// Ends the process at once with status 0: the other threads are not waited for and no
// static destructor runs while they may still use what it would destroy.
[[noreturn]] void EndViewerProcess();

}  // namespace manovis
