// The X types the test helpers hand around, without the macros of the X headers
// (None, Bool, Status) that clash with GoogleTest and the tests' own names.
#pragma once

struct _XDisplay;
using XDisplay = _XDisplay;
using XWindow = unsigned long;
