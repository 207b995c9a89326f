// Public interface of the glove-link library libTactilink.so.
#pragma once

#include <stdint.h>

#if defined(TACTILINK_BUILD)
#define TACTILINK_API __attribute__((visibility("default")))
#else
#define TACTILINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens and configures the named port ("COM1", "COM2" or a path); null on failure,
// after the message "Impossible d'ouvrir %s".
TACTILINK_API void* OpenTactilink(const char* portName);

// Drains the bytes queued on the port (at most 10000, the rest stays queued),
// decodes them as the continuation of the stream and refreshes AN and AN_ext.
// Never waits. A null or unreadable port reads nothing, so every slot becomes 0;
// a port whose device is gone (unplugged, hung up) also ends the stream in progress.
// Returns the number of bytes read.
TACTILINK_API int32_t ReadTactilink(void* port);

// Published value of each slot (slot = wire channel - 1) after each read: the value
// of the slot's last frame that ended in the read when below 1023, 0 when no frame
// of the slot ended or its check failed, unchanged when the value is 1023 or more.
// 0 means no new value.
TACTILINK_API extern uint32_t AN_ext[32];
// Raw value of each slot's last frame that ended in the last read, whatever its
// size (0 when its check failed or no frame ended).
TACTILINK_API extern uint32_t AN[32];

#ifdef __cplusplus
}
#endif
