// The two entry points of libManovis.
#include "Manovis.h"
#include "ViewerWindows.h"

extern "C" {

void Hand(void) {
    ::manovis::Hand();
}

void SetAxe(float* angles) {
    ::manovis::SetAxe(angles);
}
}
