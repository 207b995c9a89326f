/*
 * Defines the render menu's entries and flips the switch that a chosen entry's value names,
 * reporting whether a redraw is needed.
 */
#include "RenderOptions.h"

// The literal is split after \xE9 because the following e is a hex digit and would be read as part
// of the escape.
const RenderMenuEntry kRenderMenuEntries[] = {
    {"-------- Rendu --------", kMenuNothing},
    {"WireFrame", kMenuWireframe},
    {"Lumiere", kMenuLighting},
    {"Faces cach\xE9"
     "es",
     kMenuCulling},
    {"-----------------------", kMenuNothing},
};
const std::size_t kRenderMenuEntryCount = sizeof kRenderMenuEntries / sizeof kRenderMenuEntries[0];

bool ToggleRenderOption(int value, RenderOptions& options) {
    switch (value) {
        case kMenuWireframe:
            options.wireframe = !options.wireframe;
            return true;
        case kMenuLighting:
            options.lightingOff = !options.lightingOff;
            return true;
        case kMenuCulling:
            options.cullingOff = !options.cullingOff;
            return true;
        // Title and separator entries carry kMenuNothing and end here, changing nothing.
        default:
            return false;
    }
}
