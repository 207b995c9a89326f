// Where Mesa's software OpenGL (llvmpipe) rasterises. By default it starts, for each OpenGL
// context, one rasteriser thread per core and hands each frame over to them. On a machine of
// two cores those threads share the cores with the acquisition tick, and every small frame
// of the 3D view pays for waking them and for the wait: drawing in the thread that draws
// gives the same pixels for about a tenth less processor time. Without llvmpipe (a graphics
// card's driver) the setting is not read.
#pragma once

#include <string>

namespace platform {

// The value LP_NUM_THREADS gets for a process that may run on cores cores, where current
// is the value the environment already holds (nullptr: none): "0" (rasterise in the
// drawing thread) on two cores or fewer, empty (leave Mesa's default, or the user's
// choice, as it is) otherwise.
std::string RasteriserThreadsFor(int cores, const char* current);

// Sets it for this process. Called at the start of main, before any thread and any OpenGL
// context exist: the environment is not safe to change once other threads read it.
void ChooseRasteriserThreads();

}  // namespace platform
