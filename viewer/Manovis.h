// Manovis: the 3D hand viewer.
#pragma once

#if defined(MANOVIS_BUILD)
#define MANOVIS_API __attribute__((visibility("default")))
#else
#define MANOVIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens the viewer and runs its event loop on the calling thread; never returns.
// Called again while the viewer runs, it brings the 3D window forward and returns.
MANOVIS_API void Hand(void);

// Hands over 15 joint angles in degrees; the array is read during the call only.
MANOVIS_API void SetAxe(float* angles);

#ifdef __cplusplus
}
#endif
