// Process-wide message box entry point.
//
// The libraries report failures through ShowMessage. The main program installs a
// handler that shows a real box (and, called from another thread, waits until the
// GUI thread has shown and closed it). With no handler installed, as in a
// command-line client or a test, the caption and the text go to standard error so
// that nothing blocks.
#pragma once

#include <string>

#if defined(CHIROLAB_MESSAGE_BUILD)
#define CHIROLAB_MESSAGE_API __attribute__((visibility("default")))
#else
#define CHIROLAB_MESSAGE_API
#endif

namespace platform {

// Caption used where the original platform showed its default one.
inline constexpr const char* kDefaultCaption = "Erreur";

using MessageBoxHandler = void (*)(const std::string& text, const std::string& caption);

// Shows text under caption and returns once the operator has closed the box.
CHIROLAB_MESSAGE_API void ShowMessage(const std::string& text,
                                      const std::string& caption = kDefaultCaption);

// Installs the handler that shows boxes; nullptr restores the standard-error fallback.
CHIROLAB_MESSAGE_API void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
