/*
 * Passes each message to the installed handler, or to standard error without one; the atomic
 * pointer lets threads show messages while the handler changes.
 */
#include "Message.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<MessageBoxHandler> g_handler{nullptr};
}

void ShowMessage(const std::string& text, const std::string& caption) {
    // Read once, so the pointer tested is the one called.
    if (MessageBoxHandler handler = g_handler.load()) {
        handler(text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { g_handler.store(handler); }

}  // namespace platform
