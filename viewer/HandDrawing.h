// The 3D window's picture: the model's textures, its objects and the posed hand.
#pragma once

#include <GL/gl.h>

#include "ViewerState.h"

struct Pivot {
    float x, y, z;
};

inline constexpr Pivot kWristPivot = {0.0f, 0.0f, 4.0f};

struct FingerChain {
    int objects[3];  // segments 1 (base) to 3 (tip)
    Pivot pivots[3];
};

// Thumb, index, middle, ring and little finger, in drawing order.
extern const FingerChain kFingerChains[5];
// Parts fixed to the palm, drawn with the wrist's transformation.
extern const int kPalmParts[4];

// Loads "hand.3ds" from the current folder (else from the program's data folder) and the textures
// of its materials into the current OpenGL context, then switches lighting on.
void LoadModelAndTextures();

// Creates the texture of material index from file into table[index]. A file that
// cannot be read (reported by the image layer) leaves the entry 0: the material is
// then drawn untextured.
void LoadTexture(GLuint* table, const char* file, int index);

// Prepares every object of the viewer's model as a display list of the current context
// (the 3D window's), once the model and its textures are loaded.
void BuildObjectLists();

// Draws object k of the viewer's model with the current transformation.
void DrawObject(int k);

// Everything DisplayHand draws, into the back buffer, without showing it. The back buffer
// keeps the picture between frames: a new pose redraws only where objects moved.
void DrawHandFrame();

// The next DrawHandFrame redraws the whole picture, as if the back buffer held nothing.
void RedrawWholeNextFrame();

// Whether frames start from the still layer (the picture of the palm kept aside), as they
// do unless told otherwise: tests and benchmarks draw without it (false) to compare.
void UseStillLayer(bool use);

// Shows what DrawHandFrame drew since the last time: the changed parts of the back buffer
// are copied to the screen.
void ShowHandFrame();

// Display callback of the 3D window.
void DisplayHand();
