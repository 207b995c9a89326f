// Leaving the process at once, without running static destructors: used where another
// thread (the 3D viewer's) still draws from objects those destructors would tear down.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define CHIROLAB_LEAK_CHECK_AT_QUICK_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHIROLAB_LEAK_CHECK_AT_QUICK_EXIT 1
#endif
#endif

#ifdef CHIROLAB_LEAK_CHECK_AT_QUICK_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

[[noreturn]] inline void QuickExit(int status) {
    std::fflush(nullptr);
#ifdef CHIROLAB_LEAK_CHECK_AT_QUICK_EXIT
    // _Exit skips the leak check that a sanitizer build makes at exit: make it here,
    // while every live object is still reachable from the threads that hold it.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

}  // namespace platform
