// The render menu of the 3D window: its entries and the switches they flip.
#pragma once

#include <cstddef>

struct RenderMenuEntry {
    const char* text;  // Latin-1: the GLUT bitmap fonts that draw menus are Latin-1 fonts
    int value;
};

extern const RenderMenuEntry kRenderMenuEntries[];
extern const std::size_t kRenderMenuEntryCount;

enum RenderMenuValue { kMenuNothing = 0, kMenuWireframe = 1, kMenuLighting = 2, kMenuCulling = 3 };

struct RenderOptions {
    bool wireframe = false;    // polygons drawn as outlines
    bool lightingOff = false;  // lighting, light 0 and colour material disabled
    bool cullingOff = false;   // back faces drawn
};

// Flips the switch that value names; returns true when the picture has to be redrawn.
bool ToggleRenderOption(int value, RenderOptions& options);
